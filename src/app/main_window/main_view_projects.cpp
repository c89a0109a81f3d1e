// The work area's side of the current project: choosing it at first load,
// switching it, following other windows, the one refresh every change of
// projects ends in, the search scope and the query row's chips, and the
// studio's changes as the fan-out tells them.

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <unordered_set>

#include "app/drawer/drawer_controller.h"
#include "app/keys/keymap_center.h"
#include "app/keys/menu_pieces.h"
#include "app/kit/chip.h"
#include "app/kit/hairline_split_view.h"
#include "app/kit/library_readings.h"
#include "app/kit/project_titles.h"
#include "app/kit/user_defaults.h"
#include "app/labels/labels_flow.h"
#include "app/library/elsewhere_row.h"
#include "app/main_window/drawer_host_link.h"
#include "app/main_window/main_view_controller.h"
#include "app/search/results_grid_controller.h"
#include "app/search/scope_controller.h"
#include "app/search/search_flow.h"
#include "app/settings/telemetry_views.h"
#include "app/viewer/viewer_controller.h"
#include "core/diagnostics/usage_sending.h"
#include "core/footage/drive_listing.h"
#include "core/footage/followed_folders.h"
#include "core/footage/search_scope.h"
#include "core/packages/package_commands.h"
#include "core/search/projects_in_scope.h"
#include "core/stacks/stack_commands.h"
#include "core/stacks/stack_item.h"
#include "core/studio/project_commands.h"

namespace tarnix {

namespace {

// Drives are read again only after this long.
constexpr auto driveCacheLife = std::chrono::seconds(5);
// A burst of index changes costs one refresh this long after the last.
constexpr int indexPause = 500;
// Where a long stack name is cut.
constexpr int targetChipTextWidth = 240;

double openedTime(const Project& project) { return project.openedAt.value_or(project.createdAt).secondsSince1970; }

// What the shot count covers: without a current project the project and
// picked focuses count everything.
SearchScope countedScope(SearchFocus focus, std::optional<ProjectID> current) {
    if (!current) return {SearchScope::Everything{}};
    return SearchScope::focused(focus, current);
}

QString chordSuffix(std::string_view action) {
    const std::optional<KeyChord> chord = boundChord(action, KeyContext::any);
    return chord ? " (" + chord->displayText() + ")" : QString();
}

void clearRow(QWidget& row) {
    for (QWidget* child : row.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
}

// What a refresh of the projects reads on the studio thread.
struct ProjectsRead {
    std::vector<Project> projects;
    std::optional<Project> current;
    std::unordered_map<ProjectID, ProjectSummary> summaries;
    ScopeController::Facts facts;
    // The drives read afresh, none when the cached ones served.
    std::optional<std::vector<Drive>> drivesRead;
    std::int64_t shots = 0;
};

// The facts the scope menu shows beside each project: shoot spans, drives,
// package updates, folders and packages.
void readScopeFacts(Studio& service, const std::optional<std::vector<Drive>>& cachedDrives, ProjectsRead& read) {
    ScopeController::Facts& facts = read.facts;
    facts.spans = emptyOnFailure([&] { return shootSpans(service); });
    std::vector<Drive> drives =
        cachedDrives ? *cachedDrives : emptyOnFailure([&] { return tarnix::drives(service, false); });
    if (!cachedDrives) read.drivesRead = drives;
    for (const Drive& drive : drives)
        for (ProjectID project : drive.projects) facts.drives[project].push_back(drive);
    for (PackageUpdate& update : emptyOnFailure([&] { return packageUpdates(service); }))
        facts.updates[update.project] = std::move(update);
    for (ProjectFolder& folder : emptyOnFailure([&] { return projectFolders(service, std::nullopt); }))
        facts.folders[folder.project].push_back(std::move(folder));
    for (PackageRecord& record : emptyOnFailure([&] { return packages(service); }))
        facts.packages[record.project] = std::move(record);
}

} // namespace

void MainViewController::setCurrentProject(std::optional<Project> project) {
    const std::optional<ProjectID> before = idOf(currentProject);
    currentProject = std::move(project);
    const std::optional<ProjectID> now = idOf(currentProject);
    if (before == now) return;
    studio.call(
        *this, [now](Studio& service) { tarnix::setCurrentProject(service, now); }, [] {},
        // The window keeps the project it shows; the next refresh shows what
        // the studio has.
        [](const QString&) {});
    studio.fanout().announceProject(now, this);
}

std::optional<Project> MainViewController::firstCurrent(const std::vector<Project>& read,
                                                        std::optional<ProjectID> stored) const {
    const auto withID = [&](std::optional<ProjectID> id) -> const Project* {
        if (!id) return nullptr;
        const auto found = std::find_if(read.begin(), read.end(), [&](const Project& p) { return p.id == *id; });
        return found == read.end() ? nullptr : &*found;
    };
    if (const Project* found = withID(stored)) return *found;
    const qint64 remembered = userDefaults()->value("currentProject", 0).toLongLong();
    if (const Project* found = withID(ProjectID{remembered})) return *found;
    // Only a strictly later time replaces the candidate, so of equal times
    // the one listed first wins.
    const Project* latest = nullptr;
    for (const Project& candidate : read)
        if (latest == nullptr || openedTime(candidate) > openedTime(*latest)) latest = &candidate;
    return latest != nullptr ? std::optional<Project>(*latest) : std::nullopt;
}

void MainViewController::loadProjects() {
    if (projectsLoaded) return;
    struct Read {
        std::vector<Project> projects;
        SearchFocus focus = SearchFocus::project;
        std::optional<ProjectID> current;
    };
    const std::uint64_t assigned = projectsAssigned_;
    studio.call(
        *this,
        [](Studio& service) {
            Read read;
            read.projects = emptyOnFailure([&] { return tarnix::projects(service); });
            try {
                read.focus = tarnix::searchFocus(service);
            } catch (const std::exception&) {
                read.focus = SearchFocus::project;
            }
            read.current = emptyOnFailure([&] { return tarnix::currentProject(service); });
            return read;
        },
        [this, assigned](Read read) {
            // Projects handed to the window meanwhile (an earlier load, a
            // project opened) are no older than these, and a project made
            // current with them stays. Without one, the first choice is
            // still this load's to make.
            const bool handedMeanwhile = assigned != projectsAssigned_;
            if (handedMeanwhile && currentProject) return;
            if (!handedMeanwhile) setProjects(std::move(read.projects));
            focusSetting = read.focus;
            setCurrentProject(firstCurrent(projects(), read.current));
            refreshProjects([this] { runSearch(true); });
        });
}

void MainViewController::refreshProjects(std::function<void()> then) {
    const std::uint64_t refresh = ++refreshes_;
    const std::optional<ProjectID> current = idOf(currentProject);
    const SearchFocus focusNow = focusSetting;
    std::optional<std::vector<Drive>> cachedDrives;
    if (driveCache_ && std::chrono::steady_clock::now() - driveCache_->second <= driveCacheLife)
        cachedDrives = driveCache_->first;
    auto counter = shotCounter;
    studio.call(
        *this,
        [current, focusNow, cachedDrives, counter](Studio& service) {
            ProjectsRead read;
            read.projects = emptyOnFailure([&] { return tarnix::projects(service); });
            if (current) {
                const auto found = std::find_if(read.projects.begin(), read.projects.end(),
                                                [&](const Project& p) { return p.id == *current; });
                if (found != read.projects.end()) read.current = *found;
            }
            read.summaries = emptyOnFailure([&] { return projectSummaries(service); });
            readScopeFacts(service, cachedDrives, read);
            const SearchScope scope = countedScope(focusNow, idOf(read.current));
            try {
                read.shots = counter ? counter(service, scope) : shotCount(service, scope);
            } catch (const std::exception&) {
                read.shots = 0;
            }
            return read;
        },
        [this, refresh, then = std::move(then)](ProjectsRead read) {
            if (read.drivesRead) driveCache_ = {std::move(*read.drivesRead), std::chrono::steady_clock::now()};
            // A later refresh has the newer word.
            if (refresh != refreshes_) return;
            setCurrentProject(read.current);
            // The drawer follows below, with one reload: two at once would
            // each give an empty project its first stack.
            if (drawer != nullptr) drawer->state.project = idOf(currentProject);
            setProjects(std::move(read.projects));
            if (scope) scope->update(projects(), std::move(read.summaries), std::move(read.facts), lastProgress);
            crumbButton->setText(currentProject ? QString::fromStdString(currentProject->name) : "No project");
            rebuildScopeChip();
            if (projects().empty()) {
                scopeLabel->setText("add media to start (⌘O)");
                shotCountLabel->clear();
            } else {
                scopeLabel->clear();
                shotCountLabel->setText(QLocale().toString(qlonglong(read.shots)) + " shots");
            }
            if (onTitle)
                onTitle(currentProject ? QString::fromStdString(currentProject->name) : QString(),
                        projects().empty() ? QString() : shotCountLabel->text());
            if (onProjectsChanged) onProjectsChanged();
            if (drawer != nullptr) {
                if (!currentProject) {
                    targetName.clear();
                    rebuildTargetChip();
                }
                drawer->reload(std::nullopt, [self = QPointer(this)] {
                    if (self) self->refreshStacked();
                });
            }
            if (then) then();
        });
}

void MainViewController::makeCurrent(const Project& project) {
    setCurrentProject(project);
    refreshProjects([this] { runSearch(true); });
}

void MainViewController::openProject(ProjectID project, std::function<void()> then) {
    if (currentProject && currentProject->id == project) {
        if (then) then();
        return;
    }
    const std::uint64_t opening = ++openings_;
    // Looked up in whichever list the window has by then.
    const auto open = [this, project, then] {
        const auto found =
            std::find_if(projects().begin(), projects().end(), [&](const Project& p) { return p.id == project; });
        if (found == projects().end()) return;
        setCurrentProject(*found);
        refreshProjects([this, then] {
            runSearch(true);
            if (then) then();
        });
    };
    studio.call(
        *this, [](Studio& service) { return tarnix::projects(service); },
        [this, opening, open](std::vector<Project> read) {
            if (opening != openings_) return;
            setProjects(std::move(read));
            open();
        },
        // The list the window has stays.
        [this, opening, open](const QString&) {
            if (opening == openings_) open();
        });
}

void MainViewController::runSearch(bool force) {
    if (search) search->runSearch(force);
}

void MainViewController::refreshStacked() {
    if (drawer == nullptr || grid == nullptr) return;
    std::vector<StackID> stacks;
    for (const Stack& stack : drawer->state.stacks) stacks.push_back(stack.id);
    studio.call(
        *grid,
        [stacks](Studio& service) {
            std::unordered_set<ShotID> shots;
            for (StackID stack : stacks)
                for (const Range& range : emptyOnFailure([&] { return ranges(service, stack); }))
                    shots.insert(range.shotID);
            return shots;
        },
        [this](std::unordered_set<ShotID> shots) { grid->setStacked(std::move(shots)); });
}

void MainViewController::widenScope() {
    applyFocus(focusSetting == SearchFocus::project ? SearchFocus::everything : SearchFocus::project);
}

void MainViewController::narrowScope() { applyFocus(SearchFocus::project); }

void MainViewController::applyFocus(SearchFocus focus) {
    focusSetting = focus;
    studio.call(
        *this, [focus](Studio& service) { setScope(service, focus); },
        [this] { refreshProjects([this] { runSearch(true); }); },
        // Not reported: the refresh shows what the studio has.
        [this](const QString&) { refreshProjects([this] { runSearch(true); }); });
}

void MainViewController::setProjectInSearch(ProjectID project, bool inSearch) {
    studio.call(
        *this,
        [project, inSearch](Studio& service) {
            try {
                tarnix::setProjectInSearch(service, project, inSearch);
            } catch (const std::exception&) {
                // Not reported: the projects read next show what was stored.
            }
            return emptyOnFailure([&] { return tarnix::projects(service); });
        },
        [this](std::vector<Project> read) {
            const bool anyPicked = std::any_of(read.begin(), read.end(), [](const Project& p) { return p.inSearch; });
            if (anyPicked && focusSetting != SearchFocus::picked) return applyFocus(SearchFocus::picked);
            if (!anyPicked && focusSetting == SearchFocus::picked) return applyFocus(SearchFocus::project);
            refreshProjects([this] { runSearch(true); });
        });
}

QString MainViewController::scopeChipToolTip() const {
    if (!currentProject) return {};
    return "Search " + QString::fromStdString(currentProject->name) + " only" + chordSuffix("scope.widen");
}

void MainViewController::rebuildScopeChip() {
    clearRow(*scopeChip);
    if (focusSetting == SearchFocus::project) return;
    QString title = "Everything";
    if (focusSetting == SearchFocus::picked) {
        std::unordered_set<ProjectID> counted;
        for (const Project& project : projects())
            if (project.inSearch) counted.insert(project.id);
        if (currentProject) counted.insert(currentProject->id);
        title =
            counted.size() == 1 ? QString("1 project") : QLocale().toString(qlonglong(counted.size())) + " projects";
    }
    auto* chip = new Chip(title, std::string("xmark"), true, Theme::accent(), false, Theme::emphasisFont(), scopeChip);
    chip->setObjectName("scopeChip");
    chip->setToolTip(scopeChipToolTip());
    chip->onTap = [self = QPointer(this)] {
        // Later: the chip goes with the rebuild the narrowing ends in.
        if (self) QTimer::singleShot(0, self, [self] { self->narrowScope(); });
    };
    scopeChip->layout()->addWidget(chip);
}

void MainViewController::rebuildTargetChip() {
    clearRow(*targetChip);
    if (targetName.isEmpty()) return;
    const QString shown = QFontMetrics(Theme::bodyFont()).elidedText(targetName, Qt::ElideRight, targetChipTextWidth);
    auto* chip =
        new Chip(shown, std::string("arrow.right"), false, Theme::accent(), false, Theme::bodyFont(), targetChip);
    chip->setObjectName("targetChip");
    chip->setAccessibleName(targetName);
    chip->setToolTip("Target stack. Click to open the stacks" + chordSuffix("drawer.toggle") + ".");
    chip->onTap = [self = QPointer(this)] {
        if (self) self->toggleDrawer();
    };
    targetChip->layout()->addWidget(chip);
}

void MainViewController::indexChanged() {
    // A stored reject is in the index now, which keeps the shot out of
    // every answer; only rejects still on their way stay held back.
    if (search) std::erase_if(search->pendingRejects, [](const auto& entry) { return entry.second != 0; });
    if (viewer != nullptr) {
        if (viewer->state.current)
            viewer->loadTags(viewer->state.current->clip.id);
        else if (viewer->state.shownItem)
            viewer->loadTags(viewer->state.shownItem->clip.id);
        else
            viewer->loadTags(std::nullopt);
    }
    if (inMainWindow()) indexRefresh_->start(indexPause);
}

bool MainViewController::inMainWindow() const { return qobject_cast<const QMainWindow*>(window()) != nullptr; }

void MainViewController::projectAnnounced(const std::optional<ProjectID>& project) {
    // A window never drops its own project because another has none.
    if (!project || (currentProject && currentProject->id == *project)) return;
    openProject(*project);
}

namespace {

// Runs `calm` once, as soon as no mouse button is held and the pointer is
// not over `area`: at once when that is so already, else at the first move,
// release or leave that makes it so. Gone with `area`.
class WhenPointerLeaves final : public QObject {
public:
    static void run(QWidget& area, std::function<void()> calm) {
        auto* watcher = new WhenPointerLeaves(area, std::move(calm));
        if (!watcher->ranIfCalm()) qApp->installEventFilter(watcher);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
        case QEvent::Leave:
        case QEvent::WindowDeactivate:
            ranIfCalm();
            break;
        default:
            break;
        }
        return false;
    }

private:
    WhenPointerLeaves(QWidget& area, std::function<void()> calm)
        : QObject(&area), area_(area), calm_(std::move(calm)) {}

    bool ranIfCalm() {
        if (!calm_ || QApplication::mouseButtons() != Qt::NoButton || area_.underMouse()) return false;
        const std::function<void()> calm = std::move(calm_);
        calm_ = nullptr;
        deleteLater();
        calm();
        return true;
    }

    QWidget& area_;
    std::function<void()> calm_;
};

} // namespace

void MainViewController::telemetryNoticeDue() {
    studio.call(
        *this, [](Studio& service) { return telemetry(service); },
        [this](const TelemetrySettings& settings) {
            if (settings.shown) return;
            telemetryNotice->usage->setChecked(settings.usage);
            telemetryNotice->crashes->setChecked(settings.crashes);
            // The notice pushes the results and the viewer down: it waits
            // while the person works there (a keep, a drag, a pointer on a
            // shot), so nothing moves under their hand.
            WhenPointerLeaves::run(*split, [self = QPointer(this)] {
                if (!self || !self->telemetryNotice->isHidden()) return;
                self->placeInColumn(ColumnRow::telemetryNotice, *self->telemetryNotice);
                self->telemetryNotice->show();
            });
        },
        // Asked again the next time the studio says it is due.
        [](const QString&) {});
}

void MainViewController::stacksChanged() {
    if (drawer == nullptr) return;
    drawer->reload(std::nullopt, [self = QPointer(this)] {
        if (!self) return;
        if (self->storyMode() && self->refreshCoverage) self->refreshCoverage();
        self->refreshStacked();
        ViewerController* shown = self->viewer;
        if (shown == nullptr || !shown->state.shownItem) return;
        const std::shared_ptr<const StackItem> item = shown->state.shownItem;
        for (const StackItem& fresh : self->drawer->state.items)
            if (fresh.range.id == item->range.id) {
                if (!(fresh.range.range == item->range.range))
                    shown->showStackItem(fresh.range, fresh.clip, fresh.shot);
                return;
            }
    });
}

void MainViewController::wireProjects() {
    indexRefresh_ = new QTimer(this);
    indexRefresh_->setSingleShot(true);
    // A coarse timer may fire early; the pause is a promise.
    indexRefresh_->setTimerType(Qt::PreciseTimer);
    QObject::connect(indexRefresh_, &QTimer::timeout, this, [this] {
        refreshProjects([this] {
            runSearch(true);
            if (labels) labels->reloadLabels();
            if (storyMode() && refreshCoverage) refreshCoverage();
        });
    });

    telemetryNotice = new TelemetryNotice(this);
    telemetryNotice->hide();

    elsewhereRow->onWiden = [self = QPointer(this)] {
        if (self) self->widenScope();
    };
    if (scope != nullptr) {
        scope->onToggle = [self = QPointer(this)](ProjectID project, bool on) {
            if (self) self->setProjectInSearch(project, on);
        };
        scope->onMakeCurrent = [self = QPointer(this)](ProjectID id) {
            if (!self) return;
            for (const Project& project : self->projects())
                if (project.id == id) return self->makeCurrent(project);
        };
    }
    if (drawer != nullptr)
        drawer->hooks.onSelectStack = [self = QPointer(this)](const std::optional<Stack>& stack) {
            if (!self) return;
            self->targetName = stack ? QString::fromStdString(stack->name) : QString();
            self->rebuildTargetChip();
        };
    crumbButton->setToolTip("Projects");
    QObject::connect(crumbButton, &QPushButton::clicked, this, [this] {
        if (onWantsLibrary) onWantsLibrary(LibraryDestination::projects());
    });
}

} // namespace tarnix
