/*
 * Draws a checkable button as a pill with a round knob, leaving clicks, keys and the checked state
 * to `QAbstractButton`; painting only reads that state.
 */
#include "app/people/switch_button.h"

#include <QPainter>

#include "app/kit/theme.h"

namespace tarnix {

SwitchButton::SwitchButton(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SwitchButton::sizeHint() const { return {38, 22}; }

void SwitchButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The one pixel inset leaves room for the outline, which straddles the edge. At 38 by 22 the
    // track is 36 by 20, the radius 10 and the knob 16 wide, with its left edge at 3 when off and
    // 19 when on.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    QColor fill = isChecked() ? Theme::accent().resolve() : Theme::raised().resolve().lighter(160);
    if (!isEnabled()) fill.setAlphaF(0.4);
    painter.setPen(hasFocus() ? QPen(Theme::accent().resolve().lighter(130), 1.5) : QPen(Theme::border().resolve(), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::text().resolve());
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

} // namespace tarnix
