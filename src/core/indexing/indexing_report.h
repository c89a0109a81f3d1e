#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "core/indexing/index_event.h"
#include "core/indexing/indexing_queue.h"
#include "domain/projects/project.h"

namespace tarnix {

class Studio;

// What indexing is doing in the studio, read afresh on every call.
struct IndexingReport {
    // The queue rows; for one project only its rows, with the order and
    // positions they hold in the whole studio's queue.
    std::vector<IndexingClip> clips;
    // Of exactly those rows.
    IndexingCounts counts;
    // The indexer's progress, its paused flag the stored one.
    IndexProgress progress;
    bool paused = false;
    bool facesEnabled = false;

    bool operator==(const IndexingReport&) const = default;
};

// Not a command: no timing row and no undo. The first store error ends it.
IndexingReport indexing(Studio& studio, std::optional<ProjectID> project);

// Per project its clip counts, shots and length, with the clips counted as
// the indexing report groups them, so that every list and answer tells the
// same: indexed once no stage is left, failed when a stage failed, pending
// otherwise (a clip waiting for its file or drive included). Reads the
// stored rows only, never a file or a drive, so that a list refreshed while
// footage indexes holds the studio thread for moments. Not a command; the
// first store error ends it.
std::unordered_map<ProjectID, ProjectSummary> projectSummaries(Studio& studio);

// The stored flag, which every indexing process of the studio obeys.
bool indexingPaused(Studio& studio);
// The command "set_indexing_paused": stores the flag, then makes this
// process's indexer read it at once. A failed write leaves the indexer as
// it was.
void setIndexingPaused(Studio& studio, bool paused);

} // namespace tarnix
