#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/id.h"
#include "domain/footage/picture.h"
#include "domain/people/person.h"

namespace tarnix {

class Studio;
class StudioStore;

// Who is who: naming faces, renaming, merging and removing people, and
// assigning single faces by hand. Each command is one undo step and runs the
// people sweep after its change, as do its undo and redo. A name without
// words throws StudioError invalidPersonName before anything is timed.

// Everyone named, by name, with their faces and voices counted by who
// assigned them; not a command.
std::vector<Person> people(Studio& studio);

// Names a group of faces, joining the person who has that name already;
// with 3 faces or more, those unlike the group's centre are left out.
// Throws the studio's invalid-name error for a name no person may have.
void requirePersonName(const std::string& name);
// Registers a people edit's undo step; voices are refreshed after undo and
// redo alike, since whose voice is whose follows who is who.
void registerPeopleUndo(Studio& studio, const std::string& undoName, std::function<void(StudioStore&)> redo,
                        std::function<void(StudioStore&)> undo);
// Applies `redo` now, refreshes the voices and registers the undo step.
void applyPeopleEdit(Studio& studio, const std::string& undoName, std::function<void(StudioStore&)> redo,
                     std::function<void(StudioStore&)> undo);
// Answers the person as found or created.
Person namePerson(Studio& studio, const std::vector<FaceID>& faces, const std::string& name);
// The shared body of naming faces or voices: hands what `assign` assigns to
// the person of that name, made when there is none, sweeps, and registers
// the undo step, which writes back what `restore` restores and drops a
// person made here.
Person assignToNamedPerson(Studio& studio, const std::string& name, const std::string& undoName,
                           const std::function<void(StudioStore&, PersonID)>& assign,
                           const std::function<void(StudioStore&)>& restore);
// A name another person has merges this person into that one.
void setPerson(Studio& studio, PersonID person, const std::string& name);
// The person, or the faces, a command is about to write. An id that names
// none is refused with "There is no person <id>." ("There is no face
// <id>.") before anything is written, where the store would only fail on
// its foreign key.
Person existingPerson(Studio& studio, PersonID id);
void requireFaces(Studio& studio, const std::vector<FaceID>& faces);
// Folds the people (the survivor among them ignored) into `into`, which
// must exist when there is anyone to fold.
void mergePeople(Studio& studio, const std::vector<PersonID>& people, PersonID into);
// The person goes; their faces and voices are free to be named again.
void removePerson(Studio& studio, PersonID person);
// Confirms the faces as the person, or pins them to nobody without one.
void setFacePerson(Studio& studio, const std::vector<FaceID>& faces, std::optional<PersonID> person);
// The sweep as a command; answers its count of automatic assignments.
std::int64_t refreshPeople(Studio& studio);

// The faces of a naming that agree with its centre under the current face
// model; all of them when fewer than 3 could be compared or none agrees.
std::vector<FaceID> coherentFaces(Studio& studio, const std::vector<FaceID>& faces);

// The face with a margin of 35% of its box on every side, from a picture of
// its clip at the face's time; nothing when the face or its clip is gone.
std::optional<Picture> faceImage(Studio& studio, FaceID face);

} // namespace tarnix
