#pragma once

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/kit/alert.h"
#include "app/kit/mount_watcher.h"
#include "app/kit/responder_chain.h"
#include "app/kit/task_clock.h"
#include "app/library/studio_files.h"
#include "app/link/studio_link.h"
#include "app/link/studio_thread.h"
#include "app/main_window_controller.h"
#include "app/shell/loop_menus.h"
#include "app/shell/main_menu.h"
#include "app/shell/prep_notifications.h"
#include "app/shell/splash_window.h"
#include "core/diagnostics/telemetry_state.h"
#include "core/studio/studio.h"
#include "domain/base/log.h"
#include "domain/base/main_queue.h"
#include "domain/reports/telemetry_settings.h"
#include "media/embed/embedder.h"
#include "media/face_analyzer.h"
#include "media/speaker_analyzer.h"
#include "serve/tarnix_server.h"

class QMenu;
class QSystemTrayIcon;

namespace tarnix {

class CrashReports;
class DiagnosticsWindowController;
class RunningCopy;
class SettingsWindowController;
class Updates;
class WhatsSentWindowController;

// What the delegate asks of the desktop, which tests answer themselves.
struct AppHooks {
    AlertHook alert = runModalAlert;
    // Ends the application with the exit code.
    std::function<void(int)> terminate;
    // Opens a link in the application the desktop has for it.
    std::function<void(const QUrl&)> openURL;
    // The keeper of the updater, made on first use.
    std::function<std::unique_ptr<Updates>()> makeUpdates;
    // What the splash counts its time on; the continuous clock when none.
    TaskClock* clock = nullptr;
    // What takes media opened through the desktop in place of the main
    // window's import.
    std::function<void(const std::vector<std::filesystem::path>&)> addMediaURLs;
    // Where preparation notifications go; the session bus when none.
    std::optional<QDBusConnection> notificationBus;
};

// Adds the destructive button, then "Cancel", which Return presses: a
// question before a destructive step is never answered yes by a reflex.
void addDestructiveButton(Alert& alert, const QString& title);

// Turns an empty process into a running studio: opens the studio's
// database and loads the models at the same time, builds the studio service
// with the platform's adapters on the studio thread, serves it, then shows
// the main window and starts what runs beside it. Made and driven on the GUI
// thread; the studio, its server and everything they do live on the studio
// thread. A failure on the way ends in one alert and the application's end.
// It builds the menu bar first and is the end of the menu bar's responder
// chain.
class AppDelegate : public Responder {
public:
    // The models as loaded at launch, until the studio service takes them.
    struct Models {
        std::shared_ptr<const Embedder> embedder;
        std::shared_ptr<const Embedder> reranker;
        std::shared_ptr<const SpeakerAnalyzer> speakers;
        std::shared_ptr<const FaceAnalyzer> faces;
    };

    // The image/text embedder first: when it cannot be had, the optional
    // models are not loaded. Runs off the GUI and studio threads.
    static Models loadModels();
    // Where the models' kept copies live between launches.
    static std::filesystem::path modelsDirectory();

    // The database of the studio this process opened, once resolved.
    static inline std::optional<std::filesystem::path>& studioDatabase = StudioFiles::openDatabase;

    // The application's own delegate while it lives; none in tests that
    // build windows without one.
    static AppDelegate* shared();

    // The GUI thread's queue, which outlives the delegate.
    AppDelegate(MainQueue& guiQueue, AppHooks hooks = {});
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;
    // Quits as applicationWillTerminate does.
    ~AppDelegate() override;

    // Builds the menu bar with the keymap's chords, then starts the launch;
    // returns at once, the launch finishing on the studio thread's loop and
    // then the GUI thread's.
    void applicationDidFinishLaunching();
    // A launch while a copy of Tarnix runs for this user: its files go to
    // that copy, which comes to the front; true once it has taken them. A
    // relaunch that replaces the running copy hands nothing over.
    static bool handedOver(const QStringList& arguments);
    // In order: stops the server, sends the last usage report, closes the
    // studio, stops the studio thread, then closes the windows. Once.
    void applicationWillTerminate();

    StudioThread studioThread;
    // Made, used and freed on the studio thread; set once the launch has
    // built it, before the first window exists.
    std::unique_ptr<Studio> studio;
    // Empty when the server could not start, as when another copy holds
    // the port; never replaced while the process runs. On the studio thread.
    std::unique_ptr<TarnixServer> server;
    // On the GUI thread, set once the launch completes.
    std::unique_ptr<StudioLink> link;
    std::unique_ptr<MainWindowController> mainWindowController;
    // The Mark, Shot, Playback and Stack menus, made with the menu bar;
    // they act in the main window's work area.
    std::unique_ptr<LoopMenus> loopMenus;
    // The menu bar every main window shows, built before the launch.
    std::unique_ptr<MainMenu> mainMenu;
    // Main windows opened with New Window, for as long as they stay open.
    std::vector<std::unique_ptr<MainWindowController>> extraWindows;
    // Files handed over before the main window existed, imported once it
    // does.
    std::vector<std::filesystem::path> pendingURLs;
    // The launch's card; emptied once dismissed after a launch.
    std::unique_ptr<SplashWindowController> splash;
    PrepNotifications& prep() { return *prep_; }

    // Studio packages switch the studio (the first one only; media beside
    // it are dropped); anything else is imported, now or once the main
    // window exists.
    void openURLs(const std::vector<std::filesystem::path>& urls);
    // The open panel of studios; cancelled with no studio open, the
    // application ends.
    void runOpenStudioPanel();
    void newStudio();
    void moveStudio();
    void backUpStudio();

    // Another main window on the open studio, cascaded from the key one.
    void newWindow();
    void showMainWindow();
    void focusSearch();
    void showStudio();
    void openHelp();
    // The tray icon's click: the main window again when none shows.
    void applicationShouldHandleReopen(bool hasVisibleWindows);
    // The tray icon's menu: the launcher's progress line, disabled, while
    // there is one; none otherwise.
    std::unique_ptr<QMenu> applicationDockMenu() const;
    // The documentation site.
    static const QUrl& helpURL();

    // The one port panels and assistant programs look for.
    static constexpr std::uint16_t serverPort = 7749;

    // Asks the user whether the named program may pair; true for allow.
    // The question closes unanswered after pairingPatience, or when the
    // program hangs up.
    bool approveClient(const std::string& client);
    std::chrono::milliseconds pairingPatience = std::chrono::seconds(60);
    // Puts the server's URL and token on the clipboard for pasting into a
    // panel by hand, once the studio thread has answered them.
    void copyPanelToken();
    // A new token, then the same as copyPanelToken.
    void resetPanelToken();

    // Called on the GUI thread when the drives of this computer change.
    void volumesChanged();

    // The crash and hang reports, from the launch on.
    std::unique_ptr<CrashReports> crashReports;
    // The secondary windows, each made on first use with a studio open and
    // only hidden when closed.
    std::unique_ptr<WhatsSentWindowController> whatsSent;
    std::unique_ptr<DiagnosticsWindowController> diagnostics;
    std::unique_ptr<SettingsWindowController> settings;
    // The telemetry choices as last read from the studio; none until the
    // launch has read them, and after a read that failed.
    std::optional<TelemetrySettings> telemetry;
    // Made on first use.
    Updates& updates();

    // The settings window, refreshed, then shown.
    void showSettingsPane();
    // The window of what is sent, shown at once and filled when read.
    void presentWhatsSent();
    // The diagnostics window with a report read afresh.
    void showDiagnostics();
    // Stores both choices, shows them wherever they are shown and hides
    // the first-run notice; with a studio open only.
    void applyTelemetryChoice(bool usage, bool crashes);
    // The support mail in the user's mail application.
    void contactSupport();
    void checkForUpdates();
    // From whichever window is in front: the main window comes forward with
    // its shortcuts editor open.
    void editShortcuts();

    bool answers(std::string_view selector) const override;
    bool validate(std::string_view selector, QAction& item) override;
    // The window items' enabled states and check marks.
    bool validateWindows(std::string_view selector, QAction& item);
    void perform(std::string_view selector, QAction& item) override;

private:
    void launch(std::chrono::steady_clock::time_point started, std::filesystem::path database);
    // The paths of the command line that are not the relaunch's own.
    static std::vector<std::filesystem::path> documentArguments(const QStringList& arguments);
    // Hands opened media to the main window's import, with no project.
    void addMediaURLs(const std::vector<std::filesystem::path>& urls);
    // The selectors of the windows and studio switching.
    bool answersWindows(std::string_view selector) const;
    void installTray();
    // A window says that the keys are lost: no keymap presets were found.
    void sayKeymapsMissing();
    void bringForward(MainWindowController& controller);
    // A new main window shows the one menu bar and hands its telemetry
    // notice's answers to the delegate.
    void fitOut(MainWindowController& controller);
    // On the studio thread: the studio service and its folder following;
    // throws what stops the launch.
    void openStudio(std::shared_ptr<StudioStore> store, Models models);
    // On the GUI thread: the windows.
    void completeLaunch(std::chrono::steady_clock::time_point started);
    // The diagnostics host and the telemetry; on the studio thread.
    void startReporting(const TelemetryHost& host);
    // The telemetry choices into `telemetry`, then the updater's automatic
    // checks on.
    void readTelemetry();
    void makeSettingsWindow();
    // Known choices that share usage and were answered.
    bool consenting() const;
    // The settings, privacy and support items of the menu bar.
    bool answersSettings(std::string_view selector) const;
    void performSettings(std::string_view selector, QAction& item);
    void reportLaunchFailure(std::exception_ptr error);
    void observeWorkspace();
    void startServer();
    // Runs on the GUI thread, unless the delegate has gone by then.
    void onGUI(std::function<void()> work);
    // The server's address as the studio thread knows it, on the GUI thread.
    void withServerAddress(bool newToken);

    MainQueue& guiQueue_;
    AppHooks hooks_;
    // While a pairing question is up: what closes it unanswered, and the
    // timer that does so when nobody answers.
    std::function<void()> closePairingQuestion_;
    std::unique_ptr<QTimer> pairingTimer_;
    // Before the menus, which send their items along it.
    ResponderChain responders_{*this};
    const Logger log_{"serve", "com.tarnix.Tarnix"};
    std::unique_ptr<PrepNotifications> prep_;
    // Why the move the launch applied did not happen, told once the main
    // window shows.
    std::optional<std::string> moveFailure_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<MountWatcher> mounts_;
    std::unique_ptr<Updates> updates_;
    // Takes the files of later launches while this copy runs.
    std::unique_ptr<RunningCopy> runningCopy_;
    bool terminated_ = false;
    // Results for the GUI thread come back through it; freeing it drops any
    // that have not run.
    QObject context_;
    std::jthread launching_;
    std::jthread sweeping_;
};

} // namespace tarnix
