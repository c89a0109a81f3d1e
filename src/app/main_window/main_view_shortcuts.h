#pragma once

#include <QDialog>
#include <QPointer>

namespace tarnix {

class MainViewController;
class ShortcutsOverlay;

// The keyboard map over the window's content, whose showing hides the
// viewer's picture, and the shortcuts editor's sheet.
class MainViewShortcuts {
public:
    explicit MainViewShortcuts(MainViewController& main);

    ShortcutsOverlay& overlay;
    // The shortcuts editor's sheet while it is open.
    QPointer<QDialog> editor;

    bool showing() const;
    void toggle();
    void hide();
    void edit();
    // Over the whole of the window's content once the view is in a window.
    void coverContent();

private:
    MainViewController& main_;
    // The text field that had the keys when the map came up, given them back
    // when it goes.
    QPointer<QWidget> typingBefore_;
};

} // namespace tarnix
