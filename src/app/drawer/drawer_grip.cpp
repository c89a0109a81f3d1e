/*
 * Turns a vertical drag into steps: a press notes the pointer's height, each move reports the rise
 * since the one before, and the release ends the drag.
 */
#include "app/drawer/drawer_grip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/kit/theme.h"

namespace tarnix {

DrawerGrip::DrawerGrip(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::SizeVerCursor);
    setAttribute(Qt::WA_TranslucentBackground);
}

void DrawerGrip::mousePressEvent(QMouseEvent* event) { last = event->globalPosition().y(); }

void DrawerGrip::mouseMoveEvent(QMouseEvent* event) {
    if (!last) return;
    // Screen coordinates are needed because the grip moves with the drawer's edge, so a local y
    // would change under a still pointer. From 500 to 488 is a rise of 12.
    const double y = event->globalPosition().y();
    // The screen's y grows downwards; the drawer counts a rise as growth.
    const double rise = *last - y;
    last = y;
    if (onDrag) onDrag(rise);
}

void DrawerGrip::mouseReleaseEvent(QMouseEvent*) { last.reset(); }

void DrawerGrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF middle = QRectF(rect()).center();
    QPainterPath mark;
    mark.addRoundedRect(QRectF(middle.x() - 17, middle.y() - 1.5, 34, 3), 1.5, 1.5);
    painter.fillPath(mark, Theme::border().resolve());
}

} // namespace tarnix
