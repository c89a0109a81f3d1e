/*
 * Keeps the window's project list and current project in step with the studio. The ways to switch
 * (load, makeCurrent, open) set the current project and then call refresh, which gathers
 * everything in one studio call and applies it to the title row, scope menu, chips and drawer in
 * one go. Answers arrive later than they were asked for, so counters taken at the start tell an
 * answer whether something newer has replaced it. A change of the current id goes out to the
 * studio and the other windows from setCurrent alone.
 */
#include "app/main_window/main_view_projects.h"

#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <unordered_set>

#include "app/drawer/drawer_controller.h"
#include "app/keys/bound_chord.h"
#include "app/keys/keymap_center.h"
#include "app/kit/chip.h"
#include "app/kit/hairline_split_view.h"
#include "app/kit/library_readings.h"
#include "app/kit/project_titles.h"
#include "app/kit/user_defaults.h"
#include "app/library/elsewhere_row.h"
#include "app/main_window/key_view.h"
#include "app/main_window/main_view_scope.h"
#include "app/main_window/project_choice.h"
#include "app/main_window/work_surface.h"
#include "app/search/results_grid_controller.h"
#include "app/search/scope_controller.h"
#include "app/search/search_flow.h"
#include "app/settings/telemetry_views.h"
#include "app/viewer/viewer_controller.h"
#include "core/diagnostics/usage_sending.h"
#include "core/footage/drive_listing.h"
#include "core/footage/followed_folders.h"
#include "core/footage/search_scope.h"
#include "core/indexing/indexing_report.h"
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

// What the shot count covers: without a current project the project and
// picked focuses count everything.
SearchScope countedScope(SearchFocus focus, std::optional<ProjectID> current) {
    if (!current) return {SearchScope::Everything{}};
    return SearchScope::focused(focus, current);
}

// What a refresh of the projects reads on the studio thread.
struct ProjectsRead {
    std::vector<Project> projects;
    // A copy of the matching entry in `projects`, empty when the wanted id is not in that list.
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
        cachedDrives ? *cachedDrives : emptyOnFailure([&] { return tarnix::drives(service, true); });
    // Filled only by a fresh reading, so a refresh served from the cache does not renew the
    // cache's time. Otherwise refreshes a few seconds apart would keep old drives alive for good.
    if (!cachedDrives) read.drivesRead = drives;
    // A drive that holds projects 1 and 2 is copied into both lists; a project on no drive gets no
    // entry.
    for (const Drive& drive : drives)
        for (ProjectID project : drive.projects) facts.drives[project].push_back(drive);
    // Updates and packages keep one record per project, a later one replacing an earlier, while
    // folders collect in a list. std::move is only a cast here, so the key is still read from the
    // intact record.
    for (PackageUpdate& update : emptyOnFailure([&] { return packageUpdates(service); }))
        facts.updates[update.project] = std::move(update);
    for (ProjectFolder& folder : emptyOnFailure([&] { return projectFolders(service, std::nullopt); }))
        facts.folders[folder.project].push_back(std::move(folder));
    for (PackageRecord& record : emptyOnFailure([&] { return packages(service); }))
        facts.packages[record.project] = std::move(record);
}

} // namespace

MainViewProjects::MainViewProjects(StudioLink& studio, Pieces pieces, MainViewScope& scope,
                                   const std::optional<IndexProgress>& lastProgress, WorkSurface& surface,
                                   std::function<void()> afterIndexRefresh)
    : studio_(studio), pieces_(pieces), scope_(scope), lastProgress_(lastProgress), surface_(surface),
      afterIndexRefresh_(std::move(afterIndexRefresh)) {
    // The view is the timer's parent and the connection's context, so the timer goes with the view
    // and does not fire after it.
    indexRefresh_ = new QTimer(&surface_.view());
    indexRefresh_->setSingleShot(true);
    // A coarse timer may fire early; the pause is a promise.
    indexRefresh_->setTimerType(Qt::PreciseTimer);
    QObject::connect(indexRefresh_, &QTimer::timeout, &surface_.view(), [this] { refresh(afterIndexRefresh_); });
}

void MainViewProjects::set(std::vector<Project> projects) {
    list_ = std::move(projects);
    // Lets a load still waiting for its answer notice that the list was assigned meanwhile.
    ++assigned_;
    const bool first = !loaded;
    loaded = true;
    drawerFollows();
    // Told last, when the list, `loaded` and the drawer are already up to date for whoever
    // listens.
    if (first) didLoad();
}

void MainViewProjects::drawerFollows() {
    if (pieces_.drawer == nullptr) return;
    if (!pieces_.drawer->state.setProject(idOf(current))) return;
    pieces_.drawer->reload();
}

void MainViewProjects::setCurrent(std::optional<Project> project) {
    const std::optional<ProjectID> before = idOf(current);
    // Replaced before the ids are compared, so a renamed project with the same id still brings its
    // new name into the window. Only the steps after the comparison are kept for a real switch,
    // which includes going from a project to none.
    current = std::move(project);
    const std::optional<ProjectID> now = idOf(current);
    if (before == now) return;
    if (onSwitched) onSwitched();
    studio_.call(
        surface_.view(), [now](Studio& service) { tarnix::setCurrentProject(service, now); }, [] {},
        // The window keeps the project it shows; the next refresh shows what
        // the studio has.
        [](const QString&) {});
    studio_.fanout().announceProject(now, &surface_.view());
}

std::optional<Project> MainViewProjects::firstCurrent(const std::vector<Project>& read,
                                                      std::optional<ProjectID> stored) const {
    // Nothing remembered reads as 0, which no project has.
    const qint64 remembered = userDefaults()->value("currentProject", 0).toLongLong();
    return ProjectChoice::first(read, stored, ProjectID{remembered});
}

void MainViewProjects::load() {
    if (loaded) return;
    struct Read {
        std::vector<Project> projects;
        SearchFocus focus = SearchFocus::project;
        std::optional<ProjectID> current;
    };
    // `loaded` turns true only when an answer is applied, so two early calls can both reach the
    // studio. The first answer raises the count from 0 to 1; the second still holds 0, sees the
    // difference and stops if a project is current by then.
    const std::uint64_t assigned = assigned_;
    studio_.call(
        surface_.view(),
        [](Studio& service) {
            Read read;
            read.projects = emptyOnFailure([&] { return tarnix::projects(service); });
            // Wrapped in an optional so that a missing answer can be told from a stored focus and
            // falls back to the project focus.
            const auto focus = emptyOnFailure([&] { return std::optional(tarnix::searchFocus(service)); });
            read.focus = focus.value_or(SearchFocus::project);
            read.current = emptyOnFailure([&] { return tarnix::currentProject(service); });
            return read;
        },
        [this, assigned](Read read) {
            // Projects handed to the window meanwhile (an earlier load, a
            // project opened) are no older than these, and a project made
            // current with them stays. Without one, the first choice is
            // still this load's to make.
            const bool handedMeanwhile = assigned != assigned_;
            if (handedMeanwhile && current) return;
            if (!handedMeanwhile) set(std::move(read.projects));
            // Set before the refresh below, which copies the focus when it starts.
            scope_.focus = read.focus;
            // Chosen from all(), not from read.projects: that list has either been moved into the
            // window or been passed over for a newer one.
            setCurrent(firstCurrent(all(), read.current));
            refresh([this] { surface_.runSearch(true); });
        });
}

void MainViewProjects::refresh(std::function<void()> then) {
    const std::uint64_t mine = ++refreshes_;
    // The id, the focus, the drives and the counter are copied here, so the work in the studio
    // call touches no member of the window.
    const std::optional<ProjectID> currentID = idOf(current);
    const SearchFocus focusNow = scope_.focus;
    std::optional<std::vector<Drive>> cachedDrives;
    if (driveCache_ && std::chrono::steady_clock::now() - driveCache_->second <= driveCacheLife)
        cachedDrives = driveCache_->first;
    auto counter = scope_.shotCounter;
    studio_.call(
        surface_.view(),
        [currentID, focusNow, cachedDrives, counter](Studio& service) {
            ProjectsRead read;
            read.projects = emptyOnFailure([&] { return tarnix::projects(service); });
            const std::optional<ProjectID> wanted =
                currentID ? currentID : emptyOnFailure([&] { return tarnix::currentProject(service); });
            // The window's own project goes before the studio's. If the window works in 7 and the
            // list no longer has 7, `current` stays empty and the window ends up without a
            // project.
            if (wanted) {
                const auto found = std::find_if(read.projects.begin(), read.projects.end(),
                                                [&](const Project& p) { return p.id == *wanted; });
                if (found != read.projects.end()) read.current = *found;
            }
            read.summaries = emptyOnFailure([&] { return projectSummaries(service); });
            readScopeFacts(service, cachedDrives, read);
            // Uses the project just found, not the id asked for, so the count belongs to the
            // project that the title will name.
            const SearchScope scope = countedScope(focusNow, idOf(read.current));
            read.shots =
                emptyOnFailure([&] { return counter ? counter(service, scope) : shotCountInScope(service, scope); });
            return read;
        },
        [this, mine, then = std::move(then)](ProjectsRead read) {
            // Kept even when this refresh turns out to be replaced, since the drives are just as
            // fresh. The facts hold their own copies, so moving the list out takes nothing from
            // the menu.
            if (read.drivesRead) driveCache_ = {std::move(*read.drivesRead), std::chrono::steady_clock::now()};
            // A later refresh has the newer word.
            if (mine != refreshes_) return;
            // This project follows from the id taken when the refresh began. The switches in load,
            // makeCurrent and open each start a new refresh at once, so an older answer stops at
            // the check above and cannot bring the previous project back. Code that calls
            // setCurrent on its own has to keep to this.
            setCurrent(read.current);
            // The drawer follows below, with one reload where setting the
            // projects would start a second.
            if (pieces_.drawer != nullptr) pieces_.drawer->state.setProject(idOf(current));
            set(std::move(read.projects));
            if (pieces_.scopeMenu)
                pieces_.scopeMenu->update(all(), std::move(read.summaries), std::move(read.facts), lastProgress_);
            pieces_.crumbButton->setText(current ? QString::fromStdString(current->name) : "No project");
            scope_.rebuildScopeChip(all(), current);
            if (all().empty()) {
                const std::optional<KeyChord> add = boundChord("media.add", KeyContext::any);
                pieces_.scopeLabel->setText("add media to start" + (add ? " (" + add->displayText() + ")" : QString()));
                pieces_.shotCountLabel->clear();
            } else {
                pieces_.scopeLabel->clear();
                // Grouped by the locale: 12345 reads "12,345 shots" in US English.
                pieces_.shotCountLabel->setText(QLocale().toString(qlonglong(read.shots)) + " shots");
            }
            // Comes after the labels are set, because the subtitle is read back from the shot
            // count label.
            if (pieces_.onTitle)
                pieces_.onTitle(current ? QString::fromStdString(current->name) : QString(),
                                all().empty() ? QString() : pieces_.shotCountLabel->text());
            if (pieces_.onProjectsChanged) pieces_.onProjectsChanged();
            if (pieces_.drawer != nullptr) {
                if (!current) {
                    // Without a project there is no stack to aim at, so the old name must not stay
                    // on the chip.
                    scope_.targetName.clear();
                    scope_.rebuildTargetChip();
                }
                // The guard is tested before `this` is used, as the reload may finish after the
                // view is gone.
                pieces_.drawer->reload(std::nullopt, [this, self = QPointer<QWidget>(&surface_.view())] {
                    if (self) surface_.refreshStacked();
                });
            }
            // Called outside the drawer's callback, so `then` must not count on the stacks having
            // been reloaded.
            if (then) then();
        });
}

void MainViewProjects::makeCurrent(const Project& project) {
    // Has to come first: refresh copies the current id at its start and would otherwise read for
    // the old project.
    setCurrent(project);
    refresh([this] { surface_.runSearch(true); });
}

void MainViewProjects::open(ProjectID project, std::function<void()> then) {
    if (current && current->id == project) {
        if (then) then();
        return;
    }
    // Only the latest request switches. If 5 and then 8 are opened quickly, they hold 1 and 2, and
    // the answer for 5 finds 2 and is dropped.
    const std::uint64_t opening = ++openings_;
    // Looked up in whichever list the window has by then.
    const auto switchTo = [this, project, then] {
        const auto found = std::find_if(all().begin(), all().end(), [&](const Project& p) { return p.id == project; });
        // An id missing from the list ends here, and `then` does not run.
        if (found == all().end()) return;
        setCurrent(*found);
        refresh([this, then] {
            surface_.runSearch(true);
            if (then) then();
        });
    };
    studio_.call(
        surface_.view(), [](Studio& service) { return tarnix::projects(service); },
        [this, opening, switchTo](std::vector<Project> read) {
            // The fresh list is stored before the lookup, so a project the window had not yet
            // heard of can be found.
            if (opening != openings_) return;
            set(std::move(read));
            switchTo();
        },
        // The list the window has stays.
        [this, opening, switchTo](const QString&) {
            if (opening == openings_) switchTo();
        });
}

void MainViewProjects::indexChanged() {
    // The search and the viewer are told on each change, without the pause; only the refresh of
    // the projects waits.
    if (pieces_.search) pieces_.search->rejectsIndexed();
    if (pieces_.viewer != nullptr) {
        pieces_.viewer->reloadShownTags();
        // The shown clip's speech may have been written since it was read.
        pieces_.viewer->rereadTranscript();
    }
    // Starting a running timer restarts it: changes at 0, 200 and 400 ms lead to one refresh at
    // about 900 ms.
    if (surface_.inMainWindow()) indexRefresh_->start(indexPause);
}

void MainViewProjects::announced(const std::optional<ProjectID>& project) {
    // A window never drops its own project because another has none.
    if (!project || (current && current->id == *project)) return;
    // Ends in setCurrent, which announces in turn. Stopping above on an equal id keeps two windows
    // from answering each other.
    open(*project);
}

} // namespace tarnix
