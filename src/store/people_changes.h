#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/base/id.h"
#include "store/people.h"
#include "store/speaker_turns.h"
#include "store/studio_store.h"

namespace tarnix {

// What the people commands and sweep read and write beside the people's own
// rows: the sweep's writes of only what changed since it read, and the
// snapshots that undo brings back.

// Each row becomes the person's automatic match, or free without one. Rows
// the user decided on after the sweep read them are left alone. One
// transaction.
void writeSweptFaces(StudioStore& store, const std::vector<std::pair<FaceID, std::optional<PersonID>>>& rows);
void writeSweptTurns(StudioStore& store, const std::vector<std::pair<SpeakerTurnID, std::optional<PersonID>>>& rows);

// Frees the automatic and undecided rows made by any other model.
void freeFacesOfOtherModels(StudioStore& store, const std::string& model);
void freeTurnsOfOtherModels(StudioStore& store, const std::string& model);

// Deletes the shots' attribute of that key; answers how many rows went.
std::int64_t deleteShotAttributeOf(StudioStore& store, const std::string& key, const std::vector<ShotID>& shots);

// "count:highest id:sum of ids:sum of places" of the faces of that model; it
// changes whenever faces are added, deleted or replaced.
std::string faceStamp(StudioStore& store, const std::string& model);
// Who the faces of that model belong to, in id order.
std::vector<FaceAssignmentEntry> faceAssignmentsOfModel(StudioStore& store, const std::string& model);

// The assignments of every face of any model that belongs to one of them.
std::vector<FaceAssignmentEntry> faceAssignmentsOfPeople(StudioStore& store, const std::vector<PersonID>& people);

// The "not this person" marks naming one of them, and writing them back.
std::vector<std::pair<FaceID, PersonID>> faceMarksOfPeople(StudioStore& store, const std::vector<PersonID>& people);
void restoreFaceMarks(StudioStore& store, const std::vector<std::pair<FaceID, PersonID>>& marks);

} // namespace tarnix
