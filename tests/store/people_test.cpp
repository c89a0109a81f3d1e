#include <gtest/gtest.h>

#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

struct PeopleTest : ::testing::Test {
    StudioFixture studio;
    ProjectID project = studio.addProject();
    ClipID clip = studio.addClip(project, "/m/a.mov");
    PersonID ann = studio.store->insertPerson("Ann", std::nullopt, Date{100}).id;
    PersonID bob = studio.store->insertPerson("Bob", std::nullopt, Date{200}).id;
    std::vector<FaceID> faces = addFaces(4);

    std::vector<FaceID> addFaces(int count) {
        std::vector<StudioStore::NewFace> found;
        for (int i = 0; i < count; ++i) found.push_back(StudioStore::NewFace{double(i), 0.1, 0.1, 0.2, 0.2, 1, {1}});
        studio.store->replaceFaces(clip, "dlib", found);
        std::vector<FaceID> ids;
        for (const Face& face : studio.store->faces(clip)) ids.push_back(face.id);
        return ids;
    }

    void setFace(FaceID face, std::optional<PersonID> person, std::optional<FaceAssignment> assignment) {
        studio.store->writeFaceAssignments({{face, person, assignment}});
    }

    StudioStore::FaceAssignmentEntry entry(FaceID face) { return studio.store->faceAssignments({face}).at(0); }

    std::vector<SpeakerTurnID> addTurns(int count) {
        std::vector<StudioStore::NewTurn> turns;
        for (int i = 0; i < count; ++i) turns.push_back(StudioStore::NewTurn{{double(i), i + 0.5}, 0, {}});
        studio.store->replaceSpeakerTurns(clip, "voice", turns);
        std::vector<SpeakerTurnID> ids;
        for (const SpeakerTurn& turn : studio.store->speakerTurns(clip)) ids.push_back(turn.id);
        return ids;
    }
};

TEST_F(PeopleTest, PeopleListInByteOrderWithTheirCounts) {
    const PersonID lower = studio.store->insertPerson("alice", std::nullopt, Date{300}).id;
    setFace(faces[0], ann, FaceAssignment::user);
    setFace(faces[1], ann, FaceAssignment::automatic);
    setFace(faces[2], ann, FaceAssignment::automatic);
    setFace(faces[3], std::nullopt, FaceAssignment::user);  // pinned to nobody: nobody's count
    const std::vector<SpeakerTurnID> turns = addTurns(3);
    studio.store->assignTurnsToPerson({turns[0], turns[1]}, bob);
    studio.store->writeAutoTurnAssignments({{turns[2], bob}});

    EXPECT_EQ(studio.store->people(), (std::vector<Person>{{ann, "Ann", Date{100}, 1, 2, 0, 0},
                                                           {bob, "Bob", Date{200}, 0, 0, 2, 1},
                                                           {lower, "alice", Date{300}, 0, 0, 0, 0}}));
    EXPECT_EQ(studio.store->person(bob), (Person{bob, "Bob", Date{200}, 0, 0, 2, 1}));
    EXPECT_EQ(studio.store->person(PersonID(999)), std::nullopt);
}

TEST_F(PeopleTest, NamesAreOnePersonPerKey) {
    const Person made = studio.store->insertPerson("Mary  Jane, Watson");
    EXPECT_EQ(made.confirmed + made.inferred + made.voicesConfirmed + made.voicesInferred, 0);
    for (const char* name : {"mary jane watson", "MARY, JANE  WATSON", " Mary Jane Watson "})
        EXPECT_EQ(studio.store->personNamed(name).value().id, made.id) << name;
    EXPECT_EQ(studio.store->personNamed("Mary"), std::nullopt);

    EXPECT_THROW(studio.store->insertPerson("mary jane watson"), SQLiteError);
    EXPECT_THROW(studio.store->insertPerson("Carl", ann), SQLiteError);
    EXPECT_THROW(studio.store->renamePerson(bob, "ANN"), SQLiteError);
    studio.store->renamePerson(made.id, "MARY JANE WATSON");
    EXPECT_EQ(studio.store->person(made.id)->name, "MARY JANE WATSON");

    // Undo and redo bring a person back under its old id and date.
    studio.store->deletePerson(made.id);
    const Person back = studio.store->insertPerson("Mary", made.id, Date{42});
    EXPECT_EQ(back, (Person{made.id, "Mary", Date{42}}));
    EXPECT_EQ(studio.store->person(made.id), back);
}

TEST_F(PeopleTest, DeletingAPersonFreesItsFacesAndTurns) {
    setFace(faces[0], ann, FaceAssignment::user);
    setFace(faces[1], ann, FaceAssignment::automatic);
    setFace(faces[2], bob, FaceAssignment::user);
    const std::vector<SpeakerTurnID> turns = addTurns(1);
    studio.store->assignTurnsToPerson(turns, ann);
    studio.store->deletePerson(ann);
    for (FaceID face : {faces[0], faces[1]})
        EXPECT_EQ(entry(face), (StudioStore::FaceAssignmentEntry{face, std::nullopt, std::nullopt}));
    EXPECT_EQ(entry(faces[2]).person, bob);
    EXPECT_EQ(studio.store->turnAssignments(turns).at(0),
              (StudioStore::TurnAssignmentEntry{turns[0], std::nullopt, std::nullopt}));
    EXPECT_EQ(studio.store->person(ann), std::nullopt);
}

TEST_F(PeopleTest, MergingMovesFacesAndTurnsKeepingHowTheyWereAssigned) {
    const PersonID cat = studio.store->insertPerson("Cat").id;
    setFace(faces[0], ann, FaceAssignment::user);
    setFace(faces[1], cat, FaceAssignment::automatic);
    setFace(faces[2], bob, FaceAssignment::user);
    studio.store->setFacesNotPerson({faces[3]}, ann, true);
    const std::vector<SpeakerTurnID> turns = addTurns(1);
    studio.store->assignTurnsToPerson(turns, cat);

    studio.store->mergePeople({bob}, bob);  // only the target: nothing
    EXPECT_EQ(studio.store->people().size(), 3u);
    studio.store->mergePeople({ann, bob, cat, ann}, bob);
    EXPECT_EQ(entry(faces[0]), (StudioStore::FaceAssignmentEntry{faces[0], bob, FaceAssignment::user}));
    EXPECT_EQ(entry(faces[1]), (StudioStore::FaceAssignmentEntry{faces[1], bob, FaceAssignment::automatic}));
    EXPECT_EQ(studio.store->turnAssignments(turns).at(0),
              (StudioStore::TurnAssignmentEntry{turns[0], bob, FaceAssignment::user}));
    EXPECT_TRUE(studio.store->faceExclusions().empty());
    const std::vector<Person> left = studio.store->people();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, bob);
}

TEST_F(PeopleTest, ResetPeopleEmptiesFacesTurnsAndPeopleAndSetsEveryStageToPending) {
    const ClipID fresh = studio.addClip(project, "/m/b.mov");
    studio.sql->run("UPDATE clip SET index_state = 'indexed', face_state = 'indexed', speaker_state = 'failed' WHERE id = ?",
                    {clip});
    studio.sql->run("UPDATE clip SET index_state = 'failed', face_state = 'indexing', speaker_state = 'indexed' WHERE id = ?",
                    {fresh});
    setFace(faces[0], ann, FaceAssignment::user);
    studio.store->setFacesNotPerson({faces[1]}, bob, true);
    addTurns(2);
    studio.store->resetPeople();
    for (const char* table : {"face", "face_not", "speaker_turn", "person"})
        EXPECT_EQ(studio.text(std::string("SELECT COUNT(*) FROM ") + table), "0") << table;
    EXPECT_EQ(studio.text("SELECT COUNT(*) FROM clip WHERE face_state = 'pending' AND speaker_state = 'pending'"), "2");
}

TEST_F(PeopleTest, AutomaticSweepsReplaceTheLastSweepAndNeverTouchPinnedFaces) {
    setFace(faces[0], ann, FaceAssignment::user);
    setFace(faces[1], std::nullopt, FaceAssignment::user);
    setFace(faces[2], bob, FaceAssignment::automatic);
    studio.store->writeAutoFaceAssignments({{faces[0], bob}, {faces[1], bob}, {faces[3], ann}});
    const std::vector<StudioStore::FaceAssignmentEntry> after{{faces[0], ann, FaceAssignment::user},
                                                              {faces[1], std::nullopt, FaceAssignment::user},
                                                              {faces[2], std::nullopt, std::nullopt},
                                                              {faces[3], ann, FaceAssignment::automatic}};
    EXPECT_EQ(studio.store->faceAssignments(faces), after);

    studio.store->writeAutoFaceAssignments({});
    EXPECT_EQ(entry(faces[3]), (StudioStore::FaceAssignmentEntry{faces[3], std::nullopt, std::nullopt}));
    EXPECT_EQ(entry(faces[0]).person, ann);
    EXPECT_EQ(entry(faces[1]).assignment, FaceAssignment::user);
}

TEST_F(PeopleTest, MarkingNotAPersonClearsOnlyTheSweepsGuessOfThatPerson) {
    setFace(faces[0], ann, FaceAssignment::user);
    setFace(faces[1], ann, FaceAssignment::automatic);
    setFace(faces[2], bob, FaceAssignment::automatic);
    studio.store->setFacesNotPerson({faces[0], faces[1], faces[2]}, ann, true);
    studio.store->setFacesNotPerson({faces[0]}, ann, true);
    EXPECT_EQ(entry(faces[0]), (StudioStore::FaceAssignmentEntry{faces[0], ann, FaceAssignment::user}));
    EXPECT_EQ(entry(faces[1]), (StudioStore::FaceAssignmentEntry{faces[1], std::nullopt, std::nullopt}));
    EXPECT_EQ(entry(faces[2]), (StudioStore::FaceAssignmentEntry{faces[2], bob, FaceAssignment::automatic}));
    EXPECT_EQ(studio.text("SELECT COUNT(*) FROM face_not"), "3");

    studio.store->setFacesNotPerson({faces[0], faces[1]}, ann, false);
    const auto exclusions = studio.store->faceExclusions();
    ASSERT_EQ(exclusions.size(), 1u);
    EXPECT_EQ(exclusions.at(faces[2]), std::unordered_set<PersonID>{ann});
}

TEST_F(PeopleTest, HandAssignmentsAndTheirUndo) {
    studio.store->assignFacesToPerson({faces[0], faces[1]}, ann);
    studio.store->assignFacesToPerson({faces[2]}, std::nullopt);
    EXPECT_EQ(studio.store->faceAssignments({faces[0], FaceID(999), faces[2]}),
              (std::vector<StudioStore::FaceAssignmentEntry>{{faces[0], ann, FaceAssignment::user},
                                                             {faces[2], std::nullopt, FaceAssignment::user}}));
    EXPECT_TRUE(studio.store->faceAssignments({}).empty());
    EXPECT_THROW(studio.store->assignFacesToPerson({faces[3]}, PersonID(999)), SQLiteError);

    studio.store->unassignFaces({faces[0]});
    EXPECT_EQ(entry(faces[0]), (StudioStore::FaceAssignmentEntry{faces[0], std::nullopt, std::nullopt}));
    studio.store->writeFaceAssignments({{faces[1], std::nullopt, std::nullopt}, {faces[2], bob, FaceAssignment::automatic}});
    EXPECT_EQ(entry(faces[1]), (StudioStore::FaceAssignmentEntry{faces[1], std::nullopt, std::nullopt}));
    EXPECT_EQ(entry(faces[2]), (StudioStore::FaceAssignmentEntry{faces[2], bob, FaceAssignment::automatic}));
}

} // namespace
} // namespace tarnix
