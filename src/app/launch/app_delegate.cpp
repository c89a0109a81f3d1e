#include "app/launch/app_delegate.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <future>
#include <utility>

#include "app/keys/key_repeat.h"
#include "app/keys/keymap_center.h"
#include "app/kit/file_manager.h"
#include "app/kit/file_panel.h"
#include "app/library/studio_files.h"
#include "app/main_window/dock_progress.h"
#include "app/main_window/footage_flow.h"
#include "app/running_copy.h"
#include "app/settings/diagnostics_window.h"
#include "app/settings/settings_window_controller.h"
#include "app/settings/telemetry_views.h"
#include "app/settings/updates.h"
#include "core/diagnostics/telemetry_state.h"
#include "core/diagnostics/this_machine.h"
#include "core/diagnostics/usage_sending.h"
#include "core/footage/followed_folders.h"
#include "core/search/warm_up.h"
#include "core/service/resume_indexing.h"
#include "core/studio/backups.h"
#include "core/studio/studio_location.h"
#include "core/studio/user_message.h"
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

namespace {

AppDelegate* sharedDelegate = nullptr;

} // namespace

AppDelegate* AppDelegate::shared() { return sharedDelegate; }

AppDelegate::AppDelegate(MainQueue& guiQueue, AppHooks hooks)
    : guiQueue_(guiQueue), hooks_(std::move(hooks)),
      prep_(std::make_unique<PrepNotifications>(hooks_.notificationBus.value_or(QDBusConnection::sessionBus()))) {
    sharedDelegate = this;
    // Resolved anew by each launch; until then opened studios are compared
    // with the default one.
    studioDatabase.reset();
    if (!hooks_.terminate) hooks_.terminate = [](int code) { QCoreApplication::exit(code); };
}

AppDelegate::~AppDelegate() {
    applicationWillTerminate();
    if (sharedDelegate == this) sharedDelegate = nullptr;
}

void AppDelegate::applicationDidFinishLaunching() {
    const auto mainWindow = [this]() -> MainWindowController* { return mainWindowController.get(); };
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
        if (mainWindowController) bringForward(*mainWindowController);
        if (!files.empty()) openURLs(files);
    });
    splash = std::make_unique<SplashWindowController>(hooks_.clock ? *hooks_.clock : TaskClock::continuous());
    splash->scheduleShow();
    const auto started = std::chrono::steady_clock::now();
    installTray();
    // The files the desktop opened Tarnix with: studios switch, media wait
    // for the main window.
    if (const std::vector<std::filesystem::path> documents = documentArguments(QCoreApplication::arguments());
        !documents.empty())
        openURLs(documents);
    // A relaunched process opens the studio only once the one it replaces
    // has closed it, and then applies a move that one scheduled.
    StudioFiles::resolveForLaunch(
        context_,
        [this, started](StudioFiles::Launch resolved) {
            studioDatabase = resolved.database;
            moveFailure_ = resolved.sentence;
            launch(started, resolved.database);
        },
        [this](std::exception_ptr error) { reportLaunchFailure(error); });
}

bool AppDelegate::handedOver(const QStringList& arguments) {
    if (arguments.contains(StudioFiles::afterPIDArgument)) return false;
    return RunningCopy::handOver(documentArguments(arguments));
}

std::vector<std::filesystem::path> AppDelegate::documentArguments(const QStringList& arguments) {
    std::vector<std::filesystem::path> documents;
    for (qsizetype at = 1; at < arguments.size(); ++at) {
        if (arguments[at] == StudioFiles::afterPIDArgument) {
            ++at;
            continue;
        }
        // Options are Qt's own (-platform, -style); a file named "-x" comes
        // as "./-x" from the desktop's %F.
        if (arguments[at].startsWith('-')) continue;
        documents.push_back(std::filesystem::absolute(arguments[at].toStdString()));
    }
    return documents;
}

void AppDelegate::applicationWillTerminate() {
    if (terminated_) return;
    terminated_ = true;
    // A launch from now on runs as the first copy.
    runningCopy_.reset();
    // What the launch still does reaches the studio thread first, so that
    // the quit below finds it done.
    launching_ = {};
    studioThread.run([this] {
        if (server) server->stop();
        server.reset();
        // One last usage send at quit, given two seconds at most.
        if (studio) flushTelemetry(*studio, std::chrono::seconds(2));
        studio.reset();
    });
    studioThread.stop();
    crashReports.reset();
    settings.reset();
    whatsSent.reset();
    diagnostics.reset();
    updates_.reset();
    mounts_.reset();
    extraWindows.clear();
    mainWindowController.reset();
    tray_.reset();
    splash.reset();
    // Before the chain its items travel goes.
    mainMenu.reset();
    loopMenus.reset();
    link.reset();
}

void AppDelegate::onGUI(std::function<void()> work) {
    QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}

void AppDelegate::launch(std::chrono::steady_clock::time_point started, std::filesystem::path database) {
    // Read here: the settings and the application object belong to the GUI
    // thread. Without a report address, as by default, no report leaves
    // this computer.
    const TelemetryHost host = makeTelemetryHost();
    launching_ = std::jthread([this, database, started, host] {
        auto opening = std::async(std::launch::async, [database] { return openStudioStore(database); });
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
        studioThread.queue().post([this, store, models, failure, started, host] {
            if (failure) return onGUI([this, failure] { reportLaunchFailure(failure); });
            try {
                openStudio(store, models);
            } catch (...) {
                return onGUI([this, failure = std::current_exception()] { reportLaunchFailure(failure); });
            }
            startReporting(host);
            startServer();
            onGUI([this, started] { completeLaunch(started); });
        });
    });
}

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
    // The first search would otherwise load it, cold: seconds at 100k shots.
    warmUpIndex(*studio);
}

void AppDelegate::completeLaunch(std::chrono::steady_clock::time_point started) {
    link = std::make_unique<StudioLink>(*studio, studioThread.queue(), guiQueue_);
    mainWindowController = std::make_unique<MainWindowController>(*link, std::nullopt);
    fitOut(*mainWindowController);
    // The first window takes the keyboard, even on a display without a
    // window manager to give it.
    bringForward(*mainWindowController);
    if (splash)
        splash->dismiss([this] {
            // Not inside the card's own fade.
            QMetaObject::invokeMethod(
                &context_, [this] { splash.reset(); }, Qt::QueuedConnection);
        });

    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    log_.notice(launchTime(ms));
    // Once the window is up, the studio thread times the launch, warms the
    // models and picks up the indexing the last run left.
    studioThread.queue().post([this, ms] {
        try {
            recordTiming(*studio, "launch", ms);
        } catch (...) {
            // A launch that cannot be timed is still a launch.
        }
        warmUpModels(*studio);
        resumeIndexing(*studio);
    });
    sweeping_ = std::jthread([] { Platform::sweepModelHome(modelsDirectory()); });
    observeWorkspace();
    // Crashes and hangs of earlier runs go out now, after the telemetry
    // started; this run's are caught from here on.
    crashReports = std::make_unique<CrashReports>(*link, guiQueue_, CrashCapture::folder());
    readTelemetry();
    updates().start();

    prep_->onOpen = [this](ProjectID project) {
        if (!mainWindowController) return;
        bringForward(*mainWindowController);
        // The project opens in the work area, which shows what its
        // preparation made.
        if (AreasViewController* areas = mainWindowController->areas()) areas->main.projects.open(project);
    };
    prep_->attach(*link);

    if (!pendingURLs.empty()) {
        const std::vector<std::filesystem::path> opened = std::move(pendingURLs);
        pendingURLs.clear();
        addMediaURLs(opened);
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
        if (hooks_.alert(where) == 0) return runOpenStudioPanel();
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

void AppDelegate::observeWorkspace() {
    mounts_ = std::make_unique<MountWatcher>([this] { volumesChanged(); });
}

void AppDelegate::startServer() {
    const std::filesystem::path database = studioDatabase.value_or(StudioLocation::defaultStudio());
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
    starting->setApprove(
        [this](const std::string& client, std::function<void(bool)> answer) {
            onGUI([this, client, answer] {
                const bool allowed = approveClient(client);
                studioThread.queue().post([answer, allowed] { answer(allowed); });
            });
        },
        [this] {
            onGUI([this] {
                if (closePairingQuestion_) closePairingQuestion_();
            });
        });
    server = std::move(starting);
    log_.info("serving the command layer on " + address.url());
}

bool AppDelegate::approveClient(const std::string& client) {
    if (mainWindowController) {
        QMainWindow& window = mainWindowController->window();
        window.show();
        window.raise();
        window.activateWindow();
    }
    Alert alert{"Allow " + QString::fromStdString(client) + " to Use Tarnix?",
                "It will be able to search, change stacks and export in this studio.",
                {"Allow", "Don't Allow"}};
    // Any page can ask, so a Return pressed by habit must not hand the
    // studio over: the safe answer is the default, and Escape gives it too.
    alert.defaultButton = 1;
    alert.escapeButton = 1;
    if (!pairingTimer_) {
        pairingTimer_ = std::make_unique<QTimer>();
        pairingTimer_->setSingleShot(true);
        QObject::connect(pairingTimer_.get(), &QTimer::timeout, [this] {
            if (closePairingQuestion_) closePairingQuestion_();
        });
    }
    alert.onShown = [this](std::function<void()> close) {
        closePairingQuestion_ = std::move(close);
        pairingTimer_->start(pairingPatience);
    };
    const int chosen = hooks_.alert(alert);
    pairingTimer_->stop();
    closePairingQuestion_ = nullptr;
    return chosen == 0;
}

void AppDelegate::copyPanelToken() { withServerAddress(false); }

void AppDelegate::resetPanelToken() { withServerAddress(true); }

void AppDelegate::withServerAddress(bool newToken) {
    studioThread.queue().post([this, newToken] {
        if (server && newToken) server->resetToken();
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

bool AppDelegate::answers(std::string_view selector) const {
    return selector == "copyPanelToken" || selector == "resetPanelToken" ||
           selector == "orderFrontStandardAboutPanel" || answersSettings(selector) || answersWindows(selector);
}

void AppDelegate::perform(std::string_view selector, QAction& item) {
    performSettings(selector, item);
    if (selector == "openStudio") runOpenStudioPanel();
    if (selector == "newStudio") newStudio();
    if (selector == "moveStudio") moveStudio();
    if (selector == "backUpStudio") backUpStudio();
    if (selector == "newWindow") newWindow();
    if (selector == "showMainWindow") showMainWindow();
    if (selector == "focusSearch") focusSearch();
    if (selector == "showStudio") showStudio();
    if (selector == "openHelp") openHelp();
    if (selector == "copyPanelToken") copyPanelToken();
    if (selector == "resetPanelToken") resetPanelToken();
    if (selector == "orderFrontStandardAboutPanel") {
        const QString version = QCoreApplication::applicationVersion();
        hooks_.alert({"Tarnix", version.isEmpty() ? QString() : "Version " + version, {}});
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
        if (studio) tarnix::volumesChanged(*studio);
    });
}

void addDestructiveButton(Alert& alert, const QString& title) {
    alert.buttons << title << "Cancel";
    alert.defaultButton = int(alert.buttons.size()) - 1;
}

namespace {

constexpr char packageExtension[] = ".tarnixstudio";

bool isPackage(const std::filesystem::path& url) {
    return StudioFiles::standardized(url).extension() == packageExtension;
}

// The package holding the database, none for a database in no package.
std::optional<std::filesystem::path> containingPackage(const std::filesystem::path& database) {
    for (std::filesystem::path folder = database.parent_path(); folder.has_relative_path();
         folder = folder.parent_path())
        if (isPackage(folder)) return StudioFiles::standardized(folder);
    return std::nullopt;
}

// Where a panel's one chosen path is, none when it gave none.
std::optional<std::filesystem::path> onePath(const std::optional<QStringList>& paths) {
    if (!paths || paths->isEmpty() || paths->front().isEmpty()) return std::nullopt;
    return std::filesystem::path(paths->front().toStdString());
}

} // namespace

const QUrl& AppDelegate::helpURL() {
    static const QUrl address("https://tarnix.app/help");
    return address;
}

void AppDelegate::openURLs(const std::vector<std::filesystem::path>& urls) {
    const auto package = std::find_if(urls.begin(), urls.end(), isPackage);
    if (package != urls.end()) {
        const std::filesystem::path requested = StudioFiles::standardized(std::filesystem::absolute(*package));
        const std::optional<std::filesystem::path> open =
            containingPackage(std::filesystem::absolute(studioDatabase.value_or(StudioLocation::defaultStudio())));
        if (open && *open == requested) return;
        StudioFiles::remember(*package);
        StudioFiles::relaunch();
        return;
    }
    if (mainWindowController && mainWindowController->areas())
        addMediaURLs(urls);
    else
        pendingURLs.insert(pendingURLs.end(), urls.begin(), urls.end());
}

void AppDelegate::addMediaURLs(const std::vector<std::filesystem::path>& urls) {
    if (urls.empty()) return;
    if (hooks_.addMediaURLs) return hooks_.addMediaURLs(urls);
    if (!mainWindowController || !mainWindowController->areas()) return;
    if (FootageFlow* footage = mainWindowController->areas()->main.flows.footage)
        footage->addMediaURLs(urls, std::nullopt);
}

void AppDelegate::runOpenStudioPanel() {
    FilePanel panel;
    panel.kind = FilePanel::Kind::open;
    panel.title = "Open Studio";
    panel.prompt = "Open";
    panel.directory = QString::fromStdString(StudioLocation::root().string());
    // A studio is a folder, so the panel chooses folders; only those named
    // as packages are studios.
    panel.files = false;
    panel.folders = true;
    FilePanel::run(panel, [this](const std::optional<QStringList>& paths) {
        const std::optional<std::filesystem::path> chosen = onePath(paths);
        if (chosen && !isPackage(StudioFiles::standardized(*chosen))) {
            hooks_.alert({"That folder isn't a studio.", "A studio is a folder whose name ends in .tarnixstudio.", {}});
            if (!studio) hooks_.terminate(0);
            return;
        }
        if (!chosen) {
            if (!studio) hooks_.terminate(0);
            return;
        }
        StudioFiles::remember(StudioFiles::standardized(*chosen));
        StudioFiles::relaunch();
    });
}

void AppDelegate::newStudio() {
    FilePanel panel;
    panel.kind = FilePanel::Kind::save;
    panel.title = "New Studio";
    panel.prompt = "Create";
    panel.proposedName = "Studio";
    panel.directory = QString::fromStdString(StudioLocation::root().string());
    FilePanel::run(panel, [this](const std::optional<QStringList>& paths) {
        const std::optional<std::filesystem::path> chosen = onePath(paths);
        if (!chosen) return;
        const std::filesystem::path where = StudioFiles::standardized(*chosen);
        std::filesystem::path package;
        try {
            package = StudioFiles::prepareNewStudio(StudioFiles::newStudioName(where), where.parent_path());
        } catch (...) {
            hooks_.alert({QString::fromStdString(userMessage(std::current_exception())), {}, {}});
            return;
        }
        StudioFiles::remember(package);
        StudioFiles::relaunch();
    });
}

void AppDelegate::moveStudio() {
    if (!studio || !link) return;
    FilePanel panel;
    panel.kind = FilePanel::Kind::open;
    panel.title = "Move Studio";
    panel.prompt = "Move Here";
    panel.files = false;
    panel.folders = true;
    FilePanel::run(panel, [this](const std::optional<QStringList>& paths) {
        const std::optional<std::filesystem::path> chosen = onePath(paths);
        if (!chosen) return;
        const std::filesystem::path folder = StudioFiles::standardized(*chosen);
        if (StudioFiles::onNetworkVolume(folder).value_or(false)) {
            hooks_.alert({QString::fromStdString(StudioLocation::Refusal::network().what()), {}, {"OK"}});
            return;
        }
        const std::filesystem::path database = studioDatabase.value_or(StudioLocation::defaultStudio());
        const std::string name = StudioFiles::studioNameOf(containingPackage(database).value_or(database));
        Alert confirm{QString::fromStdString("Move " + name + " to " + folder.filename().string() + "?"),
                      "Tarnix will quit and reopen.",
                      {"Move", "Cancel"}};
        if (hooks_.alert(confirm) != 0) return;
        StudioFiles::scheduleMove(folder);
        StudioFiles::relaunch();
    });
}

void AppDelegate::backUpStudio() {
    if (!studio || !link) return;
    FilePanel panel;
    panel.kind = FilePanel::Kind::open;
    panel.title = "Back Up Studio";
    panel.prompt = "Back Up";
    panel.files = false;
    panel.folders = true;
    FilePanel::run(panel, [this](const std::optional<QStringList>& paths) {
        const std::optional<std::filesystem::path> chosen = onePath(paths);
        if (!chosen || !link) return;
        const Date now = Date::now();
        link->call(
            context_, [folder = *chosen, now](Studio& open) { return tarnix::backUpStudio(open, folder, now); },
            [](const std::filesystem::path& copy) { FileManager::reveal(QString::fromStdString(copy.string())); },
            [this](const QString& sentence) {
                hooks_.alert({sentence, {}, {}});
            });
    });
}

void AppDelegate::bringForward(MainWindowController& controller) {
    QMainWindow& window = controller.window();
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

void AppDelegate::fitOut(MainWindowController& controller) {
    if (mainMenu) mainMenu->install(controller.window());
    TelemetryNotice* notice = controller.areas() ? controller.areas()->main.parts.telemetryNotice : nullptr;
    if (notice == nullptr) return;
    notice->onDone = [this](bool usage, bool crashes) { applyTelemetryChoice(usage, crashes); };
    notice->onShowWhatsSent = [this] { presentWhatsSent(); };
}

void AppDelegate::newWindow() {
    if (!studio || !link) return;
    QWidget* key = QApplication::activeWindow();
    auto* keyController = key ? dynamic_cast<MainWindowController*>(ResponderChain::windowResponder(*key)) : nullptr;
    const bool fromStory = keyController && keyController->areas() && keyController->areas()->area() == Area::story;
    auto made = std::make_unique<MainWindowController>(*link, fromStory ? Area::cull : Area::story);
    fitOut(*made);
    QMainWindow& window = made->window();
    if (key) window.move(key->frameGeometry().topLeft() + QPoint(28, 28));
    window.setWindowTitle("Tarnix");
    std::erase_if(extraWindows,
                  [](const std::unique_ptr<MainWindowController>& extra) { return !extra->window().isVisible(); });
    extraWindows.push_back(std::move(made));
    window.show();
}

void AppDelegate::showMainWindow() {
    if (mainWindowController) bringForward(*mainWindowController);
}

void AppDelegate::focusSearch() {
    if (!mainWindowController) return;
    bringForward(*mainWindowController);
    // Once the main window is the key window, its chain takes Find.
    // Never back to this delegate, which would only ask again.
    QTimer::singleShot(0, &context_, [this] {
        if (responders_.target("focusSearch") != this) ResponderChain::sendAction("focusSearch");
    });
}

void AppDelegate::showStudio() {
    if (!mainWindowController) return;
    bringForward(*mainWindowController);
    if (AreasViewController* areas = mainWindowController->areas()) {
        areas->setArea(Area::library);
        areas->library.showStudio();
    }
}

void AppDelegate::openHelp() {
    if (hooks_.openURL)
        hooks_.openURL(helpURL());
    else
        QDesktopServices::openUrl(helpURL());
}

void AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (!hasVisibleWindows) showMainWindow();
}

std::unique_ptr<QMenu> AppDelegate::applicationDockMenu() const {
    const std::optional<QString>& line = DockProgress::shared().line();
    if (!line) return nullptr;
    auto menu = std::make_unique<QMenu>();
    menu->addAction(*line)->setEnabled(false);
    return menu;
}

void AppDelegate::installTray() {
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
        mark.render(&picture, {}, {}, QWidget::DrawChildren);
        icon = QIcon(picture);
    }
    tray_ = std::make_unique<QSystemTrayIcon>(icon);
    tray_->setToolTip("Tarnix");
    QObject::connect(
        tray_.get(), &QSystemTrayIcon::activated, &context_, [this](QSystemTrayIcon::ActivationReason why) {
            if (why != QSystemTrayIcon::Trigger) return;
            bool visible = false;
            for (QWidget* window : QApplication::topLevelWidgets())
                visible = visible || (window->isVisible() && qobject_cast<QMainWindow*>(window) != nullptr);
            applicationShouldHandleReopen(visible);
        });
    auto* menu = new QMenu();
    tray_->setContextMenu(menu);
    QObject::connect(menu, &QMenu::aboutToShow, &context_, [this, menu] {
        menu->clear();
        if (const std::unique_ptr<QMenu> dock = applicationDockMenu())
            for (QAction* item : dock->actions()) menu->addAction(item->text())->setEnabled(false);
    });
    QObject::connect(tray_.get(), &QObject::destroyed, menu, &QObject::deleteLater);
    tray_->show();
}

bool AppDelegate::answersWindows(std::string_view selector) const {
    constexpr std::string_view selectors[] = {"openStudio",   "newStudio",  "moveStudio",
                                              "backUpStudio", "newWindow",  "showMainWindow",
                                              "focusSearch",  "showStudio", "openHelp"};
    return std::find(std::begin(selectors), std::end(selectors), selector) != std::end(selectors);
}

bool AppDelegate::validateWindows(std::string_view selector, QAction& item) {
    if (selector != "showMainWindow") return true;
    item.setCheckable(true);
    item.setChecked(mainWindowController && mainWindowController->window().isVisible());
    return mainWindowController != nullptr;
}

} // namespace tarnix
