#pragma once

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/indexing/shot_labeler.h"
#include "domain/base/id.h"
#include "domain/search/index_entry.h"

namespace tarnix {

// What the label scoring commands reuse between calls: the labeler of each
// scope (none: studio-wide), rebuilt when its scope's vocabulary no longer
// equals the one it holds, and the indexed shots of every project, read
// again once the search index is stale. Every effective vocabulary change
// drops both.
struct LabelCaches {
    std::unordered_map<std::optional<ProjectID>, std::shared_ptr<const ShotLabeler>> labelers;
    std::optional<std::vector<IndexEntry>> entries;
};

} // namespace tarnix
