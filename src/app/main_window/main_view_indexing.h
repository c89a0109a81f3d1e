#pragma once

#include <functional>
#include <optional>

#include "core/indexing/index_event.h"

namespace tarnix {

class IndexingBar;
class MainViewPlacement;
class MainViewProjects;
class StudioLink;
class WorkSurface;
struct MainViewFlows;
struct MainViewHooks;

// The work area's side of indexing: the indexing bar in its column and the
// watch of the indexer's events that drives it, the launcher and the status
// line. One thread per view reads the indexer's stream from the first
// showing on, and each event is handled to its end on the GUI thread before
// the next. The watch is a child of the view and stops with it.
class MainViewIndexing {
public:
    MainViewIndexing(StudioLink& studio, MainViewProjects& projects, MainViewPlacement& placement, MainViewFlows& flows,
                     MainViewHooks& hooks, WorkSurface& surface)
        : studio_(studio), projects_(projects), placement_(placement), flows_(flows), hooks_(hooks), surface_(surface) {
    }

    // The indexer's last progress, which the scope menu shows.
    std::optional<IndexProgress> lastProgress;
    IndexingBar* bar = nullptr;

    void installBar();
    void watch();
    // One event, handled to its end; `done` runs then (at once, or after
    // what the event waits for).
    void handle(const IndexEvent& event, std::function<void()> done);

private:
    // A failed clip's status line, the end of a run.
    void clipFailed(ClipID clip, std::function<void()> done);
    void wentIdle(std::function<void()> done);
    void endProgress();

    StudioLink& studio_;
    MainViewProjects& projects_;
    MainViewPlacement& placement_;
    MainViewFlows& flows_;
    MainViewHooks& hooks_;
    WorkSurface& surface_;
};

} // namespace tarnix
