#pragma once

#include <QList>
#include <functional>
#include <memory>
#include <string_view>

class QAction;
class QMainWindow;
class QMenu;

namespace tarnix {

class MainWindowController;
class ProjectMenu;
class ResponderChain;
class StackChooserMenu;

// The application's one menu bar: the menus Tarnix, File, Edit, View,
// Project, the loop menus, Window and Help, each item carrying the selector
// it sends along the responder chain. The menus are built once; every main
// window shows the same ones in a bar of its own, so that a shortcut is one
// application-wide shortcut however many windows are open.
//
// Left out, having nothing to do on this desktop: Services, Hide Others,
// Show All and Customize Toolbar….
class MainMenu {
public:
    // Built empty: ProjectMenu and RecentStudiosMenu fill them each time
    // they open.
    static constexpr char projectTitle[] = "Project";
    static constexpr char openRecentTitle[] = "Open Recent Studio";

    // The loop menus go between Project and Window, in their order, the
    // one titled "Stack" gaining the stack commands and choosers; the chain
    // outlives the menus. mainWindow gives the application's main window
    // for the menus that follow the working window when no main window is
    // active.
    MainMenu(ResponderChain& chain, const QList<QMenu*>& loopMenus,
             std::function<MainWindowController*()> mainWindow = {});
    MainMenu(const MainMenu&) = delete;
    MainMenu& operator=(const MainMenu&) = delete;
    ~MainMenu();

    // The tree the keymap is applied to: its items are the bar's menus.
    QMenu& root() const { return *root_; }
    // Gives the window a bar showing these menus.
    void install(QMainWindow& window) const;
    // The first item, at any depth, that sends the selector; none without.
    QAction* item(std::string_view selector) const;
    // The bar's menu of that title, or a submenu of that title at any depth.
    QMenu* menu(std::string_view title) const;

private:
    std::unique_ptr<QMenu> root_;
    std::unique_ptr<StackChooserMenu> choose_;
    std::unique_ptr<StackChooserMenu> move_;
};

} // namespace tarnix
