#pragma once

#include <QString>
#include <string>
#include <vector>

#include "app/main_window/main_view_state.h"
#include "domain/search/result_unit.h"
#include "domain/search/search_scope.h"
#include "domain/search/shot_result.h"

namespace tarnix {

class KeyView;

// How long a command's status, said once the search the command runs again
// has answered, outlasts the answers that follow: those of the refresh its
// change of the index sets off.
inline constexpr double commandStatusHold = 8;

// What the work area does itself for the topics, flows and host links it is
// made of: its root view, its one status line, which panel has the keys, the
// search run and the completions. They are handed this and the pieces they
// use, never the whole work area, so that none of them includes the work
// area's header and main_window/ stays free of include loops. The work area
// implements it and outlives everything it is handed to.
class WorkSurface {
public:
    // The work area's root: the receiver of studio calls and timers that end
    // with it, the parent of its overlays and the target of dropped files.
    virtual KeyView& view() = 0;
    virtual const KeyView& view() const = 0;
    // Writes the one status line, the drawer's trailing label.
    virtual void showStatus(const QString& text) = 0;
    // Writes it so that it outlasts the search answers of the next `seconds`,
    // which otherwise clear the line.
    virtual void holdStatus(const QString& text, double seconds) = 0;
    virtual void setFocus(MainViewState::Focus focus) = 0;
    // Through the browse modes' flow once it is there.
    virtual void setBrowse(Browse browse) = 0;
    virtual ResultUnit resultUnit() const = 0;
    // Shows which panel has the keyboard.
    virtual void syncKeyboardFocus() = 0;
    // A search of what the query field says, forced or only when it changed.
    virtual void runSearch(bool force) = 0;
    virtual void closeCompletions() = 0;
    // The matches of a search's results in other projects, under the grid.
    virtual void showElsewhere(const std::string& text, const SearchScope& scope,
                               const std::vector<ShotResult>& results) = 0;
    // The grid's badges of shots that are in a stack of the drawer.
    virtual void refreshStacked() = 0;
    // A work area standing alone, as the flows' tests build it, reads no
    // projects itself and refreshes on no index change.
    virtual bool inMainWindow() const = 0;

protected:
    ~WorkSurface() = default;
};

} // namespace tarnix
