#pragma once

#include <optional>
#include <vector>

#include "domain/projects/project.h"
#include "domain/search/result_unit.h"
#include "domain/search/search_focus.h"
#include "domain/search/shot_result.h"
#include "domain/time/time_range.h"

class QWidget;

namespace tarnix {

// What the search area asks of the window it sits in: what a search
// covers, what the other panels show, and where the keys and the overlays
// go. The window implements it; the search area knows no other area.
class SearchHost {
public:
    virtual ~SearchHost() = default;

    // What a search covers and how its answer reads: the scope setting, the
    // project worked in, the projects once they have been read.
    virtual SearchFocus searchFocus() const = 0;
    virtual const std::optional<Project>& currentProject() const = 0;
    virtual bool projectsLoaded() const = 0;
    virtual const std::vector<Project>& projects() const = 0;
    virtual ResultUnit resultUnit() const = 0;
    // A browse view shows in place of the results: a search reloads it.
    virtual bool exploring() const = 0;

    // The stack drawer has the keys.
    virtual bool stackHasKeys() const = 0;
    // The shot the viewer shows, and the range marked in it.
    virtual std::optional<ShotResult> shownShot() const = 0;
    virtual std::optional<TimeRange> markedRange() const = 0;

    // The keys go back to the panels from the query field.
    virtual void focusPanels() = 0;
    // False after a Return in the query field: a Return next adds nothing
    // to the stack until another key is used.
    virtual void setReturnAddsArmed(bool armed) = 0;
    // The completion list changed: the overlays take their places again.
    virtual void overlaysChanged() = 0;
    // What the search area's menus and popovers are put over.
    virtual QWidget& overlayParent() = 0;
};

} // namespace tarnix
