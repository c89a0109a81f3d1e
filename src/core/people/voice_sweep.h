#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/people/voice_matcher.h"

namespace tarnix {

struct StoredTurn;
class Studio;

// Keeps what the studio stores about voices in step with the speaker turns
// and the people: the automatic assignments of turns and the "speaker" and
// "speakers" shot attributes, and the speaker work handed to the indexer.

struct VoiceSweep {
    std::int64_t assigned = 0; // automatic assignments written
    // Per shot, the keys of people's voices heard over it.
    VoiceMatcher::NamedVoices heard;
};

// Records the turn stamp first, so that readers of voices do not start
// another sweep for the same turns. Writes only the rows that changed.
VoiceSweep sweepVoices(Studio& studio);

// Deletes every speaker attribute; the index goes stale only when one went.
void clearSpeakerAttributes(Studio& studio);

// Hands the indexer the clips that need (new) speaker turns, when faces are
// on and there is a speaker analyzer.
void queueSpeakerWork(Studio& studio);
// Turns every indexed clip back to pending first when `all`; answers by how
// many clips the speaker queue grew.
std::int64_t requeueSpeakerWork(Studio& studio, bool all);

struct StageCounts {
    std::int64_t done = 0;
    std::int64_t waiting = 0;
    std::int64_t failed = 0;

    bool operator==(const StageCounts&) const = default;
};

VoiceMatcher::People peopleByID(Studio& studio);
VoiceMatcher::Places clipPlaces(Studio& studio, ProjectID project);
// Turns of clips that no longer exist are left out.
std::unordered_map<ProjectID, std::vector<StoredTurn>> turnsByProject(Studio& studio,
                                                                      const std::vector<StoredTurn>& turns);
std::unordered_set<ClipID> speakerDoneClips(Studio& studio, ProjectID project);

} // namespace tarnix
