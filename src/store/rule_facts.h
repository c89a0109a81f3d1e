#pragma once

#include <vector>

#include "domain/base/id.h"
#include "domain/footage/transcript.h"
#include "domain/labels/rule.h"
#include "domain/search/index_entry.h"
#include "store/studio_store.h"

namespace tarnix {

// Rule and label facts: what rules are matched against, for every clip
// of the studio rather than the projects in search.
struct RuleFacts {
    std::vector<IndexEntry> entries; // by clip id, then shot start; no vectors
    std::vector<SoundEvent> sounds;
    std::vector<TranscriptSegment> transcripts; // without words
};

std::vector<ClipID> allClipIDs(StudioStore& store);
RuleFacts ruleFacts(StudioStore& store, const std::vector<ClipID>& clips);

} // namespace tarnix
