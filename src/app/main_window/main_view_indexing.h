#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/indexing/index_event.h"

namespace tarnix {

class IndexingBar;
class MainViewPlacement;
class MainViewProjects;
class PeopleFlow;
class StudioLink;
class WorkSurface;
struct LibraryDestination;

// The work area's side of indexing: the indexing bar in its column and the
// watch of the indexer's events that drives it, the launcher and the status
// line. One thread per view reads the indexer's stream from the first
// showing on, and each event is handled to its end on the GUI thread before
// the next. The watch is a child of the view and stops with it.
class MainViewIndexing {
public:
    // The people page's flow, in its slot (empty until the library first
    // shows the page), hears the progress and reloads as faces finish; the
    // window's hook shows the library's indexing page when the bar is
    // clicked.
    MainViewIndexing(StudioLink& studio, MainViewProjects& projects, MainViewPlacement& placement,
                     const std::unique_ptr<PeopleFlow>& people,
                     const std::function<void(const LibraryDestination&)>& onWantsLibrary, WorkSurface& surface)
        : studio_(studio), projects_(projects), placement_(placement), people_(people), onWantsLibrary_(onWantsLibrary),
          surface_(surface) {}

    // The indexer's last progress, which the scope menu shows.
    std::optional<IndexProgress> lastProgress;
    IndexingBar* bar = nullptr;
    // Runs when a run of indexing begins (its first progress) and when it
    // ends (the indexer went idle).
    std::function<void()> onRunChanged;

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
    const std::unique_ptr<PeopleFlow>& people_;
    const std::function<void(const LibraryDestination&)>& onWantsLibrary_;
    WorkSurface& surface_;
};

} // namespace tarnix
