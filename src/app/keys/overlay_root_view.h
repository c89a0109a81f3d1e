#pragma once

#include <QWidget>
#include <functional>

namespace tarnix {

// The root of an overlay (a pop-over over the main window): the search
// chord pressed inside it runs onClose and gives the main window's search
// field the keyboard, while passesSearch answers true. While text is being
// edited only chords with Ctrl or Super count, so that plain keys stay
// typing.
class OverlayRootView : public QWidget {
public:
    explicit OverlayRootView(QWidget* parent = nullptr);

    std::function<void()> onClose;
    std::function<bool()> passesSearch = [] { return true; };

protected:
    bool event(QEvent* event) override;
};

} // namespace tarnix
