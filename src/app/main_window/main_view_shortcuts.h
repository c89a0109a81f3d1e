#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

namespace tarnix {

class ShortcutsOverlay;

// The keyboard map over the window's content, whose showing hides the
// viewer's picture, and the shortcuts editor's sheet.
class MainViewShortcuts {
public:
    // Over the window of the view, which owns the map until it has a window.
    explicit MainViewShortcuts(QWidget& view);

    ShortcutsOverlay& overlay;
    // Told as the map covers the content or leaves it: the viewer's picture,
    // drawn by the player over everything, hides under the map.
    std::function<void(bool covering)> onCovering;
    // The shortcuts editor's sheet while it is open.
    QPointer<QDialog> editor;

    bool showing() const;
    void toggle();
    void hide();
    void edit();
    // Over the whole of the window's content once the view is in a window.
    void coverContent();

private:
    QWidget& view_;
    // The text field that had the keys when the map came up, given them back
    // when it goes.
    QPointer<QWidget> typingBefore_;
};

} // namespace tarnix
