#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "domain/projects/project.h"
#include "domain/search/search_focus.h"
#include "domain/search/search_scope.h"

namespace tarnix {

class MainViewController;
class Studio;

// What a search of the work area covers and the query row's chips that show
// it: widening flips between the project and the rest, the scope chip
// narrows back to the project, picking projects moves to and from picked;
// the target chip names the drawer's current stack.
class MainViewScope {
public:
    explicit MainViewScope(MainViewController& main) : main_(main) {}

    // What a search covers without a project named.
    SearchFocus focus = SearchFocus::project;
    // The name of the drawer's current stack, which the target chip shows.
    QString targetName;
    // Counts the shots of a scope; tests put their own in its place.
    std::function<std::int64_t(Studio&, const SearchScope&)> shotCounter;

    void widen();
    void narrow();
    void apply(SearchFocus wanted);
    void setProjectInSearch(ProjectID project, bool inSearch);
    void rebuildScopeChip();
    void rebuildTargetChip();

private:
    QString scopeChipToolTip() const;

    MainViewController& main_;
};

} // namespace tarnix
