/*
 * Keeps the main window, the further windows opened beside it and the tray icon, and brings the
 * right one forward when a command needs it. Both kinds of window pass through fitOut, which gives
 * them the shared menu bar and ties their telemetry notice to the settings actions. Commands aimed
 * at the main window do nothing while it does not exist, which is the case before openMain and
 * after close. Deferred work and tray signals are tied to context_, so they end with it.
 */
#include "app/launch/launch_windows.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>

#include "app/kit/mark_motion_layer.h"
#include "app/kit/responder_chain.h"
#include "app/launch/app_delegate.h"
#include "app/main_window/dock_progress.h"
#include "app/settings/telemetry_views.h"

namespace tarnix {

LaunchWindows::LaunchWindows(AppDelegate& app, ResponderChain& responders) : app_(app), responders_(responders) {}

LaunchWindows::~LaunchWindows() = default;

void LaunchWindows::openMain(StudioLink& link) {
    main = std::make_unique<MainWindowController>(link, std::nullopt);
    fitOut(*main);
    // The first window takes the keyboard, even on a display without a
    // window manager to give it.
    bringForward(*main);
}

void LaunchWindows::close() {
    extra.clear();
    main.reset();
    tray_.reset();
}

void LaunchWindows::bringForward(MainWindowController& controller) {
    QMainWindow& window = controller.window();
    // Clears only the minimized bit, so a window that was both maximized and minimized comes back
    // maximized; show alone would leave it minimized.
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

void LaunchWindows::fitOut(MainWindowController& controller) {
    if (app_.mainMenu) app_.mainMenu->install(controller.window());
    TelemetryNotice* notice = controller.areas() ? controller.areas()->main.telemetryNotice() : nullptr;
    if (notice == nullptr) return;
    SettingsActions& settings = app_.settingsActions();
    notice->onDone = [&settings](bool usage, bool crashes) { settings.applyTelemetryChoice(usage, crashes); };
    notice->onShowWhatsSent = [&settings] { settings.presentWhatsSent(); };
}

void LaunchWindows::newWindow() {
    if (!app_.studio || !app_.link) return;
    QWidget* key = QApplication::activeWindow();
    auto* keyController = key ? dynamic_cast<MainWindowController*>(ResponderChain::windowResponder(*key)) : nullptr;
    const bool fromStory = keyController && keyController->areas() && keyController->areas()->area() == Area::story;
    // The new window opens on cull when the active window is on story, and on story otherwise,
    // which also covers no active window or one that is not a main window.
    auto made = std::make_unique<MainWindowController>(*app_.link, fromStory ? Area::cull : Area::story);
    fitOut(*made);
    QMainWindow& window = made->window();
    if (key) window.move(key->frameGeometry().topLeft() + QPoint(28, 28));
    window.setWindowTitle("Tarnix");
    // Extra windows that have been closed are freed here, when the next one is made. This must
    // come before the push: the new window is not visible yet and would be erased with them.
    std::erase_if(extra, [](const std::unique_ptr<MainWindowController>& one) { return !one->window().isVisible(); });
    extra.push_back(std::move(made));
    window.show();
}

void LaunchWindows::showMainWindow() {
    if (main) bringForward(*main);
}

void LaunchWindows::focusSearch() {
    if (!main) return;
    bringForward(*main);
    // Once the main window is the key window, its chain takes Find.
    // Never back to the delegate, which would only ask again.
    QTimer::singleShot(0, &context_, [this] {
        // When nothing nearer in the chain takes the command, the target is the delegate and the
        // request ends here, with the window in front.
        if (responders_.target("focusSearch") != &app_) ResponderChain::sendAction("focusSearch");
    });
}

void LaunchWindows::showStudio() {
    if (!main) return;
    bringForward(*main);
    if (AreasViewController* areas = main->areas()) {
        areas->setArea(Area::library);
        areas->library.showStudio();
    }
}

void LaunchWindows::openCoverage(ProjectID project) {
    if (!main) return;
    bringForward(*main);
    // What its preparation made shows on the project's coverage sheet.
    if (AreasViewController* areas = main->areas()) areas->main.openCoverage(project);
}

void LaunchWindows::applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (!hasVisibleWindows) showMainWindow();
}

std::unique_ptr<QMenu> LaunchWindows::applicationDockMenu() const {
    // No progress line means no menu at all; otherwise the line becomes one disabled item, there
    // only to be read.
    const std::optional<QString>& line = DockProgress::shared().line();
    if (!line) return nullptr;
    auto menu = std::make_unique<QMenu>();
    menu->addAction(*line)->setEnabled(false);
    return menu;
}

void LaunchWindows::installTray() {
    // Desktops without a tray have no stand-in for the Dock's icon: its
    // menu and reopening are then not offered.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    QIcon icon = QIcon::fromTheme("tarnix");
    if (icon.isNull()) {
        // Not installed: the mark in its final pose stands in.
        MarkMotionLayer mark;
        mark.resize(64, 64);
        mark.show(MarkMotion::introDuration);
        QPixmap picture(64, 64);
        picture.fill(Qt::transparent);
        // Drawing only the children leaves out the widget's own background, which would otherwise
        // cover the transparent fill.
        mark.render(&picture, {}, {}, QWidget::DrawChildren);
        icon = QIcon(picture);
    }
    tray_ = std::make_unique<QSystemTrayIcon>(icon);
    tray_->setToolTip("Tarnix");
    QObject::connect(
        tray_.get(), &QSystemTrayIcon::activated, &context_, [this](QSystemTrayIcon::ActivationReason why) {
            if (why != QSystemTrayIcon::Trigger) return;
            bool visible = false;
            // Menus and dialogs are top-level widgets too, the tray's own menu among them, so only
            // a visible QMainWindow counts.
            for (QWidget* window : QApplication::topLevelWidgets())
                visible = visible || (window->isVisible() && qobject_cast<QMainWindow*>(window) != nullptr);
            applicationShouldHandleReopen(visible);
        });
    // setContextMenu does not take ownership and the menu has no parent, so the destroyed
    // connection below is what frees it along with the tray icon.
    auto* menu = new QMenu();
    tray_->setContextMenu(menu);
    QObject::connect(menu, &QMenu::aboutToShow, &context_, [this, menu] {
        menu->clear();
        // The menu is refilled at each opening to show the current line. The texts are copied into
        // new items because dock and its actions are freed when this statement ends.
        if (const std::unique_ptr<QMenu> dock = applicationDockMenu())
            for (QAction* item : dock->actions()) menu->addAction(item->text())->setEnabled(false);
    });
    QObject::connect(tray_.get(), &QObject::destroyed, menu, &QObject::deleteLater);
    tray_->show();
}

bool LaunchWindows::validate(std::string_view selector, QAction& item) const {
    if (selector != "showMainWindow") return true;
    item.setCheckable(true);
    item.setChecked(main && main->window().isVisible());
    return main != nullptr;
}

} // namespace tarnix
