#pragma once

#include <unordered_map>
#include <vector>

#include "domain/base/id.h"
#include "domain/moment.h"

namespace tarnix {

class Studio;

// The two ways the studio's search index follows the store: a reload builds
// it anew for a list of projects (the loader's build), a fold merges the
// clips the indexer finished into it. Both tell the windows through the
// index generation and onIndexChanged, and write a timing row:
// "reload_index" with "shots=N", "fold_index" with "clips=N shots=M".

// Replaces the index with one of `projects`; true once a new index is in
// place (the empty one too, for an empty list or stored frame vectors of
// another model), false after a failed read, which is logged. Never throws.
bool reloadIndex(Studio& studio, const std::vector<ProjectID>& projects);

// Notes a clip the indexer finished, for the next fold.
void clipFinished(Studio& studio, ClipID clip);

// Folds the clips in pendingClips into the index. When the index cannot
// take them as they are (a re-indexed clip whose shots changed, reads that
// kept racing with changes of the index, a failed read) the index is marked
// stale and reloaded, so no shot the store no longer holds stays in it.
// Never throws.
void foldIndex(Studio& studio);

// Whether the stored frame vectors were made by the running embedder (or
// none are recorded). Sets or clears vectorMismatch, logging a mismatch
// when it appears. Throws the store's error.
bool checkFrameVectorModel(Studio& studio);

// Whether stored transcript vectors may be used: a sentence embedder is
// loaded and wrote them (or none are recorded). Throws the store's error.
bool sentenceVectorsUsable(Studio& studio);

// The chapter definitions of each project's moment pack, as its active
// label packs resolve it. Throws the store's error.
std::unordered_map<ProjectID, std::vector<ChapterDefinition>> chapterDefinitions(
    Studio& studio, const std::vector<ProjectID>& projects);

} // namespace tarnix
