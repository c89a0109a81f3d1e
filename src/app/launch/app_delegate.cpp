#include "app/launch/app_delegate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <future>
#include <span>
#include <utility>

#include "app/keys/key_repeat.h"
#include "app/keys/keymap_center.h"
#include "app/library/studio_files.h"
#include "app/running_copy.h"
#include "app/settings/telemetry_views.h"
#include "core/diagnostics/telemetry_state.h"
#include "core/diagnostics/this_machine.h"
#include "core/diagnostics/usage_sending.h"
#include "core/footage/add_media.h"
#include "core/footage/followed_folders.h"
#include "core/indexing/failed_clips.h"
#include "core/search/warm_up.h"
#include "core/service/resume_indexing.h"
#include "core/studio/backups.h"
#include "core/studio/studio.h"
#include "core/studio/studio_clock.h"
#include "core/studio/studio_location.h"
#include "core/studio/user_message.h"
#include "domain/base/dropped_failure.h"
#include "media/audio_analyzer.h"
#include "media/composite_media_source.h"
#include "media/embed/embedder.h"
#include "media/embed/embedder_error.h"
#include "media/embed/resource_bundle.h"
#include "media/embed/text_embedder.h"
#include "media/face_analyzer.h"
#include "media/frame_analyzer.h"
#include "media/frame_encoder.h"
#include "media/media_source.h"
#include "media/report_poster.h"
#include "media/speaker_analyzer.h"
#include "media/voice_dictation.h"
#include "platform/crash_capture.h"
#include "platform/inference_threads.h"
#include "platform/platform_adapters.h"

namespace tarnix {

namespace {

std::string launchTime(double ms) {
    char text[64];
    std::snprintf(text, sizeof text, "launched in %.*f ms", 0, ms);
    return text;
}

} // namespace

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

AppDelegate::AppDelegate(MainQueue& guiQueue, AppHooks hooks)
    : guiQueue_(guiQueue), hooks_(std::move(hooks)),
      prep_(std::make_unique<PrepNotifications>(hooks_.notificationBus.value_or(QDBusConnection::sessionBus()))) {
    // Resolved anew by each launch; until then opened studios are compared
    // with the default one.
    studioDatabase.reset();
    if (!hooks_.terminate) hooks_.terminate = [](int code) { QCoreApplication::exit(code); };
}

AppDelegate::~AppDelegate() {
    applicationWillTerminate();
    // A quit that left the studio closing waits for it here, where no end of
    // the process comes first.
    if (closingBehind()) {
        closing_.wait();
        closing_ = {};
        finishTerminating();
    }
}

void AppDelegate::applicationDidFinishLaunching() {
    const auto mainWindow = [this]() -> MainWindowController* { return windows_.main.get(); };
    loopMenus = std::make_unique<LoopMenus>([mainWindow]() -> MainViewController* {
        MainWindowController* controller = mainWindow();
        return controller && controller->areas() ? &controller->areas()->main : nullptr;
    });
    mainMenu = std::make_unique<MainMenu>(responders_, loopMenus->makeMenus(), mainWindow);
    KeymapCenter& keys = KeymapCenter::shared();
    keys.applyToMenu(mainMenu->root());
    keys.setMainMenu(&mainMenu->root());
    if (keys.presets().empty()) sayKeymapsMissing();
    // Held keys act until they come up: their repeats must not look like
    // the key going up.
    sendKeyRepeatsAsPresses();
    // Closing the last window leaves the studio open, and the server with it.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The desktop's launcher and notifications know the application by it.
    QGuiApplication::setDesktopFileName("tarnix");
    runningCopy_ = std::make_unique<RunningCopy>([this](std::vector<std::filesystem::path> files) {
        windows_.showMainWindow();
        if (!files.empty()) switching_.openURLs(files);
    });
    accessibility_ = std::make_unique<DesktopAccessibility>();
    splash = std::make_unique<SplashWindowController>(hooks_.clock ? *hooks_.clock : TaskClock::continuous());
    splash->scheduleShow();
    const auto started = std::chrono::steady_clock::now();
    windows_.installTray();
    // The files the desktop opened Tarnix with: studios switch, media wait
    // for the main window.
    if (const std::vector<std::filesystem::path> documents =
            StudioSwitching::documentArguments(QCoreApplication::arguments());
        !documents.empty())
        switching_.openURLs(documents);
    // A relaunched process opens the studio only once the one it replaces
    // has closed it, and then applies a move that one scheduled.
    StudioFiles::resolveForLaunch(
        context_,
        [this, started](StudioFiles::Launch resolved) {
            studioDatabase = resolved.database;
            moveFailure_ = resolved.sentence;
            moveNote_ = resolved.resumed;
            launch(started, resolved.database);
        },
        [this](std::exception_ptr error) { reportLaunchFailure(error); });
}

bool AppDelegate::handedOver(const QStringList& arguments) {
    return RunningCopy::handOver(StudioSwitching::documentArguments(arguments),
                                 StudioFiles::previousInstance(arguments)) != RunningCopy::Turn::ours;
}

void AppDelegate::applicationWillTerminate() {
    if (terminated_) return;
    terminated_ = true;
    quitting_ = true;
    // First, before the close is queued: the reads and refreshes queued
    // ahead of it are answered as gone rather than run, as nobody waits for
    // them.
    studioThread.queue().beginClosing();
    // A launch from now on runs as the first copy.
    runningCopy_.reset();
    // Loads that have not handed the studio thread their results by now
    // never will: the quit does not wait for a studio to open and models
    // to load only to close them.
    if (loads_) {
        const std::lock_guard lock(loads_->mutex);
        loads_->abandoned = true;
    }
    // One last usage send at quit, given two seconds at most.
    static constexpr std::chrono::seconds lastSend{2};
    static constexpr std::chrono::seconds copyPatience{10};
    // Queued behind every command given before the quit: those that change
    // the studio run whole, however long, as they are the user's. What was
    // posted after it finds the server and then the studio gone and does
    // nothing.
    auto settled = std::make_shared<std::promise<void>>();
    std::future<void> commandsRun = settled->get_future();
    closing_ = studioThread.later([this, settled] {
        try {
            // Requests read from now on are refused; those answered already
            // still reach their callers.
            hosting_.stop();
            if (studio) {
                quitIndexing(*studio);
                // A copy gives up and removes its partial file on its own
                // thread, waiting on the disk for moments; one on a drive
                // that no longer answers is left to the next launch, which
                // removes what it wrote.
                if (!studio->background.askToStop(copyPatience))
                    log_.notice("quitting while a copy of the studio still gives up");
            }
        } catch (...) {
            settled->set_value();
            throw;
        }
        settled->set_value();
        if (studio) flushTelemetry(*studio, lastSend);
        studio.reset();
    });
    // Without a limit: a quit keeps every change the user gave before it. A
    // close that threw ends this wait as well, and a second request to quit
    // ends the process (TerminationSignals).
    commandsRun.wait();
    // Closing the studio then waits for what the launch started (indexing,
    // model warm-ups, the queue's resume), whose threads may be inside a
    // library's model load that nothing interrupts. The quit waits for them
    // only so long, besides the last send where reports are sent; past that
    // the process ends without them, as a power cut would end it, which the
    // studio's files withstand: no clip is held and no copy half written.
    const auto patience = closePatience + (sendsReports_ ? lastSend : std::chrono::seconds(0));
    if (closing_.wait_for(patience) != std::future_status::ready) {
        log_.notice("quitting while the studio still closes");
        return;
    }
    closing_ = {};
    finishTerminating();
}

bool AppDelegate::closingBehind() const { return closing_.valid(); }

void AppDelegate::finishTerminating() {
    studioThread.stop();
    // The studio is closed: a launch waiting for it takes it now rather
    // than once this process has ended.
    StudioFiles::letGoOfStudio();
    settingsActions_.close();
    mounts_.reset();
    windows_.close();
    splash.reset();
    about.reset();
    // Before the chain its items travel goes.
    mainMenu.reset();
    loopMenus.reset();
    link.reset();
}

bool AppDelegate::loadsRunning() const {
    if (!loads_) return false;
    const std::lock_guard lock(loads_->mutex);
    return loads_->running;
}

void AppDelegate::onGUI(std::function<void()> work) {
    QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}

void AppDelegate::launch(std::chrono::steady_clock::time_point started, std::filesystem::path database) {
    // Read here: the settings and the application object belong to the GUI
    // thread. Without a report address, as by default, no report leaves
    // this computer.
    const TelemetryHost host = makeTelemetryHost();
    sendsReports_ = !host.endpoint.empty();
    loads_ = std::make_shared<Loads>();
    // Detached, holding what it shares with the delegate: a quit does not
    // wait for it, and it then reaches nothing of the delegate.
    std::thread([this, loads = loads_, database = std::move(database), started, host]() mutable {
        auto opening =
            std::async(std::launch::async, [database = std::move(database)] { return openStudioStore(database); });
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
            if (!failure) failure = std::current_exception();
        }
        std::unique_lock lock(loads->mutex);
        if (loads->abandoned) {
            lock.unlock();
            // What a quit left unused is freed here, the studio's database
            // closed, before the loads count as ended.
            store.reset();
            models = {};
            failure = nullptr;
            lock.lock();
            loads->running = false;
            return;
        }
        // Ended as it hands over: what the thread held goes with the post,
        // so a quit from now on, which may run the process's clean-up,
        // finds nothing of the thread's left to free but its share of
        // `loads`.
        loads->running = false;
        studioThread.queue().post([this, store = std::move(store), models = std::move(models),
                                   failure = std::move(failure), started, host = std::move(host)] {
            // A quit came first: nothing is opened only to be closed, nor
            // served after the quit stopped the server.
            if (quitting_) return;
            if (failure) return onGUI([this, failure] { reportLaunchFailure(failure); });
            try {
                openStudio(store, models);
            } catch (...) {
                return onGUI([this, failure = std::current_exception()] { reportLaunchFailure(failure); });
            }
            startReporting(host);
            hosting_.start();
            onGUI([this, started] { completeLaunch(started); });
        });
    }).detach();
}

void AppDelegate::openStudio(std::shared_ptr<StudioStore> store, Models models) {
    StudioAdapters adapters;
    adapters.embedder = std::move(models.embedder);
    adapters.reranker = std::move(models.reranker);
    adapters.speakers = std::move(models.speakers);
    adapters.faces = std::move(models.faces);
    adapters.media = std::make_shared<CompositeMediaSource>(Platform::mediaSource());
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
    // The first search would otherwise load it, cold: seconds at 100k shots.
    warmUpIndex(*studio);
}

void AppDelegate::completeLaunch(std::chrono::steady_clock::time_point started) {
    if (studioDatabase) StudioFiles::opened(*studioDatabase);
    link = std::make_unique<StudioLink>(*studio, studioThread.queue(), guiQueue_);
    windows_.openMain(*link);
    if (splash)
        splash->dismiss([this] {
            // Not inside the card's own fade.
            QMetaObject::invokeMethod(
                &context_, [this] { splash.reset(); }, Qt::QueuedConnection);
        });

    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    log_.notice(launchTime(ms));
    // Once the window is up, the studio thread times the launch, warms the
    // models, picks up the indexing the last run left and starts the day's
    // backup: a studio open for less than the folder loop's first minute
    // is backed up all the same. Each is a step of its own, so that a quit
    // meanwhile skips the steps not begun.
    const auto afterLaunch = [this](std::function<void(Studio&)> step) {
        studioThread.queue().post([this, step = std::move(step)] {
            if (!quitting_) step(*studio);
        });
    };
    // A launch that cannot be timed is still a launch.
    afterLaunch([ms](Studio& open) { dropFailure("time the launch", [&] { recordTiming(open, "launch", ms); }); });
    afterLaunch(warmUpModels);
    // The earlier runs' crash records are read before the crash reports
    // take them away.
    afterLaunch([crashes = CrashCapture::records(CrashCapture::folders())](Studio& open) {
        noteCrashRecords(open, crashes);
        resumeIndexing(open);
    });
    // The window now hears what the looks the last run left add.
    afterLaunch(takeUpArrivals);
    afterLaunch([](Studio& open) { dailyBackup(open, wallClock(open)); });
    sweeping_ = std::jthread([] { Platform::sweepModelHome(modelsDirectory()); });
    mounts_ = std::make_unique<MountWatcher>([this] { volumesChanged(); });
    settingsActions_.startReporting();
    prep_->onOpen = [this](ProjectID project) { windows_.openCoverage(project); };
    prep_->attach(*link);
    switching_.importPending();
    if (moveNote_) {
        const StudioFiles::MoveNote note = *std::exchange(moveNote_, std::nullopt);
        hooks_.alert({QString::fromStdString(note.message), QString::fromStdString(note.informative), {"OK"}});
        // Drawn off screen, it is told at the next launch someone sees.
        if (alertsReachSomeone()) StudioFiles::moveNoteSaid();
    }
    if (moveFailure_) {
        const std::string sentence = *std::exchange(moveFailure_, std::nullopt);
        hooks_.alert({"The studio wasn't moved", QString::fromStdString(sentence), {"OK"}});
    }
}

void AppDelegate::startReporting(const TelemetryHost& host) {
    studio->telemetry.diagnosticsHost = thisMachine(host.app, "release");
    startTelemetry(*studio, host);
}

void AppDelegate::reportLaunchFailure(std::exception_ptr error) {
    if (splash) splash->dismiss();
    Alert alert{"Tarnix Can't Open", QString::fromStdString(userMessage(error)), {"Quit"}};
    try {
        std::rethrow_exception(error);
    } catch (const StudioFiles::Missing& missing) {
        const Alert where{QString::fromStdString(missing.message()), {}, {"Open Another…", "Quit"}};
        if (hooks_.alert(where) == 0) return switching_.runOpenStudioPanel();
        return hooks_.terminate(1);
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

namespace {

// The menu items each part acts on; the settings actions name their own.
constexpr std::string_view windowSelectors[] = {"newWindow", "showMainWindow", "focusSearch", "showStudio"};
constexpr std::string_view studioSelectors[] = {"openStudio", "newStudio", "moveStudio", "backUpStudio"};
constexpr std::string_view serverSelectors[] = {"copyPanelToken", "resetPanelToken"};

bool among(std::string_view selector, std::span<const std::string_view> selectors) {
    return std::find(selectors.begin(), selectors.end(), selector) != selectors.end();
}

} // namespace

bool AppDelegate::answers(std::string_view selector) const {
    return selector == "orderFrontStandardAboutPanel" || SettingsActions::answers(selector) ||
           among(selector, windowSelectors) || among(selector, studioSelectors) || among(selector, serverSelectors);
}

bool AppDelegate::validate(std::string_view selector, QAction& item) {
    if (among(selector, windowSelectors)) return windows_.validate(selector, item);
    if (SettingsActions::answers(selector)) return settingsActions_.validate(selector, item);
    return true;
}

void AppDelegate::perform(std::string_view selector, QAction&) {
    settingsActions_.perform(selector);
    if (selector == "openStudio") switching_.runOpenStudioPanel();
    if (selector == "newStudio") switching_.newStudio();
    if (selector == "moveStudio") switching_.moveStudio();
    if (selector == "backUpStudio") switching_.backUpStudio();
    if (selector == "newWindow") windows_.newWindow();
    if (selector == "showMainWindow") windows_.showMainWindow();
    if (selector == "focusSearch") windows_.focusSearch();
    if (selector == "showStudio") windows_.showStudio();
    if (selector == "copyPanelToken") hosting_.copyPanelToken();
    if (selector == "resetPanelToken") hosting_.resetPanelToken();
    if (selector == "orderFrontStandardAboutPanel") {
        if (!about) about = std::make_unique<AboutWindow>();
        about->show();
    }
}

void AppDelegate::sayKeymapsMissing() {
    const QString folder = QString::fromStdString((resourceBundle() / "Keymaps").string());
    // After the launch has gone on: the studio opens all the same.
    QTimer::singleShot(0, &context_, [this, folder] {
        hooks_.alert({"Tarnix can't find its keyboard shortcuts.",
                      "No keymap presets were found in \u201c" + folder +
                          "\u201d, so keys do nothing but type. Install Tarnix again, or set TARNIX_RESOURCES to the "
                          "folder that holds \u201cKeymaps\u201d.",
                      {}});
    });
}

void AppDelegate::volumesChanged() {
    log_.info("drives changed");
    studioThread.queue().post([this] {
        if (studio && !studioThread.queue().closing()) tarnix::volumesChanged(*studio);
    });
}

} // namespace tarnix
