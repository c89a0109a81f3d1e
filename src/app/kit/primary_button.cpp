/*
 * Paints an accent button whose fill follows the pointer, and runs onTap when a press is released
 * inside it. Hovering, pressing and releasing each start from shownFill_, the colour last aimed
 * at, and hand moveSurfaceFill the next one, so that successive changes join up.
 */
#include "app/kit/primary_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include "app/kit/accessible_role.h"
#include "app/kit/surface_fill.h"
#include "app/kit/theme.h"

namespace tarnix {

namespace {

constexpr double buttonRadius = 6;

} // namespace

PrimaryButton::PrimaryButton(const QString& label, QWidget* parent) : HoverView(parent), text(new QLabel(this)) {
    applySurface(*this, Theme::accent(), std::nullopt, buttonRadius);
    shownFill_ = Theme::accent().resolve();
    text->setFont(Theme::emphasisFont());
    text->setStyleSheet("color: white; background: transparent;");
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    auto* centre = new QHBoxLayout(this);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(text, 0, Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // The callback looks onTap up when it runs, so a handler set after construction is found.
    setAccessibleRole(*this, QAccessible::Button, [this] {
        if (onTap) onTap();
    });
    // Comes after the font is set, since setText sizes the button from the label's size hint.
    setText(label);
}

void PrimaryButton::setText(const QString& label) {
    text->setText(label);
    setAccessibleName(label);
    updateGeometry();
    // updateGeometry only tells a surrounding layout; resize also covers a button placed without
    // one.
    resize(sizeHint());
}

// A label 60 wide gives a button 92 by 30.
QSize PrimaryButton::sizeHint() const { return {text->sizeHint().width() + 32, 30}; }

// The theme goes on repainting the plain accent: hover and press are only
// shown.
void PrimaryButton::hoverChanged() {
    const ThemeColor fill = isHovered
                                ? ThemeColor("", [] { return blended(Theme::accent().resolve(), 0.12, Qt::white); })
                                : Theme::accent();
    const QColor from = shownFill_;
    shownFill_ = fill.resolve();
    moveSurfaceFill(*this, from, fill, buttonRadius, 0.12, false);
}

void PrimaryButton::mousePressEvent(QMouseEvent* event) {
    const QColor from = shownFill_;
    shownFill_ = blended(Theme::accent().resolve(), 0.2, Qt::black);
    // Zero seconds shows the pressed colour at once; the release then fades from it over 0.12
    // seconds.
    moveSurfaceFill(*this, from, ThemeColor(shownFill_), buttonRadius, 0, false);
    event->accept();
}

void PrimaryButton::mouseReleaseEvent(QMouseEvent* event) {
    hoverChanged();
    event->accept();
    if (rect().contains(event->position().toPoint()) && onTap) onTap();
}

} // namespace tarnix
