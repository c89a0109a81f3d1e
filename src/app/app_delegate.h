#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/alert.h"
#include "app/main_window_controller.h"
#include "app/mount_watcher.h"
#include "core/studio/studio.h"
#include "domain/base/log.h"
#include "domain/base/main_queue.h"
#include "media/embed/embedder.h"
#include "media/face_analyzer.h"
#include "media/speaker_analyzer.h"
#include "platform/crash_capture.h"
#include "serve/tarnix_server.h"
#include "store/studio_store.h"

namespace tarnix {

// What the delegate asks of the desktop, which tests answer themselves.
struct AppHooks {
    AlertHook alert = runModalAlert;
    // Ends the application with the exit code.
    std::function<void(int)> terminate;
};

// Turns an empty process into a running studio: opens the studio's
// database and loads the models at the same time, builds the studio service
// with the platform's adapters, shows the main window and starts what runs
// beside it. Lives on the main thread for the whole run; a failure on the
// way ends in one alert and the application's end.
class AppDelegate {
public:
    // The models as loaded at launch, until the studio service takes them.
    struct Models {
        std::shared_ptr<const Embedder> embedder;
        std::shared_ptr<const Embedder> reranker;
        std::shared_ptr<const SpeakerAnalyzer> speakers;
        std::shared_ptr<const FaceAnalyzer> faces;
    };

    // The image/text embedder first: when it cannot be had, the optional
    // models are not loaded. Runs off the main thread.
    static Models loadModels();
    // Where the models' kept copies live between launches.
    static std::filesystem::path modelsDirectory();

    // The database of the studio this process opened, once resolved.
    static std::optional<std::filesystem::path> studioDatabase;

    AppDelegate(MainQueue& mainQueue, AppHooks hooks = {});
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;
    ~AppDelegate();

    // Starts the launch; returns at once, the launch finishing on the main
    // thread's event loop.
    void applicationDidFinishLaunching();

    // Set once the launch completes, kept for the whole run.
    std::unique_ptr<Studio> studio;
    std::unique_ptr<MainWindowController> mainWindowController;
    // Empty when the server could not start, as when another copy holds
    // the port; never replaced while the process runs.
    std::unique_ptr<TarnixServer> server;

    // The one port panels and assistant programs look for.
    static constexpr std::uint16_t serverPort = 7749;

    // Asks the user whether the named program may pair; true for allow.
    bool approveClient(const std::string& client);
    // The server's URL and token for pasting into a panel by hand.
    void copyPanelToken();
    // A new token, then the same as copyPanelToken.
    void resetPanelToken();

    // Called on the main thread when the drives of this computer change.
    void volumesChanged();

private:
    void launch(std::chrono::steady_clock::time_point started);
    void completeLaunch(std::shared_ptr<StudioStore> store, Models models,
                        std::chrono::steady_clock::time_point started);
    // The diagnostics host and the telemetry, with the report address of
    // the settings file.
    void startReporting();
    void reportLaunchFailure(std::exception_ptr error);
    void observeWorkspace();
    void startServer();

    MainQueue& mainQueue_;
    AppHooks hooks_;
    const Logger log_{"serve", "com.tarnix.Tarnix"};
    std::unique_ptr<MountWatcher> mounts_;
    std::unique_ptr<HangWatchdog> watchdog_;
    // Results of the loading threads come back through it; freeing it drops
    // any that have not run.
    QObject context_;
    std::jthread launching_;
    std::jthread sweeping_;
};

} // namespace tarnix
