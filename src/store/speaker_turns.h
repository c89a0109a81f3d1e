#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "domain/footage/speaker_turn.h"
#include "domain/people/face_assignment.h"
#include "domain/time/time_range.h"
#include "store/studio_store.h"

namespace tarnix {

// Speaker turns: the speaker work queue, replacing a clip's turns, their
// listings and assignments.
struct NewTurn {
    TimeRange range;
    std::int64_t speaker = 0;
    std::vector<float> embedding;

    bool operator==(const NewTurn&) const = default;
};

struct StoredTurn {
    SpeakerTurn turn;
    std::vector<float> embedding;

    bool operator==(const StoredTurn&) const = default;
};

struct TurnAssignmentEntry {
    SpeakerTurnID turn;
    std::optional<PersonID> person;
    std::optional<FaceAssignment> assignment;

    bool operator==(const TurnAssignmentEntry&) const = default;
};

struct TurnCounts {
    std::int64_t confirmed = 0; // assigned by the user
    std::int64_t inferred = 0; // assigned by voice matching

    bool operator==(const TurnCounts&) const = default;
};

struct ShotSpan {
    ShotID shot;
    TimeRange range;

    bool operator==(const ShotSpan&) const = default;
};

struct ClipPlace {
    ProjectID project;
    std::optional<Date> recordedAt;
    std::string path;

    bool operator==(const ClipPlace&) const = default;
};

std::optional<IndexState> speakerState(StudioStore& store, ClipID clip);
void updateSpeakerState(StudioStore& store, ClipID clip, IndexState state);
std::vector<ClipID> clipsPendingSpeakers(StudioStore& store, IndexState state, const IndexerID& indexer, Date now);
std::vector<ClipID> clipsWithOtherSpeakerModel(StudioStore& store, const std::string& model);

// The user's pins carry over to new turns that overlap an old pinned turn
// by more than half the shorter of the two.
std::int64_t replaceSpeakerTurns(StudioStore& store, ClipID clip, const std::string& model,
                                 const std::vector<NewTurn>& turns);
std::vector<SpeakerTurn> speakerTurns(StudioStore& store, ClipID clip);
std::vector<SpeakerTurn> speakerTurnsWithIDs(StudioStore& store, const std::vector<SpeakerTurnID>& turns);
std::vector<StoredTurn> storedTurns(StudioStore& store, const std::optional<std::string>& model,
                                    std::optional<ProjectID> project);
std::int64_t speakerTurnCount(StudioStore& store);

// "count:highest id:sum of ids:sum of starts:sum of ends"; it changes
// whenever turns are added, deleted or replaced.
std::string speakerTurnStamp(StudioStore& store);
std::unordered_map<PersonID, TurnCounts> turnCountsByPerson(StudioStore& store);
std::unordered_map<ClipID, std::vector<ShotSpan>> allShotSpans(StudioStore& store);
std::unordered_map<ClipID, ClipPlace> clipPlaces(StudioStore& store, std::optional<ProjectID> project);

// No person pins the turns to nobody.
void assignTurnsToPerson(StudioStore& store, const std::vector<SpeakerTurnID>& turns, std::optional<PersonID> person);
std::vector<TurnAssignmentEntry> turnAssignments(StudioStore& store, const std::vector<SpeakerTurnID>& turns);
std::vector<TurnAssignmentEntry> turnAssignmentsOfPeople(StudioStore& store, const std::vector<PersonID>& people);
void writeTurnAssignments(StudioStore& store, const std::vector<TurnAssignmentEntry>& entries);

// Replaces the previous matching's result; turns the user pinned stay.
void writeAutoTurnAssignments(StudioStore& store, const std::vector<std::pair<SpeakerTurnID, PersonID>>& pairs);
void moveTurnsToPerson(StudioStore& store, const std::vector<PersonID>& people, PersonID person);
void resetSpeakerTurns(StudioStore& store);

} // namespace tarnix
