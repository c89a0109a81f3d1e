#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "domain/projects/project.h"
#include "domain/search/search_focus.h"
#include "domain/search/search_scope.h"

class QWidget;

namespace tarnix {

class MainViewDrawer;
class Studio;
class StudioLink;
class WorkSurface;

// What a search of the work area covers and the query row's chips that show
// it: widening flips between the project and the rest, the scope chip
// narrows back to the project, picking projects moves to and from picked;
// the target chip names the drawer's current stack. A change of what a
// search covers is told through `changed`, which reads the projects again
// and searches; the scope reads no projects itself.
class MainViewScope {
public:
    // The rows of the query row's two chips, each a slot in the work area,
    // empty until the rows are made.
    MainViewScope(StudioLink& studio, QWidget* const& scopeChip, QWidget* const& targetChip, MainViewDrawer& drawer,
                  WorkSurface& surface, std::function<void()> changed)
        : studio_(studio), scopeChip_(scopeChip), targetChip_(targetChip), drawer_(drawer), surface_(surface),
          changed_(std::move(changed)) {}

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
    // Names what a search covers: all projects, or those picked and the
    // current one.
    void rebuildScopeChip(const std::vector<Project>& projects, const std::optional<Project>& current);
    void rebuildTargetChip();

private:
    StudioLink& studio_;
    QWidget* const& scopeChip_;
    QWidget* const& targetChip_;
    MainViewDrawer& drawer_;
    WorkSurface& surface_;
    std::function<void()> changed_;
};

} // namespace tarnix
