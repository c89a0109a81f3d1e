/*
 * Brings the application up and down across the GUI thread, a launch thread and the studio thread.
 * The GUI thread builds the menus and starts the launch thread, which has the store opened and the
 * models loaded; the studio thread then builds the studio and starts the server, and the GUI
 * thread shows the window. Later work on the studio is posted to the studio thread, while windows
 * and alerts stay on the GUI thread, reached through onGUI(). Shutdown ends the launch first, then
 * the server and studio, then the windows and menus.
 */
#include "app/app_delegate.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <future>
#include <utility>

#include "app/keys/keymap_center.h"
#include "app/library/studio_files.h"
#include "app/settings/diagnostics_window.h"
#include "app/settings/settings_window_controller.h"
#include "app/settings/telemetry_views.h"
#include "app/settings/updates.h"
#include "core/diagnostics/this_machine.h"
#include "core/diagnostics/usage_sending.h"
#include "core/footage/followed_folders.h"
#include "core/studio/resume_indexing.h"
#include "core/studio/studio_location.h"
#include "core/studio/user_message.h"
#include "core/studio/warm_up.h"
#include "media/composite_media_source.h"
#include "media/embed/embedder_error.h"
#include "platform/crash_capture.h"
#include "platform/inference_threads.h"
#include "platform/platform_adapters.h"
#include "store/usage.h"

namespace tarnix {

namespace {

// Precision 0 rounds to whole milliseconds: 1234.6 gives "launched in 1235 ms".
std::string launchTime(double ms) {
    char text[64];
    std::snprintf(text, sizeof text, "launched in %.*f ms", 0, ms);
    return text;
}

} // namespace

// Set by launch() before its thread starts; startServer() reads it later on the studio thread to
// find the studio's folder.
std::optional<std::filesystem::path> AppDelegate::studioDatabase;

// Static, since launch() runs it on a thread of its own without a delegate. What it throws reaches
// launch() through the future.
AppDelegate::Models AppDelegate::loadModels() {
    const std::filesystem::path resources = Platform::modelsFolder();
    const std::filesystem::path home = modelsDirectory();
    Models models;
    models.embedder = Platform::imageTextEmbedder(resources, home);
    models.reranker = Platform::peCoreEmbedder(resources, home);
    models.speakers = Platform::speakerAnalyzer(resources, home);
    models.faces = Platform::faceAnalyzer(resources, home);
    return models;
}

std::filesystem::path AppDelegate::modelsDirectory() { return Platform::modelHomeFolder(); }

namespace {

// The delegate made last, not owned.
AppDelegate* sharedDelegate = nullptr;

} // namespace

AppDelegate* AppDelegate::shared() { return sharedDelegate; }

AppDelegate::AppDelegate(MainQueue& guiQueue, AppHooks hooks) : guiQueue_(guiQueue), hooks_(std::move(hooks)) {
    sharedDelegate = this;
    if (!hooks_.terminate) hooks_.terminate = [](int code) { QCoreApplication::exit(code); };
}

// Runs the same shutdown as a quit; after one, terminated_ makes this second call return at once.
// The shared pointer is cleared only while it still points here, so a delegate made later keeps
// its place.
AppDelegate::~AppDelegate() {
    applicationWillTerminate();
    if (sharedDelegate == this) sharedDelegate = nullptr;
}

void AppDelegate::applicationDidFinishLaunching() {
    // Looked up at each call, because the menus are made before the window: it answers null until
    // completeLaunch() has run.
    const auto mainWindow = [this]() -> MainWindowController* { return mainWindowController.get(); };
    loopMenus = std::make_unique<LoopMenus>([mainWindow]() -> MainViewController* {
        MainWindowController* controller = mainWindow();
        return controller && controller->areas() ? &controller->areas()->main : nullptr;
    });
    mainMenu = std::make_unique<MainMenu>(responders_, loopMenus->makeMenus(), mainWindow);
    KeymapCenter& keys = KeymapCenter::shared();
    keys.applyToMenu(mainMenu->root());
    keys.setMainMenu(&mainMenu->root());
    // Closing the last window leaves the studio open, and the server with it.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Taken before the wait below, so the launch time includes waiting for the previous process.
    const auto started = std::chrono::steady_clock::now();
    // A relaunched process opens the studio only once the one it replaces
    // has closed it.
    StudioFiles::waitForPreviousInstance(QCoreApplication::arguments(), context_, [this, started] { launch(started); });
}

void AppDelegate::applicationWillTerminate() {
    if (terminated_) return;
    terminated_ = true;
    // What the launch still does reaches the studio thread first, so that
    // the quit below finds it done.
    launching_ = {};
    // The server was built on the studio, so it stops and goes first. Either may be null here,
    // after a launch that failed or a server that could not start.
    studioThread.run([this] {
        if (server) server->stop();
        server.reset();
        // One last usage send at quit, given two seconds at most.
        if (studio) flushTelemetry(*studio, std::chrono::seconds(2));
        studio.reset();
    });
    studioThread.stop();
    // The crash reports and the main window were built on the link, so both go before it.
    crashReports.reset();
    settings.reset();
    whatsSent.reset();
    diagnostics.reset();
    updates_.reset();
    mounts_.reset();
    mainWindowController.reset();
    // Before the chain its items travel goes.
    mainMenu.reset();
    loopMenus.reset();
    link.reset();
}

// Queued even when called on the GUI thread, so the work does not run inside the caller. Qt drops
// what is still queued once context_ is destroyed.
void AppDelegate::onGUI(std::function<void()> work) {
    QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}

void AppDelegate::launch(std::chrono::steady_clock::time_point started) {
    const std::filesystem::path database = StudioLocation::defaultDatabase();
    studioDatabase = database;
    // Read here: the settings and the application object belong to the GUI
    // thread. Without a report address, as by default, no report leaves
    // this computer.
    const TelemetryHost host = makeTelemetryHost();
    launching_ = std::jthread([this, database, started, host] {
        // Both run at once, so the wait is about the longer of the two: 2 s for the store and 3 s
        // for the models take about 3 s, not 5.
        auto opening = std::async(std::launch::async, [database] { return std::make_shared<StudioStore>(database); });
        auto loading = std::async(std::launch::async, &AppDelegate::loadModels);
        std::shared_ptr<StudioStore> store;
        Models models;
        std::exception_ptr failure;
        try {
            store = opening.get();
        } catch (...) {
            failure = std::current_exception();
        }
        // Awaited even after the store failed, so that nothing of the
        // launch outlives its report.
        try {
            models = loading.get();
        } catch (...) {
            // When both fail, the store's failure is the one reported.
            if (!failure) failure = std::current_exception();
        }
        studioThread.queue().post([this, store, models, failure, started, host] {
            // Nothing further is started after a failure: no reporting, no server and no window.
            if (failure) return onGUI([this, failure] { reportLaunchFailure(failure); });
            try {
                openStudio(store, models);
            } catch (...) {
                // Captured while the handler is still running; by the time the GUI thread runs the
                // lambda, current_exception() would no longer give this error.
                return onGUI([this, failure = std::current_exception()] { reportLaunchFailure(failure); });
            }
            // These steps use the studio openStudio() has just made, and completeLaunch()
            // dereferences it on the GUI thread, so it is queued last.
            startReporting(host);
            startServer();
            onGUI([this, started] { completeLaunch(started); });
        });
    });
}

// Runs on the studio thread. The models loaded during the launch are moved in and the other
// adapters are made here; an exception goes up to the job in launch(), which reports it.
void AppDelegate::openStudio(std::shared_ptr<StudioStore> store, Models models) {
    StudioAdapters adapters;
    adapters.embedder = std::move(models.embedder);
    adapters.reranker = std::move(models.reranker);
    adapters.speakers = std::move(models.speakers);
    adapters.faces = std::move(models.faces);
    adapters.media = std::make_shared<CompositeMediaSource>(Platform::mediaSources());
    adapters.frames = Platform::frameAnalyzer();
    adapters.audio = Platform::audioAnalyzer();
    adapters.dictation = Platform::voiceDictation();
    adapters.sentences = Platform::sentenceEmbedder(Platform::modelsFolder(), modelsDirectory());
    adapters.encoder = Platform::frameEncoder();
    adapters.poster = Platform::reportPoster();
    studio = std::make_unique<Studio>(store, std::move(adapters), studioThread.queue());
    // Before any indexing or warm-up thread runs a model, so that the
    // model threads together never compute on more threads than cores.
    setInferenceThreads(studio->inference.modelThreads());
    startFolderFollowing(*studio);
}

void AppDelegate::completeLaunch(std::chrono::steady_clock::time_point started) {
    link = std::make_unique<StudioLink>(*studio, studioThread.queue(), guiQueue_);
    mainWindowController = std::make_unique<MainWindowController>(*link, std::nullopt);
    if (mainMenu) mainWindowController->showMenus(*mainMenu);
    mainWindowController->window().show();

    // Measured once the window has been told to show, so warming the models and resuming the
    // indexing are not counted.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    log_.notice(launchTime(ms));
    // Once the window is up, the studio thread times the launch, warms the
    // models and picks up the indexing the last run left.
    studioThread.queue().post([this, ms] {
        try {
            recordTiming(*studio->store, "launch", ms, std::nullopt);
        } catch (...) {
            // A launch that cannot be timed is still a launch.
        }
        warmUpModels(*studio);
        resumeIndexing(*studio);
    });
    // On a thread of its own, so the sweep holds up neither the window nor the studio thread. As a
    // member it is joined at the latest when the delegate is destroyed.
    sweeping_ = std::jthread([] { Platform::sweepModelHome(modelsDirectory()); });
    observeWorkspace();
    // Crashes and hangs of earlier runs go out now, after the telemetry
    // started; this run's are caught from here on.
    crashReports = std::make_unique<CrashReports>(*link, guiQueue_, CrashCapture::folder());
    readTelemetry();
    updates().start();
}

void AppDelegate::startReporting(const TelemetryHost& host) {
    studio->diagnosticsHost = thisMachine(host.app, "release");
    startTelemetry(*studio, host);
}

// An exception_ptr shows its type only when rethrown, hence the throw and catch here. A missing
// model gets its own words; any other error keeps those of userMessage(). The alert's answer is
// not looked at: however it is closed, the application ends with code 1.
void AppDelegate::reportLaunchFailure(std::exception_ptr error) {
    Alert alert{"Tarnix Can't Open", QString::fromStdString(userMessage(error)), {"Quit"}};
    try {
        std::rethrow_exception(error);
    } catch (const EmbedderError& missing) {
        if (missing.kind() == EmbedderError::Kind::modelNotFound) {
            // Only the log names the file; the user is told to reinstall.
            log_.error(std::string("cannot launch: ") + missing.what());
            alert.informative = "Part of the app is missing. Download Tarnix again and replace this copy.";
        }
    } catch (...) {}
    hooks_.alert(alert);
    hooks_.terminate(1);
}

void AppDelegate::observeWorkspace() {
    mounts_ = std::make_unique<MountWatcher>([this] { volumesChanged(); });
}

// A server that cannot start is logged and dropped: the member stays null, the launch goes on, and
// withServerAddress() tells the user when the panel address is asked for. The member is set only
// once the server has started and can ask for approval.
void AppDelegate::startServer() {
    const std::filesystem::path database = studioDatabase.value_or(StudioLocation::defaultDatabase());
    auto starting = std::make_unique<TarnixServer>(*studio, database.parent_path(), serverPort, studioThread.queue());
    ServerAddress address;
    try {
        address = starting->start();
    } catch (const std::exception& error) {
        log_.notice(std::string("not serving: ") + error.what());
        return;
    }
    // The server asks on the studio thread and hears the answer there; the
    // user is asked on the GUI thread.
    starting->setApprove([this](const std::string& client, std::function<void(bool)> answer) {
        onGUI([this, client, answer] {
            const bool allowed = approveClient(client);
            studioThread.queue().post([answer, allowed] { answer(allowed); });
        });
    });
    server = std::move(starting);
    log_.info("serving the command layer on " + address.url());
}

// Runs on the GUI thread. The window is brought forward so that the question is seen; a client
// that asks before there is a window gets the alert alone.
bool AppDelegate::approveClient(const std::string& client) {
    if (mainWindowController) {
        QMainWindow& window = mainWindowController->window();
        window.show();
        window.raise();
        window.activateWindow();
    }
    const Alert alert{"Allow " + QString::fromStdString(client) + " to Use Tarnix?",
                      "It will be able to search, change stacks and export in this studio.",
                      {"Allow", "Don't Allow"}};
    // Only button 0 allows. "Don't Allow" answers 1 and an alert closed without a choice -1, and
    // both refuse.
    return hooks_.alert(alert) == 0;
}

void AppDelegate::copyPanelToken() { withServerAddress(false); }

void AppDelegate::resetPanelToken() { withServerAddress(true); }

// The studio thread reads the address and the GUI thread gets its own copy, to put on the
// clipboard or to explain why there is none.
void AppDelegate::withServerAddress(bool newToken) {
    studioThread.queue().post([this, newToken] {
        if (server && newToken) server->resetToken();
        // Read after the reset, so that a new token is the one copied.
        const std::optional<ServerAddress> address = server ? server->address() : std::nullopt;
        onGUI([this, address] {
            if (!address) {
                hooks_.alert(
                    {"Panels Can't Connect", "Another copy of Tarnix is open. Quit it, then reopen this one.", {}});
                return;
            }
            QClipboard& clipboard = *QGuiApplication::clipboard();
            clipboard.clear();
            clipboard.setText(QString::fromStdString(address->url() + " " + address->token));
        });
    });
}

// Goes with perform(): the three selectors named here are those it handles itself, and the others
// are left to the settings.
bool AppDelegate::answers(std::string_view selector) const {
    return selector == "copyPanelToken" || selector == "resetPanelToken" ||
           selector == "orderFrontStandardAboutPanel" || answersSettings(selector);
}

void AppDelegate::perform(std::string_view selector, QAction& item) {
    // Handed every selector, including the three handled below.
    performSettings(selector, item);
    if (selector == "copyPanelToken") copyPanelToken();
    if (selector == "resetPanelToken") resetPanelToken();
    if (selector == "orderFrontStandardAboutPanel") {
        const QString version = QCoreApplication::applicationVersion();
        hooks_.alert({"Tarnix", version.isEmpty() ? QString() : "Version " + version, {}});
    }
}

void AppDelegate::volumesChanged() {
    log_.info("drives changed");
    studioThread.queue().post([this] {
        // Tested on the studio thread, where the studio is made and reset, so it cannot go between
        // the test and the call. The prefix picks the free function; the bare name would find this
        // method.
        if (studio) tarnix::volumesChanged(*studio);
    });
}

} // namespace tarnix
