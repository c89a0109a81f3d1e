#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/people/face_assignment.h"
#include "domain/people/person.h"
#include "store/studio_store.h"

namespace tarnix {

// People and every write of the person a face belongs to.
struct FaceAssignmentEntry {
    FaceID face;
    std::optional<PersonID> person;
    std::optional<FaceAssignment> assignment;

    bool operator==(const FaceAssignmentEntry&) const = default;
};

std::vector<Person> people(StudioStore& store);
std::optional<Person> person(StudioStore& store, PersonID id);
std::optional<Person> personNamed(StudioStore& store, const std::string& name);

// With an id, the row comes back under it (undo and redo).
Person insertPerson(StudioStore& store, const std::string& name, std::optional<PersonID> id = std::nullopt,
                    std::optional<Date> created = std::nullopt);
void renamePerson(StudioStore& store, PersonID id, const std::string& name);
void deletePerson(StudioStore& store, PersonID id);
void mergePeople(StudioStore& store, const std::vector<PersonID>& people, PersonID target);
void resetPeople(StudioStore& store);

// No person pins the faces to nobody.
void assignFacesToPerson(StudioStore& store, const std::vector<FaceID>& faces, std::optional<PersonID> person);
std::vector<FaceAssignmentEntry> faceAssignments(StudioStore& store, const std::vector<FaceID>& faces);
void writeFaceAssignments(StudioStore& store, const std::vector<FaceAssignmentEntry>& entries);

// Replaces the previous sweep's result; faces the user pinned stay.
void writeAutoFaceAssignments(StudioStore& store, const std::vector<std::pair<FaceID, PersonID>>& pairs);
void unassignFaces(StudioStore& store, const std::vector<FaceID>& faces);
void setFacesNotPerson(StudioStore& store, const std::vector<FaceID>& faces, PersonID person, bool marked);

} // namespace tarnix
