/*
 * Connects the panel's web page to the editor: JSON messages come in through bridge(), which picks
 * an op by name, and timeline changes and ended drags go out as JavaScript window events. Listing
 * libraries and waiting for a document block, so they run on a detached thread and come back
 * through later(), which queues the rest on the GUI thread and drops it if the controller has
 * gone. That check rests on self_, a shared cell with the controller's address that queued work
 * holds weakly, while Once still answers the page for a dropped continuation. Events and drags
 * need the web view that loadView() stores, so they reach nothing before it has run.
 */
#include "panel/tarnix_final_cut_view_controller.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPalette>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <thread>

#include "domain/base/file_url.h"
#include "panel/insert.h"
#include "panel/panel_web_view.h"
#include "panel/timeline_observer.h"
#include "panel/weak_handler.h"

namespace tarnix {

namespace {

// False as well while no application object exists, so the callers can log it at any time.
bool onMainThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

// A reply that is given exactly once: whoever drops the last copy without
// answering (a continuation dropped because the panel went) answers that
// the panel is closing.
class Once {
public:
    // Copies share one State, so an answer through one copy silences the others. Sharing also
    // makes Once cheap to copy into the std::function that the ops take as their Reply.
    explicit Once(TarnixFinalCutViewController::Reply reply) : state_(std::make_shared<State>(std::move(reply))) {}
    void operator()(std::optional<nlohmann::json> result, std::optional<std::string> error) const {
        // The flag is set before the reply runs, so a second answer made from inside the reply is
        // ignored too.
        if (std::exchange(state_->answered, true)) return;
        state_->reply(std::move(result), std::move(error));
    }
    void fail(const std::string& error) const { (*this)(std::nullopt, error); }
    void succeed(nlohmann::json result) const { (*this)(std::move(result), std::nullopt); }

private:
    struct State {
        explicit State(TarnixFinalCutViewController::Reply reply) : reply(std::move(reply)) {}
        // Runs when the last copy goes. This is how the page hears back when later() discards its
        // work unrun.
        ~State() {
            if (!answered) reply(std::nullopt, "The panel is closing.");
        }
        TarnixFinalCutViewController::Reply reply;
        bool answered = false;
    };
    std::shared_ptr<State> state_;
};

// Leaves the key out when the time holds no number, so the page sees a missing key and not a false
// zero. A value of 48048 at timescale 24000 is stored as 2.002.
void setSeconds(nlohmann::json& into, const char* key, const MediaTime& time) {
    if (auto seconds = time.seconds()) into[key] = *seconds;
}

// The name shown for a library that gives none itself. A URL with the path
// "/Movies/Trip.v2.fcpbundle/" has an empty file name because of the slash, so the path is trimmed
// and its last part taken; cutting at the last dot leaves "Trip.v2". A path of slashes alone gives
// an empty text.
std::string lastComponentWithoutExtension(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url));
    QString name = parsed.fileName();
    if (name.isEmpty()) {
        // A folder URL ends in a slash; its name is the component before.
        QString path = parsed.path();
        while (path.endsWith('/')) path.chop(1);
        name = path.section('/', -1);
    }
    const qsizetype dot = name.lastIndexOf('.');
    // Above zero, not at zero: a name whose only dot comes first, such as ".films", is kept whole.
    if (dot > 0) name.truncate(dot);
    return name.toStdString();
}

} // namespace

const Logger& panelLog() {
    static const Logger logger("panel", "com.tarnix.Tarnix.FinalCut");
    return logger;
}

// The QPointer turns null when the widget is destroyed elsewhere, so users of webView() must test
// it each time.
struct TarnixFinalCutViewController::View {
    // Owned by whoever the editor places it in; freed here only when
    // nobody took it.
    QPointer<PanelWebView> webView;
};

TarnixFinalCutViewController::TarnixFinalCutViewController(WorkflowExtension::HostAccessor host,
                                                           std::filesystem::path resources)
    : host_(std::move(host)), resources_(std::move(resources)), view_(std::make_unique<View>()),
      self_(std::make_shared<TarnixFinalCutViewController*>(this)) {
    // The helper's path is worked out once, here, and copied into the function. It is read from
    // resources_ because the constructor's parameter has already been moved from. The tarnix::
    // prefix is needed since plain Insert names the function type inside this class.
    insert = [helper = tarnix::Insert::helperURL(resources_)](std::string document, bool connect,
                                                              std::function<std::optional<MediaTime>()> playhead,
                                                              std::function<void(std::optional<std::string>)> done) {
        tarnix::Insert::run(std::move(document), connect, std::move(playhead), std::move(done),
                            tarnix::Insert::helperOpener(helper));
    };
    panelLog().info(std::string("created, main thread: ") + (onMainThread() ? "1" : "0"));
}

TarnixFinalCutViewController::~TarnixFinalCutViewController() {
    // Goes first, so that every weak handle has expired before the view is torn down and nothing
    // set off by that can reach a half-destroyed controller.
    self_.reset();
    // A view with a parent belongs to that parent and may outlive the controller. Deleting it here
    // would take it out of the editor's window.
    if (view_->webView && view_->webView->parent() == nullptr) delete view_->webView.data();
}

QWidget* TarnixFinalCutViewController::view() {
    // Also true after the editor's window has destroyed an earlier widget; a fresh view is then
    // built.
    if (!view_->webView) loadView();
    return view_->webView.data();
}

PanelWebView* TarnixFinalCutViewController::webView() const { return view_->webView.data(); }

void TarnixFinalCutViewController::loadView() {
    panelLog().info(std::string("loadView, main thread: ") + (onMainThread() ? "1" : "0"));
    // Made without a parent on purpose: the destructor takes a missing parent to mean that nobody
    // took the widget.
    auto* webView = new PanelWebView();
    // The page's handler; the page holds it, and it holds this controller
    // only weakly.
    auto* channel = new QWebChannel(webView->page());
    // The channel and the script below must be in place before load(), since the script is
    // injected as the document is created.
    channel->registerObject("finalCut", new WeakHandler(self_, channel));
    webView->page()->setWebChannel(channel, QWebEngineScript::MainWorld);
    QWebEngineScript handler;
    handler.setName("finalCut");
    handler.setSourceCode(handlerScript());
    handler.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The same world as the channel and the page's own scripts. In an isolated world the page
    // could not see what the script defines.
    handler.setWorldId(QWebEngineScript::MainWorld);
    handler.setRunsOnSubFrames(false);
    webView->page()->scripts().insert(handler);
    // The page, loaded from a file, talks to the application's loopback
    // server itself.
    webView->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    webView->resize(320, 640);
    webView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The web page is white until it draws; the window's colour avoids a flash in a dark panel.
    webView->page()->setBackgroundColor(webView->palette().color(QPalette::Window));

    QPointer<PanelWebView> weakView(webView);
    // The view owns this function, so it holds the view only through a weak pointer.
    webView->ended = [weakView](const std::string& how, std::optional<std::string> why) {
        // Both keys are present in either case: "failed" with a text gives that text under "why",
        // an end without one gives null.
        nlohmann::json detail{{"how", how}, {"why", why ? nlohmann::json(*why) : nlohmann::json(nullptr)}};
        std::string text;
        try {
            // dump() throws on text that is not valid UTF-8. The page then still gets its event,
            // with an empty detail. The JSON goes into the script as it stands, as an object
            // literal.
            text = detail.dump();
        } catch (const nlohmann::json::exception&) {
            text = "{}";
        }
        if (weakView)
            weakView->page()->runJavaScript(QString::fromStdString(
                "window.dispatchEvent(new CustomEvent('finalcutdrag', { detail: " + text + " }))"));
    };
    // Stored before observeTimeline(), because sendEvent() finds the page through this pointer.
    view_->webView = webView;

    QObject::connect(webView, &QWebEngineView::loadFinished, webView, [weakView](bool ok) {
        if (!weakView) return;
        if (ok)
            panelLog().info("page loaded: " + weakView->url().toString(QUrl::FullyEncoded).toStdString());
        else
            panelLog().error("page failed: " + weakView->url().toString(QUrl::FullyEncoded).toStdString());
    });
    QObject::connect(webView->page(), &QWebEnginePage::renderProcessTerminated, webView,
                     [] { panelLog().error("web content process ended"); });

    const std::filesystem::path page = resources_ / "panel" / "index.html";
    std::error_code missing;
    // The overload with an error code answers false for a missing or unreadable path where the
    // other would throw.
    if (std::filesystem::is_regular_file(page, missing)) {
        panelLog().info("loading " + page.string());
        webView->load(QUrl::fromLocalFile(QString::fromStdString(page.string())));
    } else {
        panelLog().error("no panel in the extension's resources");
    }
    observeTimeline();
}

void TarnixFinalCutViewController::viewWillDisappear() { panelLog().info("viewWillDisappear"); }

// The call is queued even when made on the GUI thread, so work never runs inside the caller. If
// the controller has gone, work is destroyed unrun, together with the reply it captured.
void TarnixFinalCutViewController::later(std::weak_ptr<TarnixFinalCutViewController*> weak,
                                         std::function<void(TarnixFinalCutViewController&)> work) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return;
    QMetaObject::invokeMethod(
        application,
        [weak, work = std::move(work)] {
            // The lock keeps the cell alive, not the controller. It is enough because work runs on
            // the GUI thread, where the controller must also be destroyed.
            if (auto self = weak.lock()) work(**self);
        },
        Qt::QueuedConnection);
}

void TarnixFinalCutViewController::bridge(const nlohmann::json& message, Reply reply) {
    // Wrapped before the first check, so that every path below, and every op that gets a copy,
    // shares the single answer.
    const Once answer(std::move(reply));
    const nlohmann::json* op = nullptr;
    if (message.is_object()) {
        auto found = message.find("op");
        // Points into message, so op and the name taken from it are good only during this call.
        // The ops copy what their threads need.
        if (found != message.end() && found->is_string()) op = &*found;
    }
    // The op only: messages carry the studio's token.
    panelLog().info("bridge: " + (op != nullptr ? op->get<std::string>() : std::string("nothing")));
    if (op == nullptr) return answer.fail("The panel asked for nothing.");
    const std::string& name = op->get_ref<const std::string&>();
    if (name == "timeline") return timelineOp(answer);
    if (name == "open") return openOp(message, answer);
    if (name == "drag") return armDrag(message, answer);
    if (name == "pairing") return answer.succeed({{"found", pairingCandidates()}});
    if (name == "insert") return insertOp(message, answer);
    answer.fail("Final Cut's panel does not know \"" + name + "\".");
}

// Everything that touches the host is read here, on the GUI thread. The worker gets finished
// copies and calls only the static libraries(), which blocks; the result is merged into info back
// on the GUI thread.
void TarnixFinalCutViewController::timelineOp(Reply reply) {
    nlohmann::json info = timelineInfo();
    const std::string target = targetBundleIdentifier();
    std::thread([weak = std::weak_ptr(self_), reply = std::move(reply), info = std::move(info), target]() mutable {
        std::vector<std::string> paths = libraries(target);
        auto answer = std::make_shared<Reply>(std::move(reply));
        later(weak, [answer, info = std::move(info), paths = std::move(paths)](TarnixFinalCutViewController&) mutable {
            // Started as an array so that no open libraries gives [] and not null.
            nlohmann::json urls = nlohmann::json::array();
            for (const std::string& path : paths) urls.push_back(fileURL(path));
            info["libraries"] = std::move(urls);
            (*answer)(std::move(info), std::nullopt);
        });
    }).detach();
}

void TarnixFinalCutViewController::openOp(const nlohmann::json& message, Reply reply) {
    auto path = message.find("path");
    if (path == message.end() || !path->is_string() || path->get_ref<const std::string&>().empty())
        return reply(std::nullopt, "No file to open.");
    openInFinalCut(fileURL(path->get<std::string>()),
                   [this, reply = std::move(reply)](std::optional<std::string> failure) {
                       if (failure) return reply(std::nullopt, *failure);
                       // The import has succeeded by now, so a missing host, timeline, sequence or
                       // library only leaves this object empty. Under "library" stands the name
                       // here, while timelineInfo() puts the URL under that key.
                       nlohmann::json result = nlohmann::json::object();
                       if (auto host = host_ ? host_() : nullptr)
                           if (auto timeline = host->timeline())
                               if (auto sequence = timeline->activeSequence())
                                   if (auto library = libraryOf(*sequence)) result["library"] = library->second;
                       reply(std::move(result), std::nullopt);
                   });
}

// Answers as soon as the requests exist, without waiting for them; the mouse may move before they
// finish.
void TarnixFinalCutViewController::armDrag(const nlohmann::json& message, const Reply& reply) {
    PanelWebView* view = webView();
    if (view == nullptr) return reply(std::nullopt, "The panel is closing.");
    auto document = Fetch::post(message);
    if (!document) return reply(std::nullopt, "Nothing to drag.");
    std::shared_ptr<Fetch> picture;
    // The picture is optional. Without a text, or with an address that is not loopback, it stays
    // empty and the drag falls back to the name's label.
    if (auto found = message.find("picture"); found != message.end() && found->is_string())
        if (Fetch::isLoopback(found->get<std::string>())) picture = Fetch::picture(found->get<std::string>());
    std::string name = "Tarnix";
    if (auto found = message.find("name"); found != message.end() && found->is_string())
        name = found->get<std::string>();
    // Replaces a drag armed earlier, so only the page's latest one can start.
    view->armed = PanelWebView::Armed{std::move(name), std::move(document), std::move(picture)};
    reply(nlohmann::json{{"armed", true}}, std::nullopt);
}

// Goes through three stages: the request starts here, a worker waits for its bytes, and the GUI
// thread hands them to insert, whose done callback answers the page.
void TarnixFinalCutViewController::insertOp(const nlohmann::json& message, Reply reply) {
    auto document = Fetch::post(message);
    if (!document) return reply(std::nullopt, "Nothing to insert.");
    bool connect = false;
    // A "connect" that is missing or not a boolean counts as false.
    if (auto found = message.find("connect"); found != message.end() && found->is_boolean())
        connect = found->get<bool>();
    std::thread([weak = std::weak_ptr(self_), document, connect, reply = std::move(reply)]() mutable {
        std::optional<Fetch::Bytes> bytes = document->wait();
        auto answer = std::make_shared<Reply>(std::move(reply));
        later(weak, [answer, document, connect, bytes = std::move(bytes)](TarnixFinalCutViewController& self) mutable {
            // No bytes with an error text means the request failed, and the page gets that text.
            // No bytes and no text is reported as a timeout.
            if (!bytes) {
                std::string error = document->error().value_or("");
                return (*answer)(std::nullopt, error.empty() ? "Tarnix did not answer in time." : error);
            }
            // Calling an empty std::function would throw, so an unset insert is answered as a
            // failure.
            if (!self.insert) return (*answer)(std::nullopt, "Tarnix Insert did not open. Reinstall Tarnix.");
            std::weak_ptr<TarnixFinalCutViewController*> weak = self.self_;
            // Asked when insert wants it, not now, so it gives the playhead of that moment. The
            // controller may have gone by then, which reads as no playhead.
            auto playhead = [weak]() -> std::optional<MediaTime> {
                auto alive = weak.lock();
                return alive ? (*alive)->currentPlayhead() : std::nullopt;
            };
            self.insert(std::move(*bytes), connect, playhead, [answer](std::optional<std::string> failure) {
                if (failure) return (*answer)(std::nullopt, *failure);
                (*answer)(nlohmann::json{{"inserted", true}}, std::nullopt);
            });
        });
    }).detach();
}

// Nothing means no host or no timeline. A time that is returned can still be invalid or
// indefinite, so callers must check it before using its number.
std::optional<MediaTime> TarnixFinalCutViewController::currentPlayhead() const {
    auto host = host_ ? host_() : nullptr;
    auto timeline = host ? host->timeline() : nullptr;
    if (!timeline) return std::nullopt;
    return timeline->playheadTime();
}

std::string TarnixFinalCutViewController::targetBundleIdentifier() const {
    auto host = host_ ? host_() : nullptr;
    return host ? host->bundleIdentifier() : std::string(finalCut);
}

// Fills the object step by step and returns what it has at the first missing link: {} without a
// host, "host" and "version" without a timeline, and also a numeric "playhead" without a sequence.
nlohmann::json TarnixFinalCutViewController::timelineInfo() const {
    nlohmann::json info = nlohmann::json::object();
    auto host = host_ ? host_() : nullptr;
    if (!host) {
        panelLog().error("no host object");
        return info;
    }
    info["host"] = host->name();
    info["version"] = host->versionString();
    auto timeline = host->timeline();
    if (!timeline) {
        panelLog().info("host has no timeline");
        return info;
    }
    setSeconds(info, "playhead", timeline->playheadTime());
    auto sequence = timeline->activeSequence();
    if (!sequence) {
        panelLog().info("timeline has no active sequence");
        return info;
    }
    nlohmann::json about{{"name", sequence->name()}};
    setSeconds(about, "start", sequence->startTime());
    setSeconds(about, "duration", sequence->duration());
    setSeconds(about, "frame", sequence->frameDuration());
    info["sequence"] = std::move(about);
    // The two library keys come together or not at all.
    if (auto library = libraryOf(*sequence)) {
        info["library"] = library->first;
        info["libraryName"] = library->second;
    }
    return info;
}

// Climbs the containers from the sequence, for example through project and event, to the nearest
// library with a URL. A library without one is passed over and the climb goes on; running out of
// containers gives nothing.
std::optional<std::pair<std::string, std::string>> TarnixFinalCutViewController::libraryOf(
    const WorkflowExtension::Sequence& sequence) {
    for (auto object = sequence.container(); object; object = object->container()) {
        if (object->objectType() != WorkflowExtension::ObjectType::library) continue;
        // Kept in a local because address points into it.
        const WorkflowExtension::Value url = object->valueForKey("url");
        const auto* address = std::get_if<WorkflowExtension::URLValue>(&url);
        if (address == nullptr) continue;
        const WorkflowExtension::Value name = object->valueForKey("name");
        // The library's own name wins, even an empty one; the name from the URL is used only when
        // the read gives no text.
        if (const auto* text = std::get_if<std::string>(&name)) return std::pair{address->absoluteString, *text};
        return std::pair{address->absoluteString, lastComponentWithoutExtension(address->absoluteString)};
    }
    return std::nullopt;
}

void TarnixFinalCutViewController::observeTimeline() {
    auto host = host_ ? host_() : nullptr;
    auto timeline = host ? host->timeline() : nullptr;
    if (!timeline) {
        panelLog().info("no timeline to observe");
        return;
    }
    // One observer serves the controller for life, also when a view is built again. The editor may
    // keep it longer than the controller lives, so it holds only the weak handle.
    if (!observer_) {
        std::weak_ptr<TarnixFinalCutViewController*> weak = self_;
        observer_ = std::make_shared<TimelineObserver>([weak](const std::string& kind) {
            if (auto self = weak.lock()) (*self)->timelineChanged(kind);
        });
    }
    timeline->addTimelineObserver(observer_);
    panelLog().info("observing the timeline");
}

// The sequence's name goes to the log only. The page learns just the kind and has to ask for the
// rest with a "timeline" message.
void TarnixFinalCutViewController::timelineChanged(const std::string& kind) {
    std::string sequenceName = "no sequence";
    if (auto host = host_ ? host_() : nullptr)
        if (auto timeline = host->timeline())
            if (auto sequence = timeline->activeSequence()) sequenceName = sequence->name();
    panelLog().info("timeline changed (" + kind + "): " + sequenceName);
    // kind is placed between single quotes as it stands, so it must be a plain word without
    // quotes, backslashes or line breaks.
    sendEvent("window.dispatchEvent(new CustomEvent('finalcut', { detail: '" + kind + "' }))");
}

// Does nothing without a view. The script runs asynchronously and its result is dropped, so a
// caller cannot tell whether the page heard it.
void TarnixFinalCutViewController::sendEvent(const std::string& script) const {
    if (PanelWebView* view = webView()) view->page()->runJavaScript(QString::fromStdString(script));
}

} // namespace tarnix
