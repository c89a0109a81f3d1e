#pragma once

#include <cstdint>
#include <map>
#include <thread>
#include <unordered_set>

#include "domain/base/id.h"

namespace tarnix {

// Preparation after indexing (core/stacks/preparation.h): the projects
// being prepared, those whose clips finished indexing since the indexer last
// fell idle, and the waits for a project to be ready. The studio frees it
// before the indexer and the sync stage, which the waits watch, so that they
// stop first; each wait takes itself out when it hands over to the main
// thread.
struct SelectsState {
    std::unordered_set<ProjectID> preparing;
    std::unordered_set<ProjectID> indexedThisRun;
    std::map<std::int64_t, std::jthread> prepWaits;
    std::int64_t nextPrepWait = 0;
};

} // namespace tarnix
