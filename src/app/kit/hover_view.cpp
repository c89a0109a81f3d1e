#include "app/kit/hover_view.h"

#include <QEnterEvent>

namespace tarnix {

HoverView::HoverView(QWidget* parent) : QWidget(parent) {}

// Neither passes the event on: the view's own look answers it.
void HoverView::enterEvent(QEnterEvent* event) {
    isHovered = true;
    hoverChanged();
    event->accept();
}

void HoverView::leaveEvent(QEvent* event) {
    isHovered = false;
    hoverChanged();
    event->accept();
}

} // namespace tarnix
