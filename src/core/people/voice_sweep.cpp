/*
 * Brings the automatic persons of speaker turns and the speaker attributes of shots in line with
 * what users pinned, and queues clips for speaker analysis. The sweep reads the current model's
 * turns, assigns people across all projects, then matches voices and builds shot rows project by
 * project, and finally writes the rows that differ. The index is invalidated only when an
 * attribute row was written or deleted. The loaders at the end feed both this sweep and the voice
 * queries.
 */
#include "core/people/voice_sweep.h"

#include <string>

#include "core/indexing/indexer.h"
#include "core/indexing/speaker_stage.h"
#include "core/people/people_state.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"
#include "domain/search/attribute.h"
#include "store/clips.h"
#include "store/people.h"
#include "store/people_changes.h"
#include "store/projects.h"
#include "store/settings.h"
#include "store/shot_text.h"
#include "store/speaker_turns.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

const std::string speakerKey{Attribute::speaker};
const std::string speakersKey{Attribute::speakers};

std::optional<std::string> speakerModel(const Studio& studio) {
    if (!studio.indexer.speakers) return std::nullopt;
    return studio.indexer.speakers->name();
}

// Frees or sets the turns whose automatic person moved, in the store and in
// the list the sweep goes on with.
void writeTurnChanges(Studio& studio, std::vector<StoredTurn>& turns,
                      const std::vector<std::pair<SpeakerTurnID, PersonID>>& pairs) {
    // A free turn that is absent from the pairs loses the automatic person it had, so removing a
    // pin also withdraws the guesses that rested on it. Pinned turns are skipped. The list is
    // changed along with the store because the matching that follows reads the persons from it.
    std::unordered_map<SpeakerTurnID, PersonID> chosen(pairs.begin(), pairs.end());
    std::vector<std::pair<SpeakerTurnID, std::optional<PersonID>>> changes;
    for (StoredTurn& stored : turns) {
        SpeakerTurn& turn = stored.turn;
        if (turn.assignment == FaceAssignment::user) continue;
        const auto found = chosen.find(turn.id);
        const std::optional<PersonID> person =
            found == chosen.end() ? std::nullopt : std::optional<PersonID>(found->second);
        const std::optional<FaceAssignment> assignment =
            person ? std::optional<FaceAssignment>(FaceAssignment::automatic) : std::nullopt;
        if (turn.personID == person && turn.assignment == assignment) continue;
        turn.personID = person;
        turn.assignment = assignment;
        changes.emplace_back(turn.id, person);
    }
    writeSweptTurns(*studio.store, changes);
}

// Writes the speaker rows that differ from the stored ones and deletes
// those of shots that no longer carry any; whether any row changed.
bool writeSpeakerRows(Studio& studio, const std::vector<ShotAttributes>& rows) {
    // A row is left alone when its text is the same and a count is stored at all; the count's
    // value is not compared.
    auto stored = shotTexts(*studio.store, {speakerKey, speakersKey});
    const auto& texts = stored[speakerKey];
    const auto& counts = stored[speakersKey];
    std::vector<ShotAttributes> changed;
    std::unordered_set<ShotID> kept;
    for (const ShotAttributes& row : rows) {
        kept.insert(row.shot);
        const auto text = texts.find(row.shot);
        if (text != texts.end() && text->second == row.texts.at(speakerKey) && counts.contains(row.shot)) continue;
        changed.push_back(row);
    }
    // Expects the rows of all projects at once: any stored shot not among them loses both
    // attributes. A shot found in both columns is listed twice.
    std::vector<ShotID> gone;
    for (const auto* column : {&texts, &counts})
        for (const auto& [shot, value] : *column)
            if (!kept.contains(shot)) gone.push_back(shot);
    const std::int64_t deleted = deleteShotAttributeOf(*studio.store, speakerKey, gone) +
                                 deleteShotAttributeOf(*studio.store, speakersKey, gone);
    writeAttributesOfShots(*studio.store, changed);
    return deleted > 0 || !changed.empty();
}

// The clip being worked on has left the queue but is still outstanding, so it counts as one more.
std::int64_t speakerQueueSize(Studio& studio) {
    return studio.indexer.withState([](Indexer::State& state) {
        return static_cast<std::int64_t>(state.speakerQueue.size()) + (state.speakerRunning ? 1 : 0);
    });
}

} // namespace

VoiceSweep sweepVoices(Studio& studio) {
    StudioStore& store = *studio.store;
    // Recorded before the turns are read, so if the stamp moves after this point
    // ensureVoicesCurrent sees a difference and sweeps again.
    studio.people.sweptTurns = speakerTurnStamp(store);
    const std::optional<std::string> model = speakerModel(studio);
    std::vector<StoredTurn> turns = storedTurns(store, model, std::nullopt);
    // Without turns there is nobody to assign or hear, but attributes from an earlier sweep may
    // remain and have to go.
    if (turns.empty()) {
        clearSpeakerAttributes(studio);
        return {};
    }
    // Profiles and assignments span all projects, so a voice pinned in one project can name a turn
    // in another. The numbered voices below are matched per project instead.
    const auto pairs =
        VoiceMatcher::autoAssignments(turns, VoiceMatcher::pinnedProfiles(turns), VoiceMatcher::assignThreshold);
    if (model) freeTurnsOfOtherModels(store, *model);
    writeTurnChanges(studio, turns, pairs);

    const VoiceMatcher::People people = peopleByID(studio);
    const auto spans = allShotSpans(store);
    auto byProject = turnsByProject(studio, turns);
    // Counts every automatic assignment that holds now, including those already stored before this
    // sweep.
    VoiceSweep sweep{static_cast<std::int64_t>(pairs.size()), {}};
    // Collected over all projects before anything is written, because writeSpeakerRows deletes the
    // attributes of shots it is not given.
    std::vector<ShotAttributes> rows;
    for (const Project& project : projects(store)) {
        // A project without turns gets an empty list here and still goes through the loop, so the
        // shots of its finished clips get their zero counts.
        const std::vector<StoredTurn>& projectTurns = byProject[project.id];
        const auto voices =
            VoiceMatcher::match(projectTurns, people, clipPlaces(studio, project.id), VoiceMatcher::clusterThreshold);
        auto projectRows = VoiceMatcher::shotSpeakers(projectTurns, voices, spans, speakerDoneClips(studio, project.id),
                                                      sweep.heard, VoiceMatcher::minimumOverlap);
        rows.insert(rows.end(), std::make_move_iterator(projectRows.begin()),
                    std::make_move_iterator(projectRows.end()));
    }
    // A reload of the whole index costs seconds: only a row it reads asks
    // for one.
    if (writeSpeakerRows(studio, rows)) invalidateIndex(studio);
    return sweep;
}

// Both attributes are deleted before the sum is tested, so one being absent does not keep the
// other.
void clearSpeakerAttributes(Studio& studio) {
    const std::int64_t deleted =
        deleteShotAttribute(*studio.store, speakerKey) + deleteShotAttribute(*studio.store, speakersKey);
    if (deleted > 0) invalidateIndex(studio);
}

// Does nothing without a speaker model or while faces are switched off in the settings.
void queueSpeakerWork(Studio& studio) {
    const std::optional<std::string> model = speakerModel(studio);
    if (!model || !facesEnabled(*studio.store)) return;
    StudioStore& store = *studio.store;
    // Must come before the pending clips are read, so that clips analyzed by another model are
    // picked up in the same call.
    for (ClipID clip : clipsWithOtherSpeakerModel(store, *model)) updateSpeakerState(store, clip, IndexState::pending);
    const Date now = Date::now();
    std::vector<ClipID> clips = clipsPendingSpeakers(store, IndexState::pending, studio.indexer.me, now);
    // Clips still marked as being indexed are queued after the pending ones, so work that was cut
    // short is taken up again.
    const std::vector<ClipID> interrupted = clipsPendingSpeakers(store, IndexState::indexing, studio.indexer.me, now);
    clips.insert(clips.end(), interrupted.begin(), interrupted.end());
    enqueueSpeakers(studio.indexer, clips);
}

// Answers how much the queue grew: from 2 clips to 5 gives 3. With `all`, the clips whose own
// indexing is finished are first set back to pending; the others keep their state.
std::int64_t requeueSpeakerWork(Studio& studio, bool all) {
    if (!studio.indexer.speakers || !facesEnabled(*studio.store)) return 0;
    if (all)
        for (const Project& project : projects(*studio.store))
            for (const Clip& clip : clipsIn(*studio.store, project.id))
                if (clip.indexState == IndexState::indexed)
                    updateSpeakerState(*studio.store, clip.id, IndexState::pending);
    const std::int64_t before = speakerQueueSize(studio);
    queueSpeakerWork(studio);
    return speakerQueueSize(studio) - before;
}

VoiceMatcher::People peopleByID(Studio& studio) {
    VoiceMatcher::People byID;
    for (Person& person : people(*studio.store)) byID.emplace(person.id, std::move(person));
    return byID;
}

VoiceMatcher::Places clipPlaces(Studio& studio, ProjectID project) {
    VoiceMatcher::Places places;
    for (auto& [clip, place] : clipPlaces(*studio.store, project))
        places.emplace(clip, VoiceMatcher::Place{place.recordedAt, std::move(place.path)});
    return places;
}

// Turns whose clip has no place are dropped. Those of one project keep their relative order, which
// the callers' results follow.
std::unordered_map<ProjectID, std::vector<StoredTurn>> turnsByProject(Studio& studio,
                                                                      const std::vector<StoredTurn>& turns) {
    const auto places = clipPlaces(*studio.store, std::nullopt);
    std::unordered_map<ProjectID, std::vector<StoredTurn>> byProject;
    for (const StoredTurn& stored : turns)
        if (const auto place = places.find(stored.turn.clipID); place != places.end())
            byProject[place->second.project].push_back(stored);
    return byProject;
}

// Looks at the state of the speaker stage, not at that of the clip's indexing as a whole, so shots
// get speaker rows only once their voices have been analyzed.
std::unordered_set<ClipID> speakerDoneClips(Studio& studio, ProjectID project) {
    std::unordered_set<ClipID> done;
    for (const Clip& clip : clipsIn(*studio.store, project))
        if (speakerState(*studio.store, clip.id) == IndexState::indexed) done.insert(clip.id);
    return done;
}

} // namespace tarnix
