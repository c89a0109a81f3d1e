#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/link/studio_link.h"
#include "core/indexing/index_event.h"
#include "domain/footage/drive.h"
#include "domain/projects/project.h"

class QLabel;
class QPushButton;
class QTimer;

namespace tarnix {

class DrawerController;
class MainViewScope;
class ScopeController;
class SearchFlow;
class ViewerController;
class WorkSurface;

// The work area's side of the projects: choosing the current one at first
// load, switching it, following other windows, and the one refresh every
// change of projects ends in. Reads the indexer's last progress for the scope
// menu; `afterIndexRefresh` runs after the one refresh that follows a burst
// of index changes.
class MainViewProjects {
public:
    // What the projects write and read of the work area, each a slot of its
    // own, empty until the work area or the window fills it.
    struct Pieces {
        // The title row's texts: the current project's name, the hint of a
        // studio without projects and the shots in scope.
        QPushButton* const& crumbButton;
        QLabel* const& scopeLabel;
        QLabel* const& shotCountLabel;
        // The drawer shows the current project's stacks; the viewer reads
        // its clip's tags and speech again after a change of the index.
        DrawerController* const& drawer;
        ViewerController* const& viewer;
        // The search lets go of its stored rejects after a change of the
        // index; the scope menu knows every project.
        const std::unique_ptr<SearchFlow>& search;
        ScopeController* const& scopeMenu;
        // Told after each refresh: the title and subtitle, then that the
        // projects changed.
        const std::function<void(const QString& title, const QString& subtitle)>& onTitle;
        const std::function<void()>& onProjectsChanged;
    };

    MainViewProjects(StudioLink& studio, Pieces pieces, MainViewScope& scope,
                     const std::optional<IndexProgress>& lastProgress, WorkSurface& surface,
                     std::function<void()> afterIndexRefresh);

    // The project the window works in. Every change of it goes through
    // setCurrent, which tells the studio and the other windows when the id
    // changed; a fresher copy of the same project tells no one.
    std::optional<Project> current;
    // The projects have been read once.
    bool loaded = false;
    // Told once, when the projects are first assigned.
    StudioEvent<> didLoad;
    // Told after the current project became another, or none: the story's
    // sheet follows.
    std::function<void()> onSwitched;

    const std::vector<Project>& all() const { return list_; }
    void set(std::vector<Project> projects);
    void setCurrent(std::optional<Project> project);
    // The first reading of the projects, once, when the view is first shown;
    // it chooses the current project and ends in a refresh and a search.
    void load();
    // The one refresh every change of projects ends in: the projects, the
    // current project, the scope menu's knowledge, the title texts, the
    // scope chip, the window's title and the drawer's project. `then` runs
    // after it applied; a refresh replaced meanwhile applies nothing. A
    // window without a current project takes up the studio's, made current
    // elsewhere (by an assistant program, say); one that has a project
    // keeps it.
    void refresh(std::function<void()> then = {});
    // Makes a loaded project current, refreshes, then searches.
    void makeCurrent(const Project& project);
    // Makes the project of that id current after reading the projects
    // again, refreshes and searches, then runs `then`. The current project
    // itself, or an id the studio no longer has, changes nothing.
    void open(ProjectID project, std::function<void()> then = {});
    // A change of the index: one refresh after the pause that follows the
    // last of a burst.
    void indexChanged();
    // Another window's project: a window never drops its own because
    // another has none.
    void announced(const std::optional<ProjectID>& project);

private:
    // The project that the first load makes current.
    std::optional<Project> firstCurrent(const std::vector<Project>& read, std::optional<ProjectID> stored) const;
    // Shows the current project in the drawer, reloading it when the
    // project changed.
    void drawerFollows();

    StudioLink& studio_;
    Pieces pieces_;
    MainViewScope& scope_;
    const std::optional<IndexProgress>& lastProgress_;
    WorkSurface& surface_;
    std::function<void()> afterIndexRefresh_;
    std::vector<Project> list_;
    // Counts the assignments of the projects and the refreshes: an answer
    // of one that was replaced meanwhile applies nothing.
    std::uint64_t assigned_ = 0;
    std::uint64_t refreshes_ = 0;
    std::uint64_t openings_ = 0;
    // The pause after the last index change before the one refresh.
    QTimer* indexRefresh_ = nullptr;
    std::optional<std::pair<std::vector<Drive>, std::chrono::steady_clock::time_point>> driveCache_;
};

} // namespace tarnix
