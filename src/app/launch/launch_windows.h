#pragma once

#include <QObject>
#include <memory>
#include <string_view>
#include <vector>

#include "app/main_window_controller.h"
#include "domain/base/id.h"

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace tarnix {

class AppDelegate;
class ResponderChain;

// The main windows of the open studio and how each is fitted out, and the
// tray icon that stands in for the Dock's: made and used on the GUI thread.
class LaunchWindows {
public:
    LaunchWindows(AppDelegate& app, ResponderChain& responders);
    LaunchWindows(const LaunchWindows&) = delete;
    LaunchWindows& operator=(const LaunchWindows&) = delete;
    ~LaunchWindows();

    // The first window, made once the launch completes.
    std::unique_ptr<MainWindowController> main;
    // Main windows opened with New Window, for as long as they stay open.
    std::vector<std::unique_ptr<MainWindowController>> extra;

    // The first main window on the studio the link reaches, fitted out and
    // in front with the keyboard.
    void openMain(StudioLink& link);
    // Another main window on the open studio, cascaded from the key one.
    void newWindow();
    void showMainWindow();
    void focusSearch();
    void showStudio();
    // The project's coverage sheet in the first window's story area; the
    // window comes forward.
    void openCoverage(ProjectID project);
    // The tray icon's click: the main window again when none shows.
    void applicationShouldHandleReopen(bool hasVisibleWindows);
    // The tray icon's menu: the launcher's progress line, disabled, while
    // there is one; none otherwise.
    std::unique_ptr<QMenu> applicationDockMenu() const;
    // Desktops without a tray go without it.
    void installTray();
    // The window items' enabled states and check marks.
    bool validate(std::string_view selector, QAction& item) const;
    // Un-minimized, shown, raised and given the keyboard.
    static void bringForward(MainWindowController& controller);
    // Every window and the tray gone, the extra windows first.
    void close();

private:
    // A new main window shows the one menu bar and hands its telemetry
    // notice's answers to the settings actions.
    void fitOut(MainWindowController& controller);

    AppDelegate& app_;
    ResponderChain& responders_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    // Results for the GUI thread come back through it.
    QObject context_;
};

} // namespace tarnix
