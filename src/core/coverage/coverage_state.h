#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "core/coverage/found_groups.h"
#include "domain/base/id.h"
#include "domain/coverage/moment.h"
#include "domain/coverage/moment_coverage.h"

namespace tarnix {

struct ShotLookups;

// A coverage sheet and the moment list it was built from.
struct LastSheet {
    Coverage sheet;
    std::vector<Moment> moments;
};

// The coverage's state in the studio.
struct CoverageState {
    // The grouping options of found groups, and each project's groups as
    // last made; the coverage sheet empties the groups when it changes the
    // options.
    GroupOptions foundOptions;
    std::unordered_map<ProjectID, FoundGroupsCache> foundCache;
    // The coverage sheet's entry positions and same-moment layout, made
    // again when the index or the sync rows change.
    std::shared_ptr<const ShotLookups> coverageLookups;
    // Each project's last sheet built with the default options, with the
    // moment list it was built from: the shot list takes it back while the
    // list is unchanged.
    std::unordered_map<ProjectID, LastSheet> lastSheet;
};

} // namespace tarnix
