#pragma once

#include <QObject>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/kit/alert.h"
#include "app/kit/desktop_accessibility.h"
#include "app/kit/mount_watcher.h"
#include "app/kit/responder_chain.h"
#include "app/kit/task_clock.h"
#include "app/launch/launch_windows.h"
#include "app/launch/server_hosting.h"
#include "app/launch/settings_actions.h"
#include "app/launch/studio_switching.h"
#include "app/library/studio_files.h"
#include "app/link/studio_link.h"
#include "app/link/studio_thread.h"
#include "app/shell/about_window.h"
#include "app/shell/loop_menus.h"
#include "app/shell/main_menu.h"
#include "app/shell/prep_notifications.h"
#include "app/shell/splash_window.h"
#include "core/diagnostics/telemetry_state.h"
#include "domain/base/log.h"
#include "domain/base/main_queue.h"
#include "media/embed/embedder.h"
#include "media/face_analyzer.h"
#include "media/speaker_analyzer.h"

namespace tarnix {

class Studio;
class StudioStore;
class RunningCopy;

// What the delegate asks of the desktop, which tests answer themselves.
struct AppHooks {
    AlertHook alert = runModalAlert;
    // Ends the application with the exit code.
    std::function<void(int)> terminate;
    // Opens a link in the application the desktop has for it; false when
    // the desktop has none to open it with.
    std::function<bool(const QUrl&)> openURL;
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
    // that copy, which comes to the front; true once it has taken them, or
    // once the user stopped waiting for a copy that holds the studio. A
    // relaunch that replaces the running copy hands nothing over to it.
    static bool handedOver(const QStringList& arguments);
    // Once, behind every command given before it, which all run whole: stops
    // the server, stops the indexing and lets go of the clips this process
    // holds, asks every copy under way to give up, sends the last usage
    // report and closes the studio; then stops the studio thread and closes
    // the windows. A launch still opening the studio's database or loading
    // the models is not waited for: it ends on its own and opens nothing;
    // nor is a close that takes longer than closePatience once the commands
    // have run.
    void applicationWillTerminate();
    // Whether the launch's opening of the database and loading of the
    // models still run, on a thread of their own that outlives a quit.
    bool loadsRunning() const;
    // How long a quit waits for the studio to close once the commands
    // before it have run, the last usage send aside, before it lets the
    // process end without that: what no stop reaches (a library's model
    // load) never holds a quit for long.
    std::chrono::milliseconds closePatience{200};
    // Whether the quit left the studio closing on its thread: the windows
    // are then left as they are until the process ends, or until the
    // delegate goes, which waits for the close.
    bool closingBehind() const;

    StudioThread studioThread;
    // Made, used and freed on the studio thread; set once the launch has
    // built it, before the first window exists.
    std::unique_ptr<Studio> studio;
    // On the GUI thread, set once the launch completes.
    std::unique_ptr<StudioLink> link;
    // The Mark, Shot, Playback and Stack menus, made with the menu bar;
    // they act in the main window's work area.
    std::unique_ptr<LoopMenus> loopMenus;
    // The menu bar every main window shows, built before the launch.
    std::unique_ptr<MainMenu> mainMenu;
    // The launch's card; emptied once dismissed after a launch.
    std::unique_ptr<SplashWindowController> splash;
    // About Tarnix, made on first request and kept.
    std::unique_ptr<AboutWindow> about;
    PrepNotifications& prep() { return *prep_; }

    // What the delegate is made of, each with its own menu items.
    LaunchWindows& windows() { return windows_; }
    StudioSwitching& switching() { return switching_; }
    SettingsActions& settingsActions() { return settingsActions_; }
    ServerHosting& hosting() { return hosting_; }

    // Called on the GUI thread when the drives of this computer change.
    void volumesChanged();

    bool answers(std::string_view selector) const override;
    bool validate(std::string_view selector, QAction& item) override;
    void perform(std::string_view selector, QAction& item) override;

private:
    // What the quit does once the studio has closed.
    void finishTerminating();
    void launch(std::chrono::steady_clock::time_point started, std::filesystem::path database);
    // A window says that the keys are lost: no keymap presets were found.
    void sayKeymapsMissing();
    // On the studio thread: the studio service and its folder following;
    // throws what stops the launch.
    void openStudio(std::shared_ptr<StudioStore> store, Models models);
    // On the GUI thread: the windows.
    void completeLaunch(std::chrono::steady_clock::time_point started);
    // The diagnostics host and the telemetry; on the studio thread.
    void startReporting(const TelemetryHost& host);
    void reportLaunchFailure(std::exception_ptr error);
    // Runs on the GUI thread, unless the delegate has gone by then.
    void onGUI(std::function<void()> work);

    MainQueue& guiQueue_;
    AppHooks hooks_;
    // Before the menus, which send their items along it.
    ResponderChain responders_{*this};
    const Logger log_{"serve", "com.tarnix.Tarnix"};
    std::unique_ptr<PrepNotifications> prep_;
    LaunchWindows windows_{*this, responders_};
    StudioSwitching switching_{*this, hooks_};
    SettingsActions settingsActions_{*this, hooks_, log_, guiQueue_};
    ServerHosting hosting_{*this, hooks_, log_};
    // Why the move the launch applied did not happen, told once the main
    // window shows.
    std::optional<std::string> moveFailure_;
    // What the launch made of a move a kill cut short, told likewise.
    std::optional<StudioFiles::MoveNote> moveNote_;
    std::unique_ptr<MountWatcher> mounts_;
    // The desktop's contrast and motion settings, followed from before the
    // splash shows.
    std::unique_ptr<DesktopAccessibility> accessibility_;
    // Takes the files of later launches while this copy runs.
    std::unique_ptr<RunningCopy> runningCopy_;
    bool terminated_ = false;
    // The studio's close, while a quit has not seen it end.
    std::future<void> closing_;
    // A report address is set: the quit gives the last send its time.
    bool sendsReports_ = false;
    // Set by the quit before it waits for the studio thread, read there: the
    // launch's steps not yet begun are skipped.
    std::atomic<bool> quitting_ = false;
    // Results for the GUI thread come back through it; freeing it drops any
    // that have not run.
    QObject context_;
    // What the launch's loading thread shares with the delegate, which a
    // quit may free before the loads end.
    struct Loads {
        std::mutex mutex;
        bool running = true;
        // Set by the quit: what the loads give is dropped with their thread.
        bool abandoned = false;
    };
    std::shared_ptr<Loads> loads_;
    std::jthread sweeping_;
};

} // namespace tarnix
