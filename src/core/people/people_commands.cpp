/*
 * Changes who is who and keeps the changes undoable. An editing command reads what it is about to
 * overwrite, applies a redo closure to the store, runs the people sweep so that automatic matches
 * follow, and registers closures that repeat or reverse the change. These closures capture ids and
 * rows by value, because they run after the command has returned. The old state has to be read
 * before the change, as the former owners are overwritten by it. Two helpers stand beside the
 * commands: one leaves out faces that do not fit a group, the other cuts a face's picture from its
 * clip.
 */
#include "core/people/people_commands.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/footage/clip_access.h"
#include "core/footage/footage_state.h"
#include "core/indexing/indexer.h"
#include "core/people/command_detail.h"
#include "core/people/face_matching.h"
#include "core/people/people_sweep.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "core/studio/studio_error.h"
#include "core/studio/undo.h"
#include "domain/base/text.h"
#include "domain/numeric/unit_vector.h"
#include "media/embed/embedding_similarity.h"
#include "media/media_source.h"
#include "store/clips.h"
#include "store/faces.h"
#include "store/people.h"
#include "store/people_changes.h"
#include "store/speaker_turns.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

// What a person's removal takes with it and its undo brings back: the
// person rows, who their faces and turns were, and the "not this person"
// marks that go with a deleted person.
struct Removal {
    std::vector<Person> people;
    std::vector<FaceAssignmentEntry> faces;
    std::vector<TurnAssignmentEntry> turns;
    std::vector<std::pair<FaceID, PersonID>> marks;

    // Looks up what hangs on the people by their ids, so it must run before the merge or delete
    // that takes those rows away.
    static Removal read(StudioStore& store, std::vector<Person> people) {
        std::vector<PersonID> ids;
        for (const Person& person : people) ids.push_back(person.id);
        return Removal{std::move(people), faceAssignmentsOfPeople(store, ids), turnAssignmentsOfPeople(store, ids),
                       faceMarksOfPeople(store, ids)};
    }

    void restore(StudioStore& store) const {
        // The person rows come back first, under their old ids and creation times, because the
        // marks and assignments below refer to people by id.
        for (const Person& person : people) insertPerson(store, person.name, person.id, person.createdAt);
        // Before the assignments: marking releases automatic matches.
        restoreFaceMarks(store, marks);
        writeFaceAssignments(store, faces);
        writeTurnAssignments(store, turns);
    }
};

} // namespace

void requirePersonName(const std::string& name) {
    if (!Person::isValid(name)) throw StudioError(StudioError::Case::invalidPersonName);
}

void registerPeopleUndo(Studio& studio, const std::string& undoName, std::function<void(StudioStore&)> redo,
                        std::function<void(StudioStore&)> undo) {
    registerUndo(studio, UndoStep{undoName,
                                  [&studio, undo = std::move(undo)] {
                                      undo(*studio.store);
                                      refreshVoices(studio);
                                  },
                                  [&studio, redo = std::move(redo)] {
                                      redo(*studio.store);
                                      refreshVoices(studio);
                                  },
                                  {},
                                  {}});
}

void applyPeopleEdit(Studio& studio, const std::string& undoName, std::function<void(StudioStore&)> redo,
                     std::function<void(StudioStore&)> undo) {
    redo(*studio.store);
    refreshVoices(studio);
    // Registered only once the change and the sweep have gone through: if either throws, no undo
    // step is left behind. The closures are moved here because this is their last use.
    registerPeopleUndo(studio, undoName, std::move(redo), std::move(undo));
}

Person namePerson(Studio& studio, const std::vector<FaceID>& faces, const std::string& name) {
    requirePersonName(name);
    return runCommand(studio, "name_person", countDetail(Person::clean(name) + " ", faces.size()), [&] {
        StudioStore& store = *studio.store;
        // Covers all the faces given, also those left out below, since the sweep may give them to
        // the newly named person.
        const std::vector<FaceAssignmentEntry> snapshot = faceAssignments(store, faces);
        // Worked out once and captured, so that redo assigns the same faces even if the model or
        // the threshold has changed since.
        const std::vector<FaceID> chosen = coherentFaces(studio, faces);
        return assignToNamedPerson(
            studio, name, "Name Person",
            [chosen](StudioStore& to, PersonID person) { assignFacesToPerson(to, chosen, person); },
            [snapshot](StudioStore& to) { writeFaceAssignments(to, snapshot); });
    });
}

Person assignToNamedPerson(Studio& studio, const std::string& name, const std::string& undoName,
                           const std::function<void(StudioStore&, PersonID)>& assign,
                           const std::function<void(StudioStore&)>& restore) {
    StudioStore& store = *studio.store;
    const std::optional<Person> existing = personNamed(store, name);
    const Person person = existing ? *existing : insertPerson(store, name);
    const bool created = !existing;
    assign(store, person.id);
    refreshVoices(studio);
    registerPeopleUndo(
        studio, undoName,
        [assign, created, person](StudioStore& to) {
            // Redo makes the person again with the id and creation time of the first run, so that
            // later undo steps naming this id still fit.
            if (created) insertPerson(to, person.name, person.id, person.createdAt);
            assign(to, person.id);
        },
        [restore, created, person](StudioStore& to) {
            // The former owners are written back before the person made here is deleted, so the
            // assigned rows no longer point at that person by then. Somebody who had the name
            // already is left standing.
            restore(to);
            if (created) deletePerson(to, person.id);
        });
    return person;
}

std::vector<Person> people(Studio& studio) { return people(*studio.store); }

Person existingPerson(Studio& studio, PersonID id) {
    std::optional<Person> found = person(*studio.store, id);
    if (!found) throw noSuchRow("person", id.raw);
    return std::move(*found);
}

void requireFaces(Studio& studio, const std::vector<FaceID>& faces) {
    for (FaceID id : faces)
        if (!face(*studio.store, id)) throw noSuchRow("face", id.raw);
}

void setPerson(Studio& studio, PersonID id, const std::string& name) {
    requirePersonName(name);
    StudioStore& store = *studio.store;
    const std::optional<Person> current = person(store, id);
    if (!current) return;
    // Handled before the command below is opened, so taking over a used name is one merge with one
    // undo step. Giving person 4 the name of person 7 folds 4 into 7, and 7 keeps its id. When the
    // holder is this same person, the rename goes on.
    if (const std::optional<Person> holder = personNamed(store, name); holder && holder->id != id)
        return mergePeople(studio, {id}, holder->id);
    if (canonicallyEqual(current->name, name)) return;
    runCommand(studio, "set_person", Person::clean(name), [&] {
        applyPeopleEdit(
            studio, "Rename Person", [id, name](StudioStore& to) { renamePerson(to, id, name); },
            [id, old = current->name](StudioStore& to) { renamePerson(to, id, old); });
    });
}

void mergePeople(Studio& studio, const std::vector<PersonID>& people, PersonID into) {
    std::vector<PersonID> others;
    // Keeps the survivor off the list of people to be folded away: merging 3, 5 and 7 into 5
    // leaves 3 and 7. If nobody remains, no command is opened.
    for (PersonID id : people)
        if (id != into) others.push_back(id);
    if (others.empty()) return;
    runCommand(studio, "merge_people", countDetail("", others.size()), [&] {
        // The others would be deleted into nothing.
        existingPerson(studio, into);
        StudioStore& store = *studio.store;
        std::vector<Person> records;
        // People already gone are passed over, so undo does not bring back a row that was not
        // there before the merge.
        for (PersonID id : others)
            if (std::optional<Person> found = person(store, id)) records.push_back(std::move(*found));
        const Removal removal = Removal::read(store, std::move(records));
        applyPeopleEdit(
            studio, "Merge People", [others, into](StudioStore& to) { mergePeople(to, others, into); },
            [removal](StudioStore& to) { removal.restore(to); });
    });
}

void removePerson(Studio& studio, PersonID id) {
    StudioStore& store = *studio.store;
    std::optional<Person> found = person(store, id);
    if (!found) return;
    runCommand(studio, "remove_person", found->key(), [&] {
        const Removal removal = Removal::read(store, {*found});
        applyPeopleEdit(
            studio, "Delete Person", [id](StudioStore& to) { deletePerson(to, id); },
            [removal](StudioStore& to) { removal.restore(to); });
    });
}

void setFacePerson(Studio& studio, const std::vector<FaceID>& faces, std::optional<PersonID> person) {
    if (faces.empty()) return;
    runCommand(studio, "set_face_person", countDetail("", faces.size()), [&] {
        // Called for its check alone: an unknown person throws here, before anything is read or
        // changed.
        if (person) existingPerson(studio, *person);
        StudioStore& store = *studio.store;
        const std::vector<FaceAssignmentEntry> snapshot = faceAssignments(store, faces);
        applyPeopleEdit(
            studio, person ? "Assign Face" : "Not This Person",
            [faces, person](StudioStore& to) { assignFacesToPerson(to, faces, person); },
            [snapshot](StudioStore& to) { writeFaceAssignments(to, snapshot); });
    });
}

std::int64_t refreshPeople(Studio& studio) {
    return runCommand(studio, "refresh_people", std::nullopt, [&] { return refreshVoices(studio); });
}

std::vector<FaceID> coherentFaces(Studio& studio, const std::vector<FaceID>& faces) {
    // Two embeddings of unit length lie equally near their centre, so fewer than 3 faces cannot
    // show which one does not belong.
    if (faces.size() < 3 || !studio.indexer.faces) return faces;
    const std::unordered_set<FaceID> given(faces.begin(), faces.end());
    std::vector<StoredFace> kept;
    // Faces of another model or without an embedding cannot be compared. They drop out here, and
    // stay out of the result once at least one compared face agrees with the centre.
    for (StoredFace& stored : storedFaces(*studio.store, studio.indexer.faces->name()))
        if (given.contains(stored.face.id) && !stored.embedding.empty()) kept.push_back(std::move(stored));
    if (kept.size() < 3) return faces;
    std::vector<float> centre(kept.front().embedding.size(), 0.0f);
    for (const StoredFace& stored : kept)
        if (stored.embedding.size() == centre.size())
            for (std::size_t i = 0; i < centre.size(); ++i) centre[i] += stored.embedding[i];
    // Without a usable direction, as when the embeddings cancel each other out, there is nothing
    // to measure against and all the faces are kept.
    if (!normalizeToUnitLength(centre)) return faces;
    const float threshold = faceOptions(studio).assignThreshold;
    std::vector<FaceID> retained;
    // With a threshold of 0.5 and similarities of 0.8, 0.5 and 0.3, the first two faces stay.
    for (const StoredFace& stored : kept)
        if (embeddingSimilarity(stored.embedding, centre) >= threshold) retained.push_back(stored.face.id);
    return retained.empty() ? faces : retained;
}

std::optional<Picture> faceImage(Studio& studio, FaceID id) {
    const std::optional<Face> found = face(*studio.store, id);
    if (!found) return std::nullopt;
    const std::optional<Clip> owner = clip(*studio.store, found->clipID);
    if (!owner) return std::nullopt;
    const Picture frame = studio.footage.decodes.withSlot({}, [&] {
        const ClipAccess::Scoped file = studio.access->read(*owner, Reader::stills);
        // Ends the file access on every way out of the lambda, also when reading the picture
        // throws, but only where the access is a scoped one.
        struct End {
            const ClipAccess::Scoped& file;
            ~End() {
                if (file.scoped) file.stop();
            }
        } end{file};
        return studio.adapters.media->picture(file.url, found->time, 1280, {});
    });
    const auto width = static_cast<double>(frame.width());
    const auto height = static_cast<double>(frame.height());
    // Face boxes are fractions of the frame, so the edges are scaled to pixels, and floor and ceil
    // round them outward. In a frame 1000 pixels wide, a box at x 0.5 with width 0.25 gets 87.5
    // pixels of margin on either side, from 412 to 838. Near the border an edge can fall outside
    // the frame, even below zero.
    const auto left = static_cast<std::int64_t>(std::floor((found->x - 0.35 * found->width) * width));
    const auto top = static_cast<std::int64_t>(std::floor((found->y - 0.35 * found->height) * height));
    const auto right = static_cast<std::int64_t>(std::ceil((found->x + 1.35 * found->width) * width));
    const auto bottom = static_cast<std::int64_t>(std::ceil((found->y + 1.35 * found->height) * height));
    std::optional<Picture> crop = frame.cropped(left, top, right - left, bottom - top);
    // When no crop comes back, the caller gets the whole frame rather than nothing.
    return crop ? std::move(*crop) : frame;
}

} // namespace tarnix
