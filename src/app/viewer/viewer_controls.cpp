/*
 * Small viewer widgets that turn pointer and button input into callbacks their owner sets; none of
 * them touches the player itself. A callback may be left unset, so each one is tested before it is
 * called. State flows both ways: the owner writes fields such as isOn, volume and muted and then
 * calls refresh to redraw, while a gesture on the volume control changes the fields first, then
 * tells the owner, then redraws the button.
 */
#include "app/viewer/viewer_controls.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <cmath>

#include "app/kit/accessible_role.h"
#include "app/kit/system_symbols.h"
#include "app/kit/theme.h"

namespace tarnix {

namespace {

// The slider counts whole steps: a level of 0.35 is step 350, and the finest change is 0.001.
constexpr int sliderSteps = 1000;

// Near-black at 85 %, a hairline border and round ends.
void paintControlSurface(QWidget& view) {
    static const ThemeColor fill(QColor::fromRgbF(0.09f, 0.094f, 0.106f, 0.85f));
    applySurface(view, fill, Theme::hairline(), 12);
}

QPushButton* imageButton(QWidget& parent) {
    auto* button = new QPushButton(&parent);
    button->setFlat(true);
    // A click on the button leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet("QPushButton { border: none; background: transparent; padding: 0; }");
    button->setIconSize(QSize(11, 11));
    return button;
}

} // namespace

ClickCatcher::ClickCatcher(QWidget* parent) : QWidget(parent) {
    setAccessibleName("Play or pause");
    setAccessibleRole(*this, QAccessible::Button, [this] {
        if (onPress) onPress();
    });
}

void ClickCatcher::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed = event->position();
    dragged = false;
}

// The distance is measured from the press, not from the last move, so a slow drag adds up: 3
// pixels right and 3 down is about 4.2 and drags, 4 straight down does not.
void ClickCatcher::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed || dragged) return;
    const QPointF moved = event->position() - *pressed;
    if (std::hypot(moved.x(), moved.y()) <= 4 || !dragOut) return;
    // Nothing to drag yet: a later move asks again.
    std::optional<DragItem> item = dragOut();
    if (!item) return;
    // Set before the drag starts, so a later move starts no second drag and the release is not
    // taken for a click.
    dragged = true;
    startDrag(std::move(*item), *this);
}

void ClickCatcher::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const bool click = pressed.has_value() && !dragged;
    pressed.reset();
    dragged = false;
    // The press is already forgotten here, so the callback finds the widget ready for the next
    // one. A long move that found nothing to drag still counts as a click.
    if (click && onClick) onClick();
}

HoverStack::HoverStack(Qt::Orientation orientation, int spacing, QWidget* parent)
    : QWidget(parent),
      stack(new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this)) {
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
}

void HoverStack::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (onEnter) onEnter();
}

LoopToggle::LoopToggle(QWidget* parent) : QWidget(parent), button(imageButton(*this)) {
    paintControlSurface(*this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->addWidget(button);
    button->setAccessibleName("Loop marked range");
    button->setToolTip("Loop marked range");
    QObject::connect(button, &QPushButton::clicked, this, [this] {
        if (onTap) onTap();
    });
    refresh();
}

void LoopToggle::refresh() {
    shownTint_ = isOn ? Theme::accent().resolve() : Theme::secondary().resolve();
    button->setIcon(QIcon(systemSymbol("repeat", 11, shownTint_, SymbolWeight::semibold)));
}

// The bounds belong to the louder symbol: 0.4 already shows two waves and 0.75 three.
std::string speakerSymbol(float volume, bool muted) {
    if (muted || volume == 0) return "speaker.slash.fill";
    if (volume < 0.4f) return "speaker.wave.1.fill";
    if (volume < 0.75f) return "speaker.wave.2.fill";
    return "speaker.wave.3.fill";
}

VolumeControl::VolumeControl(QWidget* parent)
    : QWidget(parent), button(imageButton(*this)), slider(new QSlider(Qt::Horizontal, this)) {
    slider->setRange(0, sliderSteps);
    slider->setValue(sliderSteps);
    slider->setTracking(true);
    slider->setFocusPolicy(Qt::NoFocus);
    slider->setAccessibleName("Volume");
    slider->setFixedWidth(64);
    button->setFixedWidth(14);
    button->setAccessibleName("Mute");
    // Connected after the starting value is set, so that value does not run sliderChanged.
    QObject::connect(slider, &QSlider::valueChanged, this, [this](int) {
        // The owner showing a level is no change by the user.
        if (slider->signalsBlocked()) return;
        sliderChanged();
    });
    QObject::connect(button, &QPushButton::clicked, this, [this] { muteTapped(); });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);
    row->addWidget(button, 0, Qt::AlignVCenter);
    row->addWidget(slider, 0, Qt::AlignVCenter);
    paintControlSurface(*this);
    refresh();
}

void VolumeControl::refresh() {
    shownSymbol_ = speakerSymbol(volume, muted);
    button->setIcon(QIcon(systemSymbol(shownSymbol_, 11, Theme::secondary().resolve(), SymbolWeight::semibold)));
}

// Signals are blocked so that the owner's own level does not come back through onChange. Only the
// slider moves: volume, muted and the symbol stay as they are until the owner sets them and calls
// refresh.
void VolumeControl::showVolume(float level) {
    const QSignalBlocker quiet(slider);
    slider->setValue(static_cast<int>(std::lround(level * sliderSteps)));
}

void VolumeControl::sliderChanged() {
    volume = static_cast<float>(slider->value()) / sliderSteps;
    // Raising the level ends a mute; dragging to zero leaves the mute state alone.
    if (muted && volume > 0) muted = false;
    if (onChange) onChange(volume, muted);
    refresh();
}

// The level is kept while muted, so unmuting returns to it.
void VolumeControl::muteTapped() {
    muted = !muted;
    if (onChange) onChange(volume, muted);
    refresh();
}

} // namespace tarnix
