/*
 * Exercises the person store on a studio database: listing with counts, lookup by name, delete,
 * merge, reset, and the assignment of faces and speaker turns. The fixture seeds one clip, two
 * people and four faces, and its helpers write assignments and read single entries back. An
 * assignment is a pair of person and kind, where user means set by hand and automatic means
 * guessed by a sweep. Many of the tests set up both kinds and then check which of them an
 * operation keeps, moves or clears. Results are read through the store's own functions, with raw
 * SQL for row counts and clip states.
 */
#include <gtest/gtest.h>

#include "store/faces.h"
#include "store/people.h"
#include "store/speaker_turns.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

// Members initialise from top to bottom, so their order matters: the clip needs the project, and
// addFaces uses both studio and clip. GoogleTest builds a new instance for each test, so this
// seeding runs before every one of them.
struct PeopleTest : ::testing::Test {
    StudioFixture studio;
    ProjectID project = studio.addProject();
    ClipID clip = studio.addClip(project, "/m/a.mov");
    // Fixed dates, 100 for Ann and 200 for Bob, let the tests compare whole Person values.
    PersonID ann = insertPerson(*studio.store, "Ann", std::nullopt, Date{100}).id;
    PersonID bob = insertPerson(*studio.store, "Bob", std::nullopt, Date{200}).id;
    std::vector<FaceID> faces = addFaces(4);

    // Writes the faces in one call and then reads the clip back to learn their ids. The first
    // value of each face is its index, so a count of 4 gives 0, 1, 2 and 3 and no two faces are
    // equal.
    std::vector<FaceID> addFaces(int count) {
        std::vector<NewFace> found;
        for (int i = 0; i < count; ++i) found.push_back(NewFace{double(i), 0.1, 0.1, 0.2, 0.2, 1, {1}});
        replaceFaces(*studio.store, clip, "dlib", found);
        std::vector<FaceID> ids;
        // The namespace is spelled out because the member named faces hides the function of that
        // name inside this struct.
        for (const Face& face : tarnix::faces(*studio.store, clip)) ids.push_back(face.id);
        return ids;
    }

    // Writes the pair exactly as given. A null person with kind user pins the face to nobody,
    // while null for both leaves it unassigned, open to the next sweep.
    void setFace(FaceID face, std::optional<PersonID> person, std::optional<FaceAssignment> assignment) {
        writeFaceAssignments(*studio.store, {{face, person, assignment}});
    }

    // Ids without a row are left out of the result, so at(0) throws for a missing face and fails
    // the test instead of yielding a blank entry.
    FaceAssignmentEntry entry(FaceID face) { return faceAssignments(*studio.store, {face}).at(0); }

    // Turn i runs from i to i + 0.5, so turns never overlap: a count of 3 gives 0 to 0.5, 1 to 1.5
    // and 2 to 2.5.
    std::vector<SpeakerTurnID> addTurns(int count) {
        std::vector<NewTurn> turns;
        for (int i = 0; i < count; ++i) turns.push_back(NewTurn{{double(i), i + 0.5}, 0, {}});
        replaceSpeakerTurns(*studio.store, clip, "voice", turns);
        std::vector<SpeakerTurnID> ids;
        for (const SpeakerTurn& turn : speakerTurns(*studio.store, clip)) ids.push_back(turn.id);
        return ids;
    }
};

TEST_F(PeopleTest, PeopleListInByteOrderWithTheirCounts) {
    // Tells byte order from alphabetical order: a lowercase "a" has a higher byte value than "A"
    // or "B", so "alice" comes last, while a sort that ignores case would put her first.
    const PersonID lower = insertPerson(*studio.store, "alice", std::nullopt, Date{300}).id;
    setFace(faces[0], ann, FaceAssignment::user);
    setFace(faces[1], ann, FaceAssignment::automatic);
    setFace(faces[2], ann, FaceAssignment::automatic);
    setFace(faces[3], std::nullopt, FaceAssignment::user); // pinned to nobody: nobody's count
    const std::vector<SpeakerTurnID> turns = addTurns(3);
    assignTurnsToPerson(*studio.store, {turns[0], turns[1]}, bob);
    writeAutoTurnAssignments(*studio.store, {{turns[2], bob}});

    // The last four numbers are hand-set faces, guessed faces, hand-set voices and guessed voices.
    // Ann has one user face and two automatic ones, giving 1, 2, 0, 0; Bob has two hand-set turns
    // and one from the sweep, giving 0, 0, 2, 1. A person with nothing assigned is still listed,
    // with zeros.
    EXPECT_EQ(people(*studio.store), (std::vector<Person>{{ann, "Ann", Date{100}, 1, 2, 0, 0},
                                                          {bob, "Bob", Date{200}, 0, 0, 2, 1},
                                                          {lower, "alice", Date{300}, 0, 0, 0, 0}}));
    EXPECT_EQ(person(*studio.store, bob), (Person{bob, "Bob", Date{200}, 0, 0, 2, 1}));
    EXPECT_EQ(person(*studio.store, PersonID(999)), std::nullopt);
}

TEST_F(PeopleTest, NamesAreOnePersonPerKey) {
    const Person made = insertPerson(*studio.store, "Mary  Jane, Watson");
    EXPECT_EQ(made.confirmed + made.inferred + made.voicesConfirmed + made.voicesInferred, 0);
    // Case, commas and extra spaces do not count towards the key, so all three spellings reach the
    // same person.
    for (const char* name : {"mary jane watson", "MARY, JANE  WATSON", " Mary Jane Watson "})
        EXPECT_EQ(personNamed(*studio.store, name).value().id, made.id) << name;
    // The whole key must match; a first name alone finds nobody.
    EXPECT_EQ(personNamed(*studio.store, "Mary"), std::nullopt);

    EXPECT_THROW(insertPerson(*studio.store, "mary jane watson"), SQLiteError);
    // The name is free here, but the requested id already belongs to Ann, so the insert is refused
    // rather than overwriting her.
    EXPECT_THROW(insertPerson(*studio.store, "Carl", ann), SQLiteError);
    EXPECT_THROW(renamePerson(*studio.store, bob, "ANN"), SQLiteError);
    // The new spelling has the same key as the old one. A person must not collide with themselves,
    // so this rename goes through while Bob's rename to "ANN" does not.
    renamePerson(*studio.store, made.id, "MARY JANE WATSON");
    EXPECT_EQ(person(*studio.store, made.id)->name, "MARY JANE WATSON");

    // Undo and redo bring a person back under its old id and date.
    deletePerson(*studio.store, made.id);
    const Person back = insertPerson(*studio.store, "Mary", made.id, Date{42});
    // The counts left out here default to zero, which is what a person brought back without faces
    // or turns must show.
    EXPECT_EQ(back, (Person{made.id, "Mary", Date{42}}));
    EXPECT_EQ(person(*studio.store, made.id), back);
}

TEST_F(PeopleTest, DeletingAPersonFreesItsFacesAndTurns) {
    setFace(faces[0], ann, FaceAssignment::user);
    setFace(faces[1], ann, FaceAssignment::automatic);
    // Bob's face is the control: deleting Ann must leave it alone.
    setFace(faces[2], bob, FaceAssignment::user);
    const std::vector<SpeakerTurnID> turns = addTurns(1);
    assignTurnsToPerson(*studio.store, turns, ann);
    deletePerson(*studio.store, ann);
    // Both kinds end fully unassigned. If only the person were cleared on the hand-set face, it
    // would read as pinned to nobody and later sweeps would pass over it.
    for (FaceID face : {faces[0], faces[1]})
        EXPECT_EQ(entry(face), (FaceAssignmentEntry{face, std::nullopt, std::nullopt}));
    EXPECT_EQ(entry(faces[2]).person, bob);
    EXPECT_EQ(turnAssignments(*studio.store, turns).at(0), (TurnAssignmentEntry{turns[0], std::nullopt, std::nullopt}));
    EXPECT_EQ(person(*studio.store, ann), std::nullopt);
}

TEST_F(PeopleTest, MergingMovesFacesAndTurnsKeepingHowTheyWereAssigned) {
    const PersonID cat = insertPerson(*studio.store, "Cat").id;
    setFace(faces[0], ann, FaceAssignment::user);
    setFace(faces[1], cat, FaceAssignment::automatic);
    setFace(faces[2], bob, FaceAssignment::user);
    // Marks a face as not Ann, to see what becomes of the mark once Ann is merged away.
    setFacesNotPerson(*studio.store, {faces[3]}, ann, true);
    const std::vector<SpeakerTurnID> turns = addTurns(1);
    assignTurnsToPerson(*studio.store, turns, cat);

    mergePeople(*studio.store, {bob}, bob); // only the target: nothing
    EXPECT_EQ(people(*studio.store).size(), 3u);
    // The sources include the target and name Ann twice. Bob must not be removed as a source of
    // his own merge, and the repeat must do no harm.
    mergePeople(*studio.store, {ann, bob, cat, ann}, bob);
    EXPECT_EQ(entry(faces[0]), (FaceAssignmentEntry{faces[0], bob, FaceAssignment::user}));
    // The kind moves along unchanged: a guess for Cat becomes a guess for Bob, not a confirmed
    // face.
    EXPECT_EQ(entry(faces[1]), (FaceAssignmentEntry{faces[1], bob, FaceAssignment::automatic}));
    EXPECT_EQ(turnAssignments(*studio.store, turns).at(0), (TurnAssignmentEntry{turns[0], bob, FaceAssignment::user}));
    // The mark against Ann disappears with her and is not turned into a mark against Bob.
    EXPECT_TRUE(faceExclusions(*studio.store).empty());
    const std::vector<Person> left = people(*studio.store);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, bob);
}

TEST_F(PeopleTest, ResetPeopleEmptiesFacesTurnsAndPeopleAndSetsEveryStageToPending) {
    const ClipID fresh = studio.addClip(project, "/m/b.mov");
    // The two clips start from different mixes of indexed, indexing and failed, so the reset is
    // seen to work from several states. The second clip has no faces or turns, so its states must
    // be reset even with nothing to delete.
    studio.sql->run(
        "UPDATE clip SET index_state = 'indexed', face_state = 'indexed', speaker_state = 'failed' WHERE id = ?",
        {clip});
    studio.sql->run(
        "UPDATE clip SET index_state = 'failed', face_state = 'indexing', speaker_state = 'indexed' WHERE id = ?",
        {fresh});
    setFace(faces[0], ann, FaceAssignment::user);
    setFacesNotPerson(*studio.store, {faces[1]}, bob, true);
    addTurns(2);
    resetPeople(*studio.store);
    for (const char* table : {"face", "face_not", "speaker_turn", "person"})
        EXPECT_EQ(studio.text(std::string("SELECT COUNT(*) FROM ") + table), "0") << table;
    // Counts clips where both states are pending, so 2 means that neither clip missed either
    // column.
    EXPECT_EQ(studio.text("SELECT COUNT(*) FROM clip WHERE face_state = 'pending' AND speaker_state = 'pending'"), "2");
}

TEST_F(PeopleTest, AutomaticSweepsReplaceTheLastSweepAndNeverTouchPinnedFaces) {
    setFace(faces[0], ann, FaceAssignment::user);
    setFace(faces[1], std::nullopt, FaceAssignment::user);
    setFace(faces[2], bob, FaceAssignment::automatic);
    // The sweep proposes Bob for both pinned faces on purpose; without that, the test could not
    // tell skipped from not mentioned.
    writeAutoFaceAssignments(*studio.store, {{faces[0], bob}, {faces[1], bob}, {faces[3], ann}});
    // The third face held a guess from before and is absent from this sweep, so it is cleared; the
    // fourth was free and takes the new guess.
    const std::vector<FaceAssignmentEntry> after{{faces[0], ann, FaceAssignment::user},
                                                 {faces[1], std::nullopt, FaceAssignment::user},
                                                 {faces[2], std::nullopt, std::nullopt},
                                                 {faces[3], ann, FaceAssignment::automatic}};
    EXPECT_EQ(faceAssignments(*studio.store, faces), after);

    // An empty sweep is not a no-op: it still withdraws the previous guesses, and pins stay.
    writeAutoFaceAssignments(*studio.store, {});
    EXPECT_EQ(entry(faces[3]), (FaceAssignmentEntry{faces[3], std::nullopt, std::nullopt}));
    EXPECT_EQ(entry(faces[0]).person, ann);
    EXPECT_EQ(entry(faces[1]).assignment, FaceAssignment::user);
}

TEST_F(PeopleTest, MarkingNotAPersonClearsOnlyTheSweepsGuessOfThatPerson) {
    setFace(faces[0], ann, FaceAssignment::user);
    setFace(faces[1], ann, FaceAssignment::automatic);
    setFace(faces[2], bob, FaceAssignment::automatic);
    setFacesNotPerson(*studio.store, {faces[0], faces[1], faces[2]}, ann, true);
    // Repeating a mark must neither throw nor add a row, which is why the count below is 3 and not
    // 4.
    setFacesNotPerson(*studio.store, {faces[0]}, ann, true);
    // A hand assignment outlives a contradicting mark; the automatic guess of Ann on the next face
    // does not.
    EXPECT_EQ(entry(faces[0]), (FaceAssignmentEntry{faces[0], ann, FaceAssignment::user}));
    EXPECT_EQ(entry(faces[1]), (FaceAssignmentEntry{faces[1], std::nullopt, std::nullopt}));
    EXPECT_EQ(entry(faces[2]), (FaceAssignmentEntry{faces[2], bob, FaceAssignment::automatic}));
    EXPECT_EQ(studio.text("SELECT COUNT(*) FROM face_not"), "3");

    // Passing false takes marks away, here two of the three, so just the one on the third face
    // remains.
    setFacesNotPerson(*studio.store, {faces[0], faces[1]}, ann, false);
    const auto exclusions = faceExclusions(*studio.store);
    ASSERT_EQ(exclusions.size(), 1u);
    EXPECT_EQ(exclusions.at(faces[2]), std::unordered_set<PersonID>{ann});
}

TEST_F(PeopleTest, HandAssignmentsAndTheirUndo) {
    assignFacesToPerson(*studio.store, {faces[0], faces[1]}, ann);
    // No person here means a decision that the face is nobody, stored with kind user.
    assignFacesToPerson(*studio.store, {faces[2]}, std::nullopt);
    // The unknown id 999 is skipped without a placeholder, so the result can be shorter than the
    // request and must not be matched to it by index.
    EXPECT_EQ(faceAssignments(*studio.store, {faces[0], FaceID(999), faces[2]}),
              (std::vector<FaceAssignmentEntry>{{faces[0], ann, FaceAssignment::user},
                                                {faces[2], std::nullopt, FaceAssignment::user}}));
    EXPECT_TRUE(faceAssignments(*studio.store, {}).empty());
    EXPECT_THROW(assignFacesToPerson(*studio.store, {faces[3]}, PersonID(999)), SQLiteError);

    // Unlike assigning to nobody, this clears the kind as well.
    unassignFaces(*studio.store, {faces[0]});
    EXPECT_EQ(entry(faces[0]), (FaceAssignmentEntry{faces[0], std::nullopt, std::nullopt}));
    // Undo needs to put back any earlier pair, so this write also replaces a pin: the third face
    // goes from pinned to nobody to a guess of Bob, which a sweep could not do.
    writeFaceAssignments(*studio.store,
                         {{faces[1], std::nullopt, std::nullopt}, {faces[2], bob, FaceAssignment::automatic}});
    EXPECT_EQ(entry(faces[1]), (FaceAssignmentEntry{faces[1], std::nullopt, std::nullopt}));
    EXPECT_EQ(entry(faces[2]), (FaceAssignmentEntry{faces[2], bob, FaceAssignment::automatic}));
}

} // namespace
} // namespace tarnix
