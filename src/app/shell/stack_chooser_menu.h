#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenu;

namespace tarnix {

class MainWindowController;

// The Choose Stack and Move to Stack submenus of the Stack menu: the first
// nine stacks of the working main window's drawer, with the keymap's digit
// chords, rebuilt each time they open.
class StackChooserMenu final : public QObject {
public:
    enum class Kind { choose, move };

    StackChooserMenu(Kind kind, std::function<MainWindowController*()> mainWindow);
    ~StackChooserMenu() override;

    Kind kind() const { return kind_; }
    // "Choose Stack" or "Move to Stack": the item whose submenu this fills.
    QAction* menuItem() const;
    QMenu& submenu() const { return *submenu_; }

    void rebuild(QMenu& menu);

private:
    Kind kind_;
    std::function<MainWindowController*()> mainWindow_;
    QMenu* submenu_;
};

} // namespace tarnix
