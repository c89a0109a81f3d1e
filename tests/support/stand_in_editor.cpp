#include "support/stand_in_editor.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "panel/final_cut_document_types.h"
#include "panel/platform/workflow_extension_plugin.h"

namespace tarnix::testing {

namespace WE = WorkflowExtension;

namespace {

class Node : public WE::Object {
public:
    Node(WE::ObjectType type, std::shared_ptr<const WE::Object> container, WE::Value url = {}, WE::Value name = {})
        : type_(type), container_(std::move(container)), url_(std::move(url)), name_(std::move(name)) {}
    WE::ObjectType objectType() const override { return type_; }
    std::shared_ptr<const WE::Object> container() const override { return container_; }
    WE::Value valueForKey(const std::string& key) const override {
        if (key == "url") return url_;
        if (key == "name") return name_;
        return {};
    }

private:
    WE::ObjectType type_;
    std::shared_ptr<const WE::Object> container_;
    WE::Value url_;
    WE::Value name_;
};

class StandInSequence : public WE::Sequence {
public:
    explicit StandInSequence(const StandInEditor::Project& project) : project_(project) {
        std::shared_ptr<const WE::Object> library;
        if (project.library) {
            WE::Value name;
            if (project.library->name) name = *project.library->name;
            library =
                std::make_shared<Node>(WE::ObjectType::library, nullptr, WE::URLValue{project.library->url}, name);
        }
        event_ = std::make_shared<Node>(WE::ObjectType::event, library, WE::Value{}, project.event);
    }
    WE::ObjectType objectType() const override { return WE::ObjectType::sequence; }
    std::shared_ptr<const WE::Object> container() const override { return event_; }
    WE::Value valueForKey(const std::string& key) const override {
        if (key == "name") return project_.name;
        return {};
    }
    std::string name() const override { return project_.name; }
    MediaTime startTime() const override { return project_.start; }
    MediaTime duration() const override { return project_.duration; }
    MediaTime frameDuration() const override { return project_.frame; }

private:
    StandInEditor::Project project_;
    std::shared_ptr<const WE::Object> event_;
};

std::string clock(MediaTime time, MediaTime frame) {
    auto seconds = time.seconds();
    auto perFrame = frame.seconds();
    if (!seconds) return "--:--:--:--";
    const long whole = static_cast<long>(std::floor(*seconds));
    const long frames = perFrame && *perFrame > 0 ? std::lround((*seconds - whole) / *perFrame) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60, frames);
    return text;
}

} // namespace

struct StandInEditor::State {
    StandInEditor* editor = nullptr;
    mutable std::mutex mutex;
    MediaTime playhead = MediaTime::make(3600 * 25 + 10 * 25, 25);
    std::vector<std::shared_ptr<WE::TimelineObserver>> observers;
    std::vector<std::vector<std::string>> opened;
    int librariesAsked = 0;
    std::vector<StandInEditor::Clip> clips;
    std::vector<std::string> pressed;
    std::vector<std::string> dropped;
    // While it serves, the editor's object on the bus holds this state and
    // the state holds the object: stopServing breaks the loop.
    std::optional<QDBusConnection> bus;
    QString busName;
    QString busPath;
    std::unique_ptr<QDBusVirtualObject> busObject;
};

namespace {

class StandInTimeline : public WE::Timeline {
public:
    explicit StandInTimeline(std::shared_ptr<StandInEditor::State> state) : state_(std::move(state)) {}
    MediaTime playheadTime() const override { return state_->editor->playhead(); }
    std::shared_ptr<const WE::Sequence> activeSequence() const override {
        if (!state_->editor->project) return nullptr;
        return std::make_shared<StandInSequence>(*state_->editor->project);
    }
    void addTimelineObserver(std::shared_ptr<WE::TimelineObserver> observer) override {
        std::lock_guard lock(state_->mutex);
        state_->observers.push_back(std::move(observer));
    }

private:
    std::shared_ptr<StandInEditor::State> state_;
};

class StandInHost : public WE::Host {
public:
    explicit StandInHost(std::shared_ptr<StandInEditor::State> state) : state_(std::move(state)) {}
    std::string name() const override { return "Final Cut Pro"; }
    std::string versionString() const override { return "11.1"; }
    std::string bundleIdentifier() const override { return state_->editor->bundleIdentifier; }
    std::shared_ptr<WE::Timeline> timeline() const override {
        if (!state_->editor->hasTimeline) return nullptr;
        return std::make_shared<StandInTimeline>(state_);
    }

private:
    std::shared_ptr<StandInEditor::State> state_;
};

// The editor's object on the bus: the desktop's Open and our Libraries.
class BusObject : public QDBusVirtualObject {
public:
    explicit BusObject(std::shared_ptr<StandInEditor::State> state) : state_(std::move(state)) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        StandInEditor& editor = *state_->editor;
        if (message.interface() == "org.freedesktop.Application" && message.member() == "Open") {
            std::vector<std::string> urls;
            if (!message.arguments().isEmpty())
                for (const QString& url : message.arguments().constFirst().toStringList())
                    urls.push_back(url.toStdString());
            {
                std::lock_guard lock(state_->mutex);
                state_->opened.push_back(urls);
            }
            const QDBusMessage reply =
                editor.openAnswer.error
                    ? message.createErrorReply(QString::fromStdString(editor.openAnswer.error->first),
                                               QString::fromStdString(editor.openAnswer.error->second))
                    : message.createReply();
            QDBusConnection sender = connection;
            if (editor.openAnswer.delay.count() == 0)
                sender.send(reply);
            else
                QTimer::singleShot(editor.openAnswer.delay, [sender, reply]() mutable { sender.send(reply); });
            return true;
        }
        if (message.member() == "Libraries") {
            QStringList paths;
            for (const std::string& path : editor.libraryPaths) paths << QString::fromStdString(path);
            {
                std::lock_guard lock(state_->mutex);
                ++state_->librariesAsked;
            }
            QDBusConnection(connection).send(message.createReply(QVariant(paths)));
            return true;
        }
        return false;
    }

private:
    std::shared_ptr<StandInEditor::State> state_;
};

// The document on the clipboard under the editor's types, if any.
std::optional<std::string> documentOn(const QMimeData* data) {
    if (data == nullptr) return std::nullopt;
    for (const std::string& type : finalCutDocumentTypes()) {
        const QString name = QString::fromStdString(type);
        if (data->hasFormat(name)) {
            const QByteArray bytes = data->data(name);
            if (!bytes.isEmpty()) return bytes.toStdString();
        }
    }
    return std::nullopt;
}

// The first clip of an FCPXML document: its name and length in seconds.
std::optional<StandInEditor::Clip> firstClip(const std::string& document) {
    static const QRegularExpression clipTag(R"re(<(?:asset-clip|ref-clip|clip)\b[^>]*>)re");
    static const QRegularExpression name(R"re(\bname="([^"]*)")re");
    static const QRegularExpression duration(R"re(\bduration="(\d+)(?:/(\d+))?s")re");
    const QString text = QString::fromStdString(document);
    const QRegularExpressionMatch tag = clipTag.match(text);
    if (!tag.hasMatch()) return std::nullopt;
    StandInEditor::Clip clip;
    const QRegularExpressionMatch named = name.match(tag.captured());
    clip.name = named.hasMatch() ? named.captured(1).toStdString() : "Clip";
    const QRegularExpressionMatch timed = duration.match(tag.captured());
    clip.seconds = 1;
    if (timed.hasMatch()) {
        const double over = timed.captured(2).isEmpty() ? 1 : timed.captured(2).toDouble();
        if (over > 0) clip.seconds = timed.captured(1).toDouble() / over;
    }
    return clip;
}

// The timeline, which takes the editor's documents dropped on it.
class TimelineView : public QLabel {
public:
    TimelineView(StandInEditor& editor, QWidget* parent) : QLabel(parent), editor_(editor) { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { offer(*event); }
    void dragMoveEvent(QDragMoveEvent* event) override { offer(*event); }
    void dropEvent(QDropEvent* event) override {
        // The document is asked for only now, as the real editor does.
        const std::optional<std::string> document = documentOn(event->mimeData());
        if (!document) return event->ignore();
        editor_.takeDroppedDocument(*document);
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }

private:
    void offer(QDropEvent& event) {
        bool ours = false;
        for (const std::string& type : finalCutDocumentTypes())
            ours = ours || event.mimeData()->hasFormat(QString::fromStdString(type));
        if (!ours || !(event.possibleActions() & Qt::CopyAction)) return event.ignore();
        event.setDropAction(Qt::CopyAction);
        event.accept();
    }

    StandInEditor& editor_;
};

} // namespace

StandInEditor::StandInEditor() : state_(std::make_shared<State>()) {
    state_->editor = this;
    setWindowTitle("Final Cut Pro");
    auto* central = new QWidget(this);
    auto* columns = new QHBoxLayout(central);
    browser_ = new QLabel(central);
    browser_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    browser_->setMinimumWidth(180);
    browser_->setStyleSheet("background:#232326;color:#ddd;padding:10px;");
    auto* right = new QVBoxLayout();
    viewer_ = new QLabel(central);
    viewer_->setAlignment(Qt::AlignCenter);
    viewer_->setMinimumSize(420, 240);
    viewer_->setStyleSheet("background:#000;color:#888;");
    timeline_ = new TimelineView(*this, central);
    timeline_->setMinimumHeight(160);
    timeline_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    timeline_->setStyleSheet("background:#1b1b1d;color:#ddd;padding:10px;");
    right->addWidget(viewer_, 3);
    right->addWidget(timeline_, 2);
    columns->addWidget(browser_);
    columns->addLayout(right, 1);
    setCentralWidget(central);
    setStyleSheet("QMainWindow{background:#2a2a2d;}");
    buildMenus();
    refresh();
}

void StandInEditor::buildMenus() {
    menuBar()->clear();
    QMenu* view = menuBar()->addMenu("View");
    view->addAction("Timeline", QKeySequence("Ctrl+2"), this, [this] {
        std::lock_guard lock(state_->mutex);
        state_->pressed.push_back("Ctrl+2");
    });
    QMenu* edit = menuBar()->addMenu("Edit");
    edit->addAction("Paste", QKeySequence("Ctrl+V"), this, [this] { paste("Ctrl+V", false); });
    edit->addAction("Paste as Connected Clip", QKeySequence("Alt+V"), this, [this] { paste("Alt+V", true); });
    edit->addAction("Paste Effects", QKeySequence("Ctrl+Alt+V"), this, [this] {
        std::lock_guard lock(state_->mutex);
        state_->pressed.push_back("Ctrl+Alt+V");
    });
}

void StandInEditor::keepMenuItems(const std::vector<std::string>& chords) {
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        for (QAction* action : menu->actions()) {
            const std::string chord = action->shortcut().toString().toStdString();
            if (std::find(chords.begin(), chords.end(), chord) == chords.end()) menu->removeAction(action);
        }
}

void StandInEditor::fillMenus(int menus, int items) {
    menuBar()->clear();
    for (int m = 0; m < menus; ++m) {
        QMenu* menu = menuBar()->addMenu(QString("Menu %1").arg(m + 1));
        for (int i = 0; i < items; ++i) {
            const bool first = m == 0 && i == 0;
            const bool last = m == menus - 1 && i == items - 1;
            if (first) {
                menu->addAction("Timeline", QKeySequence("Ctrl+2"), this, [this] {
                    std::lock_guard lock(state_->mutex);
                    state_->pressed.push_back("Ctrl+2");
                });
            } else if (last) {
                menu->addAction("Paste", QKeySequence("Ctrl+V"), this, [this] { paste("Ctrl+V", false); });
            } else {
                // Key equivalents that share nothing with the three pressed.
                QAction* item = menu->addAction(QString("Item %1.%2").arg(m + 1).arg(i + 1));
                if (i % 3 == 0) item->setShortcut(QKeySequence(QString("Ctrl+Shift+F%1").arg(i % 12 + 1)));
            }
        }
    }
}

void StandInEditor::paste(const char* chord, bool connected) {
    {
        std::lock_guard lock(state_->mutex);
        state_->pressed.push_back(chord);
    }
    if (auto document = documentOn(QGuiApplication::clipboard()->mimeData())) takeDocument(*document, connected);
}

bool StandInEditor::takeDocument(const std::string& document, bool connected) {
    if (!project) return false;
    std::optional<Clip> clip = firstClip(document);
    if (!clip) return false;
    clip->connected = connected;
    MediaTime at = playhead();
    {
        std::lock_guard lock(state_->mutex);
        state_->clips.push_back(*clip);
        const std::int64_t frames = std::llround(clip->seconds * at.timescale);
        state_->playhead = MediaTime::make(at.value + frames, at.timescale);
    }
    refresh();
    notifyPlayhead();
    return true;
}

void StandInEditor::takeDroppedDocument(const std::string& document) {
    {
        std::lock_guard lock(state_->mutex);
        state_->dropped.push_back(document);
    }
    takeDocument(document, false);
}

std::vector<StandInEditor::Clip> StandInEditor::clips() const {
    std::lock_guard lock(state_->mutex);
    return state_->clips;
}

std::vector<std::string> StandInEditor::pressed() const {
    std::lock_guard lock(state_->mutex);
    return state_->pressed;
}

QWidget* StandInEditor::timelineView() const { return timeline_; }

std::vector<std::string> StandInEditor::dropped() const {
    std::lock_guard lock(state_->mutex);
    return state_->dropped;
}

StandInEditor::~StandInEditor() {
    stopServing();
    panel_.reset();
}

void StandInEditor::setPlayhead(MediaTime time) {
    {
        std::lock_guard lock(state_->mutex);
        state_->playhead = time;
    }
    QMetaObject::invokeMethod(
        this, [this] { refresh(); }, Qt::QueuedConnection);
}

MediaTime StandInEditor::playhead() const {
    std::lock_guard lock(state_->mutex);
    return state_->playhead;
}

WorkflowExtension::HostAccessor StandInEditor::hostAccessor() {
    std::weak_ptr<State> weak = state_;
    return [weak]() -> std::shared_ptr<WE::Host> {
        auto state = weak.lock();
        if (!state || state->editor->hostMissing) return nullptr;
        return std::make_shared<StandInHost>(state);
    };
}

namespace {

template <typename Notice>
void notifyAll(StandInEditor::State& state, Notice notice) {
    std::vector<std::shared_ptr<WE::TimelineObserver>> observers;
    {
        std::lock_guard lock(state.mutex);
        observers = state.observers;
    }
    for (const auto& observer : observers) notice(*observer);
}

} // namespace

void StandInEditor::notifyPlayhead() {
    notifyAll(*state_, [](WE::TimelineObserver& observer) { observer.playheadTimeChanged(); });
}

void StandInEditor::notifySequence() {
    notifyAll(*state_, [](WE::TimelineObserver& observer) { observer.activeSequenceChanged(); });
}

void StandInEditor::notifyRange() {
    notifyAll(*state_, [](WE::TimelineObserver& observer) { observer.sequenceTimeRangeChanged(); });
}

std::size_t StandInEditor::observers() const {
    std::lock_guard lock(state_->mutex);
    return state_->observers.size();
}

bool StandInEditor::serve() {
    static std::atomic<int> connections{0};
    stopServing();
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, "stand-in-editor-" + QString::number(++connections));
    if (!bus.isConnected()) return false;
    QString path = "/" + QString::fromStdString(bundleIdentifier);
    path.replace('.', '/');
    auto object = std::make_unique<BusObject>(state_);
    if (!bus.registerVirtualObject(path, object.get(), QDBusConnection::SubPath)) {
        QDBusConnection::disconnectFromBus(bus.name());
        return false;
    }
    state_->bus = bus;
    state_->busPath = path;
    state_->busObject = std::move(object);
    if (!bus.registerService(QString::fromStdString(bundleIdentifier))) {
        stopServing();
        return false;
    }
    state_->busName = QString::fromStdString(bundleIdentifier);
    return true;
}

void StandInEditor::stopServing() {
    if (!state_->bus) return;
    if (!state_->busName.isEmpty()) state_->bus->unregisterService(state_->busName);
    state_->bus->unregisterObject(state_->busPath, QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus(state_->bus->name());
    state_->bus.reset();
    state_->busName.clear();
    state_->busObject.reset();
}

std::vector<std::vector<std::string>> StandInEditor::opened() const {
    std::lock_guard lock(state_->mutex);
    return state_->opened;
}

int StandInEditor::librariesAsked() const {
    std::lock_guard lock(state_->mutex);
    return state_->librariesAsked;
}

bool StandInEditor::showPanel(const std::filesystem::path& plugin) {
    QPluginLoader loader(QString::fromStdString(plugin.string()));
    const QString principal = loader.metaData().value("MetaData").toObject().value("principalClass").toString();
    if (principal.isEmpty()) {
        failure = "no principal class: " + loader.errorString().toStdString();
        return false;
    }
    auto* extension = qobject_cast<WE::Plugin*>(loader.instance());
    if (extension == nullptr) {
        failure = "not an extension: " + loader.errorString().toStdString();
        return false;
    }
    panel_ = extension->make(principal.toStdString(), hostAccessor());
    if (!panel_) {
        failure = "no class " + principal.toStdString();
        return false;
    }
    dock_ = new QDockWidget("Tarnix", this);
    dock_->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock_->setWidget(panel_->view());
    addDockWidget(Qt::RightDockWidgetArea, dock_);
    return true;
}

QWidget* StandInEditor::panelView() const { return dock_ != nullptr ? dock_->widget() : nullptr; }

void StandInEditor::releasePanel() { panel_.reset(); }

void StandInEditor::refresh() {
    std::string browser = "<b>Libraries</b><br><br>";
    std::string timeline;
    if (project) {
        std::string library = "Library";
        if (project->library) {
            QString path = QUrl(QString::fromStdString(project->library->url)).path();
            while (path.endsWith('/')) path.chop(1);
            library = project->library->name.value_or(path.section('/', -1).section('.', 0, 0).toStdString());
        }
        browser += "&#9662; " + library + "<br>&nbsp;&nbsp;&nbsp;&#9662; " + project->event +
                   "<br>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&#9656; " + project->name;
        timeline = "<b>" + project->name + "</b> &nbsp; " + clock(playhead(), project->frame);
        std::string primary;
        std::string connected;
        for (const Clip& clip : clips()) {
            const int width = std::clamp(static_cast<int>(clip.seconds * 40), 60, 400);
            std::string cell = "<td width=\"" + std::to_string(width) + "\" bgcolor=\"" +
                               (clip.connected ? "#7a5bb5" : "#3d6fb0") + "\">&nbsp;" +
                               QString::fromStdString(clip.name).toHtmlEscaped().toStdString() + "&nbsp;</td>";
            (clip.connected ? connected : primary) += cell;
        }
        if (!connected.empty())
            timeline += "<br><br><table cellspacing=\"2\" cellpadding=\"6\"><tr>" + connected + "</tr></table>";
        if (!primary.empty())
            timeline += "<br><table cellspacing=\"2\" cellpadding=\"6\"><tr>" + primary + "</tr></table>";
    } else {
        timeline = "No project open";
    }
    browser_->setText(QString::fromStdString(browser));
    timeline_->setText(QString::fromStdString(timeline));
    viewer_->setText(project ? QString::fromStdString(clock(playhead(), project->frame)) : QString());
}

} // namespace tarnix::testing
