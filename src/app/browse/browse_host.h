#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "app/browse/browse_mode.h"
#include "app/pieces/empty_state_view.h"
#include "domain/base/id.h"
#include "domain/search/shot_result.h"
#include "domain/time/time_range.h"

class QWidget;

namespace tarnix {

class ThumbnailCache;

// What the browse modes ask of the window they sit in, which implements
// it: the project worked in and the mode it is browsed by, the status line,
// the cull pass that a change of mode ends, the results grid that several
// modes fill, the query field that the words mode reads, and the viewer
// that a line said shows in. Lives as long as the window.
class BrowseHost {
public:
    virtual ~BrowseHost() = default;

    // The project the work area shows; none before one is open.
    virtual std::optional<ProjectID> currentProject() const = 0;
    // The window's browse mode, and a new one chosen: the window keeps it
    // and tells whoever follows it.
    virtual Browse browse() const = 0;
    virtual void browseChosen(Browse browse) = 0;
    // The work area's one status line.
    virtual void showStatus(const QString& text) = 0;

    // The cull pass's bar, made with the browse strips, takes its row in
    // the window's column.
    virtual void placePassBar(QWidget& bar) = 0;
    // Another mode is being chosen: a running cull pass ends, and the cull
    // area comes up in place of the story.
    virtual void endCullPass() = 0;
    virtual void showCull() = 0;

    // The results grid, the body of every mode that lists shots.
    virtual QWidget& resultsView() = 0;
    virtual ThumbnailCache& thumbnails() = 0;
    // The grid shows these results, or the empty state when there are
    // none; `fresh` starts the selection over at the first.
    virtual void showResults(std::vector<ShotResult> results, const EmptyStateView::State& empty, bool fresh) = 0;
    // The grid's cards say why each shot was picked, or not.
    virtual void showReasons(bool shown) = 0;
    // The keys go to the results grid.
    virtual void keysToGrid() = 0;

    // The query field: its text, set by a mode too, and its placeholder.
    virtual QString queryText() const = 0;
    virtual void setQueryText(const QString& text) = 0;
    virtual void setQueryPlaceholder(const QString& text) = 0;
    // The query field's text is searched for, forced.
    virtual void runSearch() = 0;

    // The viewer shows the hit with the range marked; a stack preview
    // playing there ends first.
    virtual void showInViewer(const ShotResult& hit, TimeRange range) = 0;
};

} // namespace tarnix
