#include "app/kit/utility_window.h"

#include <QKeyEvent>

namespace tarnix {

UtilityWindow::UtilityWindow() : QWidget(nullptr, Qt::Tool) {}

void UtilityWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}

} // namespace tarnix
