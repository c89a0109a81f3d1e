/*
 * Answers who speaks in a project's clips and ties speaker turns to people. Queries that need
 * voices go through one function, which first has the people sweep run if the turns moved since
 * the last one, then matches the turns of the whole project. Edits snapshot the current
 * assignments of the turns and hand a write and its reversal to the shared people-edit helpers. No
 * match result is kept between calls; what carries over is the store and the turn stamp in
 * studio.people.
 */
#include "core/people/speakers_commands.h"

#include <algorithm>
#include <unordered_set>

#include "core/indexing/indexer.h"
#include "core/people/command_detail.h"
#include "core/people/people_commands.h"
#include "core/people/people_state.h"
#include "core/people/people_sweep.h"
#include "core/people/voice_matcher.h"
#include "core/people/voice_sweep.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "store/clips.h"
#include "store/people.h"
#include "store/speaker_turns.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

// The clips in ascending id, so that what is collected across them comes in
// the same order every time.
std::vector<ClipID> clipsInOrder(const ProjectVoices& voices) {
    std::vector<ClipID> clips;
    for (const auto& [clip, turns] : voices) clips.push_back(clip);
    std::sort(clips.begin(), clips.end(), [](ClipID a, ClipID b) { return a.raw < b.raw; });
    return clips;
}

} // namespace

// The stamp compared here is the one sweepVoices records when it starts, so a call with unchanged
// turns costs one stamp lookup and no sweep.
void ensureVoicesCurrent(Studio& studio) {
    if (studio.people.sweptTurns == speakerTurnStamp(*studio.store)) return;
    refreshVoices(studio);
}

// The sweep has to come first: it may set or free the automatic person of a turn, and the match
// below reads those persons from the store. Turns the matcher cannot place are left out, so a clip
// may have no entry at all.
ProjectVoices voices(Studio& studio, ProjectID project) {
    ensureVoicesCurrent(studio);
    std::optional<std::string> model;
    if (studio.indexer.speakers) model = studio.indexer.speakers->name();
    const std::vector<StoredTurn> turns = storedTurns(*studio.store, model, project);
    if (turns.empty()) return {};
    const auto matched =
        VoiceMatcher::match(turns, peopleByID(studio), clipPlaces(studio, project), VoiceMatcher::clusterThreshold);
    ProjectVoices byClip;
    for (const StoredTurn& stored : turns)
        if (const auto voice = matched.find(stored.turn.id); voice != matched.end())
            byClip[stored.turn.clipID].push_back({stored.turn, voice->second});
    return byClip;
}

// Matches the whole project although one clip is asked for, because a voice's number depends on
// the local speakers of the other clips too.
std::vector<VoicedTurn> speakers(Studio& studio, ClipID id) {
    return runCommand(studio, "speakers", std::string("clip=").append(std::to_string(id.raw)), [&] {
        const std::optional<Clip> found = clip(*studio.store, id);
        if (!found) return std::vector<VoicedTurn>{};
        ProjectVoices all = voices(studio, found->projectID);
        const auto turns = all.find(id);
        return turns == all.end() ? std::vector<VoicedTurn>{} : std::move(turns->second);
    });
}

// The name is checked before the command starts, so a refused name never reaches the store. The
// snapshot is taken before the assignment, and both callbacks hold copies of what they need, since
// undo and redo run them after this call has returned.
Person nameSpeaker(Studio& studio, const std::vector<SpeakerTurnID>& turns, const std::string& name) {
    requirePersonName(name);
    return runCommand(studio, "name_speaker", countDetail(Person::clean(name) + " ", turns.size()), [&] {
        StudioStore& store = *studio.store;
        const std::vector<TurnAssignmentEntry> snapshot = turnAssignments(store, turns);
        return assignToNamedPerson(
            studio, name, "Name Speaker",
            [turns](StudioStore& to, PersonID person) { assignTurnsToPerson(to, turns, person); },
            [snapshot](StudioStore& to) { writeTurnAssignments(to, snapshot); });
    });
}

void setSpeakerPerson(Studio& studio, const std::vector<SpeakerTurnID>& turns, std::optional<PersonID> person) {
    if (turns.empty()) return;
    runCommand(studio, "set_speaker_person", countDetail("", turns.size()), [&] {
        // Refuses an unknown person before the snapshot and before any write.
        if (person) existingPerson(studio, *person);
        StudioStore& store = *studio.store;
        const std::vector<TurnAssignmentEntry> snapshot = turnAssignments(store, turns);
        applyPeopleEdit(
            studio, person ? "Assign Voice" : "Not This Voice",
            [turns, person](StudioStore& to) { assignTurnsToPerson(to, turns, person); },
            [snapshot](StudioStore& to) { writeTurnAssignments(to, snapshot); });
    });
}

std::vector<UnnamedVoice> unnamedVoices(Studio& studio, ProjectID project, double minimumSeconds) {
    return runCommand(studio, "unnamed_voices", std::nullopt, [&] {
        const ProjectVoices all = voices(studio, project);
        std::vector<std::string> order;
        std::unordered_map<std::string, std::pair<Voice, std::vector<const SpeakerTurn*>>> groups;
        for (ClipID clip : clipsInOrder(all))
            for (const VoicedTurn& voiced : all.at(clip)) {
                // A turn without a person can still be pinned by a user to nobody. That is an
                // answer too, so it does not count as unnamed.
                if (voiced.voice.personID || voiced.turn.assignment == FaceAssignment::user) continue;
                auto [group, added] =
                    groups.try_emplace(voiced.voice.key, voiced.voice, std::vector<const SpeakerTurn*>{});
                if (added) order.push_back(voiced.voice.key);
                group->second.second.push_back(&voiced.turn);
            }
        std::vector<UnnamedVoice> result;
        for (const std::string& key : order) {
            const auto& [voice, turns] = groups.at(key);
            // Starts with the group's first turn as the longest; only a strictly longer one
            // replaces it, so on a tie the turn met first stays.
            UnnamedVoice unnamed{voice, {}, 0, 0, *turns.front()};
            std::unordered_set<ClipID> clips;
            for (const SpeakerTurn* turn : turns) {
                unnamed.seconds += turn->range.end - turn->range.start;
                unnamed.turns.push_back(turn->id);
                clips.insert(turn->clipID);
                if (turn->range.duration() > unnamed.longest.range.duration()) unnamed.longest = *turn;
            }
            // The minimum applies to the sum over all clips: turns of 2 s and 3 s make 5 s, which
            // passes a minimum of 4 and fails one of 6.
            if (unnamed.seconds < minimumSeconds) continue;
            unnamed.clips = static_cast<std::int64_t>(clips.size());
            result.push_back(std::move(unnamed));
        }
        // Exact ties in seconds fall back to the voice number, so the order does not hang on the
        // hash map; a voice without a number sorts as 0.
        std::stable_sort(result.begin(), result.end(), [](const UnnamedVoice& a, const UnnamedVoice& b) {
            if (a.seconds != b.seconds) return a.seconds > b.seconds;
            return a.voice.number.value_or(0) < b.voice.number.value_or(0);
        });
        return result;
    });
}

// Reads the store directly, with no sweep and no matching: the local speaker number is stored on
// the turn itself.
std::vector<SpeakerTurnID> turnsOfSpeaker(Studio& studio, ClipID clip, std::int64_t speaker) {
    std::vector<SpeakerTurnID> ids;
    for (const SpeakerTurn& turn : speakerTurns(*studio.store, clip))
        if (turn.speaker == speaker) ids.push_back(turn.id);
    return ids;
}

// The text is cleaned before it is compared with the keys. The ids come by ascending clip id, and
// within a clip in the order the matcher's input had.
std::vector<SpeakerTurnID> turnsOfVoice(Studio& studio, ProjectID project, const std::string& voice) {
    const std::string key = Person::clean(voice);
    std::vector<SpeakerTurnID> ids;
    const ProjectVoices all = voices(studio, project);
    for (ClipID clip : clipsInOrder(all))
        for (const VoicedTurn& voiced : all.at(clip))
            if (voiced.voice.key == key) ids.push_back(voiced.turn.id);
    return ids;
}

} // namespace tarnix
