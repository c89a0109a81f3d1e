/*
 * Builds two small decorations in theme colours: a washed panel that stacks a title over a detail,
 * and a one-pixel rule. The panel's labels are styled once in the constructor, and show() then
 * fills them and reveals the panel.
 */
#include "app/labels/banner.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/kit/style_colours.h"
#include "app/kit/theme.h"

namespace tarnix {

Banner::Banner(QWidget* parent) : QWidget(parent), title(new QLabel(this)), detail(new QLabel(this)) {
    title->setFont(Theme::emphasisFont());
    colourLabel(*title, Theme::text());
    detail->setFont(Theme::bodyFont());
    colourLabel(*detail, Theme::secondary());
    detail->setWordWrap(true);
    // Three lines at most.
    detail->setMaximumHeight(QFontMetrics(Theme::bodyFont()).lineSpacing() * 3);
    applySurface(*this, Theme::accentWash(), std::nullopt, 6);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(4);
    stack->addWidget(title);
    stack->addWidget(detail);
    // Hidden explicitly, so that showing the parent does not bring up an empty banner with it.
    hide();
}

void Banner::show(const QString& titleText, const QString& detailText) {
    title->setText(titleText);
    detail->setText(detailText);
    // A hidden label takes no room in the layout, so a banner without detail closes up around its
    // title.
    detail->setVisible(!detailText.isEmpty());
    detail->setMaximumWidth(700);
    QWidget::show();
}

Hairline::Hairline() {
    setAttribute(Qt::WA_StyledBackground, true);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::border().resolve());
    setPalette(palette);
    setFixedHeight(1);
}

} // namespace tarnix
