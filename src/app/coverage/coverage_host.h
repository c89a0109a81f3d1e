#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>

#include "app/pieces/empty_state_view.h"
#include "domain/base/id.h"
#include "domain/coverage/moment_coverage.h"
#include "domain/editorial/take_ranking.h"

class QWidget;

namespace tarnix {

// What the coverage sheet asks of the window it sits in: the project
// worked in, the story slot it shows in, the areas and searches it leads
// to, the viewer's alternate and the drawer's stacks. The window implements
// it.
class CoverageHost {
public:
    virtual ~CoverageHost() = default;

    virtual std::optional<ProjectID> currentProject() const = 0;
    // The work area's one status line.
    virtual void showStatus(const QString& text) = 0;

    // The story slot: the sheet in it, its spinner and its empty states.
    virtual void showSheet(QWidget& sheet) = 0;
    virtual void showSpinner(bool shown) = 0;
    virtual void showEmptyState(const std::optional<EmptyStateView::State>& state) = 0;
    // The project and index generation of the sheet last read.
    virtual std::optional<std::pair<ProjectID, std::int64_t>> sheetRead() const = 0;
    virtual void setSheetRead(ProjectID project, std::int64_t generation) = 0;

    // The window makes the project current (one it does not know changes
    // nothing), then shows the story area.
    virtual void openInStory(ProjectID project) = 0;
    // The story area comes up, when it is not up already.
    virtual void showStory() = 0;
    // The cull area comes up with the results grid having the keys.
    virtual void showCull() = 0;
    // The query field holds the text; a forced search runs on the next turn.
    virtual void search(const QString& text) = 0;
    // The pick plays in the viewer with its range marked, and the viewer
    // takes the keys.
    virtual void showPick(const MomentPick& pick) = 0;

    // The alternate the viewer offers for the select it shows, with the
    // select's range; none when it offers none.
    virtual std::optional<std::pair<RangeID, Alternate>> chosenAlternate() const = 0;
    // The stack drawer shows that stack.
    virtual void showStack(StackID stack) = 0;
    // Whether the sheet has a moment included to make stacks of, told as
    // that changes: the window's own Make Stacks follows it.
    virtual void makeStacksPossible(bool possible) = 0;
};

} // namespace tarnix
