/*
 * Nests two layouts: an outer one without margins that stretches the background over the
 * controller, and the padded inner one, which is returned.
 */
#include "app/keys/sheet_stack.h"

#include <QVBoxLayout>

#include "app/keys/sheet_background.h"

namespace tarnix {

QVBoxLayout* makeSheetStack(QWidget& controller, const std::vector<QWidget*>& rows, int minimumWidth,
                            int minimumHeight) {
    auto* background = new SheetBackground(&controller);
    auto* fill = new QVBoxLayout(&controller);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(background);
    auto* stack = new QVBoxLayout(background);
    stack->setSpacing(12);
    stack->setContentsMargins(20, 20, 20, 20);
    // addWidget makes the row a child of the background, which then deletes it.
    for (QWidget* row : rows) stack->addWidget(row);
    controller.setMinimumSize(minimumWidth, minimumHeight);
    return stack;
}

} // namespace tarnix
