#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include "domain/base/id.h"
#include "domain/coverage/moment.h"

namespace tarnix {

class Studio;
class StudioStore;
class TextEmbedder;

// The two ways the studio's search index follows the store: a reload builds
// it anew for a list of projects (the loader's build), a fold merges the
// clips the indexer finished into it. Both tell the windows through the
// index generation and onIndexChanged, and write a timing row:
// "reload_index" with "shots=N", "fold_index" with "clips=N shots=M".

// Replaces the index with one of `projects`; true once a new index is in
// place (the empty one too, for an empty list or stored frame vectors of
// another model), false after a failed read, which is logged. Never throws.
bool reloadIndex(Studio& studio, const std::vector<ProjectID>& projects);

// Starts a reload of `projects` whose reads run off the main thread, held by
// the loader as the build of the next load of that list (IndexLoader::
// loadAhead): a load asked for meanwhile waits for the reads instead of
// reading again, and the index is put in place once they end. A change of
// the index during the reads starts them again; the studio's close or
// another build stops them. Clips finished meanwhile are folded in after.
// Does nothing when the list is empty or loaded and current.
void loadIndexAhead(Studio& studio, const std::vector<ProjectID>& projects);

// Notes a clip the indexer finished, for the next fold.
void clipFinished(Studio& studio, ClipID clip);

// Notes the clip for the next fold into the search index and makes sure
// one comes within a quarter second; clips noted meanwhile join it.
void scheduleFold(Studio& studio, ClipID clip);

// Folds the clips in pendingClips into the index. Their store reads run off
// the main thread; the fold into the index, the announcement, the timing
// row and any fallback come back to it. Folds never overlap: clips noted
// while one reads wait for the next, which follows at once unless a wait
// for one is pending (pendingFold). A change of the index during the reads
// (a flag update, a reload) makes the fold read again, three times in all;
// when it keeps changing, when the index cannot take the clips as they are
// (a re-indexed clip whose shots changed) or when a read fails, the index
// is marked stale and reloaded, so no shot the store no longer holds stays
// in it. `then` runs on the main thread once the clips noted before the
// call are folded or handed over (at once when none are noted), unless the
// studio has gone by then. Never throws.
void foldIndex(Studio& studio, std::function<void()> then = {});

// Brings the index up to the clips finished since the last fold, at once
// and on the main thread, for a command that reads the index now rather
// than after the fold's wait. A fold already reading hands over to a
// reload. Never throws.
void foldPendingNow(Studio& studio);

// Whether the stored frame vectors were made by the running embedder (or
// none are recorded). Sets or clears vectorMismatch, logging a mismatch
// when it appears. Throws the store's error.
bool checkFrameVectorModel(Studio& studio);

// Whether stored transcript vectors may be used: a sentence embedder is
// loaded and wrote them (or none are recorded). Safe off the main thread.
// Throws the store's error.
bool sentenceVectorsUsable(StudioStore& store, const TextEmbedder* sentences);

// The chapter definitions of each project's moment pack, as its active
// label packs resolve it. Throws the store's error.
std::unordered_map<ProjectID, std::vector<ChapterDefinition>> chapterDefinitions(
    StudioStore& store, const std::vector<ProjectID>& projects);

} // namespace tarnix
