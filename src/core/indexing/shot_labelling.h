#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/indexing/indexer.h"
#include "core/indexing/shot_labeler.h"
#include "domain/search/index_entry.h"

namespace tarnix {

// The labeller of the labels in force in the project, kept per project and
// built again only when those labels changed. Throws the store's or the
// embedder's error, leaving the kept one in place.
std::shared_ptr<const ShotLabeler> labeler(Indexer& indexer, ProjectID project);

// Labels again the shots whose labels were made under another vocabulary
// (all of them with force) and writes them in one transaction; gives how
// many were written. Any error comes before anything is written.
std::int64_t relabelShots(Indexer& indexer, const std::vector<IndexEntry>& entries, bool force);

} // namespace tarnix
