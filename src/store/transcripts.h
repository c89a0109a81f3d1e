/*
 * Declares storage and search for transcripts, words and sound events. Segments come with words
 * from transcript, projectTranscripts and the two searches, and without them from
 * transcriptsOfProjects and transcriptsOfClips.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "domain/footage/transcript.h"
#include "store/studio_store.h"

namespace tarnix {

// Transcripts, words and sound events.
struct TranscriptHit {
    // Includes the segment's words when it comes from searchTranscripts.
    TranscriptSegment segment;
    double rank = 0; // lower is better

    bool operator==(const TranscriptHit&) const = default;
};

// Replaces the clip's whole set, so passing only the changed segments would lose the others.
void replaceTranscript(StudioStore& store, ClipID clip, const std::vector<TranscriptSegment>& segments,
                       const std::vector<SoundEvent>& events);
std::vector<TranscriptSegment> transcript(StudioStore& store, ClipID clip);
// Sorted by clip id, then by start time.
std::vector<TranscriptSegment> projectTranscripts(StudioStore& store, ProjectID project);
std::vector<TranscriptSegment> transcriptsOfProjects(StudioStore& store, const std::vector<ProjectID>& projects);
std::vector<TranscriptSegment> transcriptsOfClips(StudioStore& store, const std::vector<ClipID>& clips);
std::vector<SoundEvent> soundEvents(StudioStore& store, const std::vector<ProjectID>& projects);
std::vector<SoundEvent> soundEventsOfClips(StudioStore& store, const std::vector<ClipID>& clips);
// Each pair is a transcript row id and its segment. Any words already in the segment are
// overwritten.
std::vector<TranscriptSegment> attachWords(StudioStore& store,
                                           std::vector<std::pair<std::int64_t, TranscriptSegment>> segments);
// Best match first.
std::vector<TranscriptHit> searchTranscripts(StudioStore& store, std::string_view text);
std::vector<TranscriptSegment> transcriptMatches(StudioStore& store, std::string_view text);
void updateAudioState(StudioStore& store, ClipID clip, IndexState state);
// Leaves out clips that are not yet indexed.
std::vector<Clip> clipsInAudioState(StudioStore& store, IndexState state);
std::vector<ProjectID> searchProjectIDs(StudioStore& store);
// Gives 0 for a project without shots.
std::int64_t projectShotCount(StudioStore& store, ProjectID project);
std::int64_t shotCount(StudioStore& store, const std::vector<ProjectID>& projects);

} // namespace tarnix
