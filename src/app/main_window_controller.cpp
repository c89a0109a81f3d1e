#include "app/main_window_controller.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <algorithm>

#include "app/kit/theme.h"
#include "app/kit/user_defaults.h"

namespace tarnix {

namespace {

// Where the window's last size is kept between launches.
constexpr char frameKey[] = "MainWindow/size";

// Keeps the size the user left the window at when it closes. A screen
// smaller than the size asked for bounds the window as it opens, and a full
// screen or maximized window has the screen's size: neither is the user's,
// so a window closed at either keeps the size it was asked to open at, for
// the next launch on a larger screen.
class FrameAutosave final : public QObject {
public:
    FrameAutosave(QMainWindow& window, QSize wanted)
        : QObject(&window), window_(window), wanted_(wanted), opened_(window.size()) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_ || event->type() != QEvent::Close) return false;
        const QSize left = window_.normalGeometry().isValid() ? window_.normalGeometry().size() : window_.size();
        userDefaults()->setValue(frameKey, left == opened_ ? wanted_ : left);
        return false;
    }

private:
    QMainWindow& window_;
    QSize wanted_;
    QSize opened_;
};

} // namespace

QRect openingFrame(QSize wanted, QSize minimum, const QRect& available) {
    const QSize size = wanted.boundedTo(available.size()).expandedTo(minimum);
    QRect frame = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available);
    // On a screen smaller still than the minimum, the menu bar and the
    // toolbar at the top left stay on it.
    frame.moveTopLeft({std::max(frame.left(), available.left()), std::max(frame.top(), available.top())});
    return frame;
}

MainWindowController::MainWindowController(StudioLink& studio, std::optional<Area> area)
    : studio(studio), window_(std::make_unique<QMainWindow>()) {
    QMainWindow& window = *window_;
    window.setWindowTitle("Tarnix");
    window.setMinimumSize(960, 600);
    const QSize saved = userDefaults()->value(frameKey).toSize();
    const QSize wanted = saved.isValid() ? saved.expandedTo(window.minimumSize()) : QSize(1440, 860);
    window.resize(wanted);
    // Dark whatever the desktop's own appearance.
    window.setPalette(Theme::darkPalette());
    window.setAutoFillBackground(true);
    // Centred after the saved size is taken, so it always opens centred, and
    // within a screen smaller than that size.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(openingFrame(wanted, window.minimumSize(), screen->availableGeometry()));
    new FrameAutosave(window, wanted);

    auto* content = new AreasViewController(studio, &window);
    areasToolbar_ = std::make_unique<AreasToolbar>(*content);
    window.addToolBar(Qt::TopToolBarArea, areasToolbar_->toolbar);
    window.setCentralWidget(content);
    areas_ = content;

    content->main.setOnTitle([this, alive = QPointer(content)](const QString& title, const QString& subtitle) {
        if (!alive) return;
        projectTitle_ = {title, subtitle};
        updateTitle();
    });
    content->onAreaChanged = [this, alive = QPointer(content)](Area shown) {
        if (!alive) return;
        areasToolbar_->areaChanged(shown);
        updateTitle();
    };
    if (area) content->setArea(*area);
    ResponderChain::setWindowResponder(window, *this);
}

MainWindowController::~MainWindowController() = default;

void MainWindowController::updateTitle() {
    if (areas_ && areas_->area() == Area::library) {
        window_->setWindowTitle("Library");
        return;
    }
    const auto& [title, subtitle] = projectTitle_;
    // A title bar here has one line, which carries both. The desktop's window
    // list names a window by its title alone, so a studio without a project
    // keeps the application's name rather than a nameless window.
    if (title.isEmpty() && subtitle.isEmpty()) {
        window_->setWindowTitle("Tarnix");
        return;
    }
    window_->setWindowTitle(subtitle.isEmpty() ? title : title + " — " + subtitle);
}

std::optional<Project> MainWindowController::shownProject() const {
    if (!areas_) return std::nullopt;
    // In the library the menus act on the row the user chose, which need not
    // be the project the work area has open.
    if (areas_->area() == Area::library) {
        const ProjectListController& list = areas_->library.list;
        if (const std::optional<ProjectID> selected = list.selectedProject())
            for (const ProjectListController::Row& row : list.all)
                if (row.project.id == *selected) return row.project;
    }
    return areas_->main.currentProject();
}

Responder* MainWindowController::content(std::string_view selector) const {
    if (!areas_) return nullptr;
    if (areas_->answers(selector)) return areas_.data();
    if (areas_->main.answers(selector)) return &areas_->main;
    return nullptr;
}

bool MainWindowController::answers(std::string_view selector) const {
    return selector == "toggleToolbarShown" || content(selector) != nullptr;
}

bool MainWindowController::validate(std::string_view selector, QAction& item) {
    if (Responder* answering = content(selector)) return answering->validate(selector, item);
    item.setText(areasToolbar_->toolbar && areasToolbar_->toolbar->isVisible() ? "Hide Toolbar" : "Show Toolbar");
    return areasToolbar_->toolbar != nullptr;
}

void MainWindowController::perform(std::string_view selector, QAction& item) {
    if (Responder* answering = content(selector)) return answering->perform(selector, item);
    if (QToolBar* toolbar = areasToolbar_->toolbar) toolbar->setVisible(!toolbar->isVisible());
}

} // namespace tarnix
