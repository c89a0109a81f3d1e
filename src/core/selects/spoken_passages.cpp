/*
 * Gathers what is said in a project into passages, leaving out transcript segments that do not
 * pass as speech beside the sound events of their clip. The store supplies segments, events and
 * clips, the index supplies shots and false-start suggestions, and Spoken::lines joins them. The
 * index is loaded and rejectSuggestions has run before the loop reads the entries.
 */
#include "core/selects/spoken_passages.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/people/speakers_commands.h"
#include "core/search/index_loader.h"
#include "core/search/reject_candidates.h"
#include "core/search/search_index.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "store/clips.h"
#include "store/transcripts.h"

namespace tarnix {

std::vector<TranscriptSegment> likelySpeech(std::vector<TranscriptSegment> segments,
                                            const std::vector<SoundEvent>& events) {
    std::unordered_map<ClipID, std::vector<SoundEvent>> byClip;
    for (const SoundEvent& event : events) byClip[event.clipID].push_back(event);
    static const std::vector<SoundEvent> none;
    std::erase_if(segments, [&](const TranscriptSegment& segment) {
        const auto found = byClip.find(segment.clipID);
        // A segment whose clip has no sound events is still judged, against the shared empty list.
        return !segment.isSpeech(found == byClip.end() ? none : found->second);
    });
    return segments;
}

std::vector<SpokenPassage> spoken(Studio& studio, ProjectID project) {
    return runCommand(studio, "spoken", std::nullopt, [&] {
        ensureIndexLoaded(studio, project);
        rejectSuggestions(studio, {project});
        const std::vector<SoundEvent> events = soundEvents(*studio.store, {project});
        const std::vector<TranscriptSegment> segments =
            likelySpeech(projectTranscripts(*studio.store, project), events);
        // Rejected shots stay: their lines are listed, dimmed.
        std::unordered_map<ClipID, std::vector<Shot>> shots;
        std::unordered_set<ShotID> falseStarts;
        for (std::size_t i = 0; i < searchIndex(studio).size(); ++i) {
            const AttributeValues& values = searchIndex(studio).values(i);
            // The index can hold several projects, so entries of the others are skipped.
            if (values.entry.clip.projectID != project) continue;
            shots[values.entry.clip.id].push_back(values.entry.shot);
            if (values.suggestion == RejectReason::falseStart) falseStarts.insert(values.entry.shot.id);
        }
        std::vector<Clip> clips = clipsIn(*studio.store, project);
        // Only the clip list is narrowed here; segments and shots are passed on without a check
        // for excluded clips.
        std::erase_if(clips, [](const Clip& clip) { return clip.excluded; });
        return Spoken::lines(segments, clips, shots, voices(studio, project), falseStarts);
    });
}

} // namespace tarnix
