#pragma once

#include <QPointF>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "app/kit/drag_item.h"

class QBoxLayout;
class QPushButton;
class QSlider;

namespace tarnix {

// A transparent view over the player: a click plays or pauses, a drag of
// more than 4 pixels drags the shown shot out of the application.
class ClickCatcher final : public QWidget {
public:
    explicit ClickCatcher(QWidget* parent = nullptr);

    std::function<void()> onClick;
    // The accessibility press.
    std::function<void()> onPress;
    // What to drag; nothing means nothing can be dragged yet.
    std::function<std::optional<DragItem>()> dragOut;
    std::optional<QPointF> pressed;
    bool dragged = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A row or column of views that tells when the pointer comes over it.
class HoverStack final : public QWidget {
public:
    HoverStack(Qt::Orientation orientation, int spacing, QWidget* parent = nullptr);

    QBoxLayout* const stack;
    std::function<void()> onEnter;

protected:
    void enterEvent(QEnterEvent* event) override;
};

// The round button over the player that shows and switches looping of the
// marked range.
class LoopToggle final : public QWidget {
public:
    explicit LoopToggle(QWidget* parent = nullptr);

    QPushButton* const button;
    // Set by the owner, then refresh.
    bool isOn = false;
    std::function<void()> onTap;
    void refresh();
    // The tint the button shows.
    QColor shownTint() const { return shownTint_; }

private:
    QColor shownTint_;
};

// The mute button with the volume slider over the player.
class VolumeControl final : public QWidget {
public:
    explicit VolumeControl(QWidget* parent = nullptr);

    QPushButton* const button;
    QSlider* const slider;
    float volume = 1.0f;
    bool muted = false;
    // The user changed the level or the mute state.
    std::function<void(float volume, bool muted)> onChange;
    // Redraws the button from the level and the mute state.
    void refresh();
    // Shows the volume on the slider, as the owner sets it.
    void showVolume(float level);
    // The symbol the button shows.
    const std::string& shownSymbol() const { return shownSymbol_; }

    void sliderChanged();
    void muteTapped();

private:
    std::string shownSymbol_;
};

// The speaker symbol of a level: crossed out when muted or silent.
std::string speakerSymbol(float volume, bool muted);

} // namespace tarnix
