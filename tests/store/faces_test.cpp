/*
 * Checks how faces are stored for a clip and what survives when they are replaced. replaceFaces
 * swaps the faces of a clip, ties them to shots by time, and carries the user's decisions and "not
 * this person" marks over to new faces close enough to the old ones. The tests set up states the
 * store calls do not produce directly with raw SQL, then read back through the store. Further
 * tests cover which clips are due for face work and how faces are found by model and by a person's
 * name.
 */
#include <gtest/gtest.h>

#include "store/clips.h"
#include "store/faces.h"
#include "store/people.h"
#include "store/shots.h"
#include "studio_fixture.h"
#include "support/utc_times.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

using testing::nov14;

// The fixed width and height of 0.25 matter to the carry-over tests, where half of them, 0.125, is
// the limit for how far a corner may move.
NewFace newFace(double time, double x = 0.5, double y = 0.5, std::vector<float> embedding = {1, 2}) {
    return NewFace{time, x, y, 0.25, 0.25, 0.9, std::move(embedding)};
}

// Declaration order matters: the project, the clip and the two people are created in `studio`, so
// it has to be built before them.
struct FacesTest : ::testing::Test {
    StudioFixture studio;
    ProjectID project = studio.addProject();
    ClipID clip = studio.addClip(project, "/m/a.mov");
    PersonID ann = insertPerson(*studio.store, "Ann").id;
    PersonID bob = insertPerson(*studio.store, "Bob").id;

    // Writes one face and gives it the assignment pair as a sweep or the user
    // would have left it.
    FaceID faceWith(const NewFace& face, std::optional<PersonID> person, const char* assigned) {
        // Emptied first so that the following call finds no old face. Otherwise a decision or mark
        // from an earlier case could carry over into the face being set up.
        replaceFaces(*studio.store, clip, "dlib", {});
        replaceFaces(*studio.store, clip, "dlib", {face});
        const FaceID id = faces(*studio.store, clip).at(0).id;
        // A null `assigned` is written as an empty value, meaning no decision. "user" with no
        // person is a different state: the user has pinned the face to nobody.
        studio.sql->run("UPDATE face SET person_id = ?, assigned = ? WHERE id = ?",
                        {person, assigned ? Value(assigned) : Value(), id});
        return id;
    }
};

TEST_F(FacesTest, EachFaceTakesTheShotItsTimeFallsIn) {
    const std::vector<float> vector(StudioStore::vectorValues);
    // The shots leave a gap from 4 to 5 and nothing before 1, so that times outside every shot can
    // be tried.
    const std::vector<Shot> shots =
        replaceShots(*studio.store, clip, {{{1, 3}, 1, vector}, {{3, 4}, 3, vector}, {{5, 6}, 5, vector}});
    struct Case {
        double time;
        std::optional<ShotID> shot;
    };
    // The results fit one rule: a face takes the last shot that starts at or before its time,
    // whatever that shot's end. At 3 that is the second shot, at 4.5 still the second, at 9 the
    // third, and at 0.5 there is none.
    const std::vector<Case> cases{
        {0.5, std::nullopt}, // before every shot
        {1, shots[0].id},    {3, shots[1].id}, // the end of one shot is the start of the next
        {4.5, shots[1].id}, // in a gap: the shot before
        {6, shots[2].id}, // at the end of the last shot
        {9, shots[2].id},
    };
    std::vector<NewFace> faces;
    for (const Case& c : cases) faces.push_back(newFace(c.time));
    EXPECT_EQ(replaceFaces(*studio.store, clip, "dlib", faces), static_cast<std::int64_t>(cases.size()));
    const std::vector<Face> stored = tarnix::faces(*studio.store, clip);
    ASSERT_EQ(stored.size(), cases.size());
    // Comparing by index works because the cases are listed in ascending time, the order in which
    // faces are read back.
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(stored[i].shotID, cases[i].shot) << cases[i].time;

    // A clip without shots still accepts faces; they are stored with no shot.
    const ClipID bare = studio.addClip(project, "/m/b.mov");
    replaceFaces(*studio.store, bare, "dlib", {newFace(2)});
    EXPECT_EQ(tarnix::faces(*studio.store, bare).at(0).shotID, std::nullopt);
}

TEST_F(FacesTest, UserDecisionsCarryOverOnlyWithinStrictTolerances) {
    // The old face sits at 10 s, corner (0.5, 0.5); the new face is 0.25 wide
    // and high, so the corners must be closer than 0.125.
    struct Case {
        const char* what;
        std::optional<PersonID> oldPerson;
        const char* oldAssigned;
        NewFace face;
        std::optional<PersonID> person;
        std::optional<FaceAssignment> assignment;
    };
    // The limits are exclusive. A shift of 0.24 s and 0.12 in each direction keeps the decision,
    // while exactly 0.25 s or exactly 0.125 loses it. 10.25, 0.625 and 0.375 are exact in binary,
    // so those cases do land on the limit. An automatic assignment is dropped even at the same
    // place, and a pin to nobody is kept.
    const std::vector<Case> cases{
        {"same place", ann, "user", newFace(10), ann, FaceAssignment::user},
        {"just inside", ann, "user", newFace(10.24, 0.62, 0.38), ann, FaceAssignment::user},
        {"a quarter second away", ann, "user", newFace(10.25), std::nullopt, std::nullopt},
        {"half the width away", ann, "user", newFace(10, 0.625), std::nullopt, std::nullopt},
        {"half the height away", ann, "user", newFace(10, 0.5, 0.375), std::nullopt, std::nullopt},
        {"pinned to nobody", std::nullopt, "user", newFace(10), std::nullopt, FaceAssignment::user},
        {"automatic", ann, "auto", newFace(10), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        faceWith(newFace(10), c.oldPerson, c.oldAssigned);
        replaceFaces(*studio.store, clip, "dlib", {c.face});
        const Face face = faces(*studio.store, clip).at(0);
        EXPECT_EQ(face.personID, c.person) << c.what;
        EXPECT_EQ(face.assignment, c.assignment) << c.what;
    }
}

TEST_F(FacesTest, MarksCarryOverToEveryNearbyNewFace) {
    const FaceID old = faceWith(newFace(10), std::nullopt, nullptr);
    setFacesNotPerson(*studio.store, {old}, ann, true);
    setFacesNotPerson(*studio.store, {old}, bob, true);
    // The first new face is 0.1 s away at the same corner and the third has moved by 0.05 both
    // ways, so both inherit the marks. The second is 0.4 to the right, beyond the 0.125 limit.
    replaceFaces(*studio.store, clip, "dlib", {newFace(10.1), newFace(10.1, 0.9), newFace(10, 0.45, 0.55)});
    const std::vector<Face> faces = tarnix::faces(*studio.store, clip);
    const auto exclusions = faceExclusions(*studio.store);
    // Two entries, one for each new face that inherited marks; the replaced face leaves none
    // behind.
    EXPECT_EQ(exclusions.size(), 2u);
    for (const Face& face : faces) {
        const auto marks = exclusions.find(face.id);
        // The exact comparison relies on x being read back as the same double that was written.
        if (face.x == 0.9)
            EXPECT_EQ(marks, exclusions.end());
        else
            EXPECT_EQ(marks->second, (std::unordered_set<PersonID>{ann, bob}));
    }

    // Replacing with an empty list is how a clip's faces are cleared, and their marks go with
    // them.
    EXPECT_EQ(replaceFaces(*studio.store, clip, "dlib", {}), 0);
    EXPECT_EQ(faceCount(*studio.store), 0);
    EXPECT_TRUE(faceExclusions(*studio.store).empty());
}

TEST_F(FacesTest, AFailedReplacementKeepsTheOldFaces) {
    faceWith(newFace(10), ann, "user");
    // A person removed behind the store's back makes the carried insert fail.
    studio.sql->run("PRAGMA foreign_keys = OFF");
    // With foreign key checks on, this delete could not leave the face pointing at a missing
    // person. The new face at 10 then inherits Ann and breaks the constraint.
    studio.sql->run("DELETE FROM person WHERE id = ?", {ann});
    EXPECT_THROW(replaceFaces(*studio.store, clip, "dlib", {newFace(10), newFace(20)}), SQLiteError);
    const std::vector<Face> faces = tarnix::faces(*studio.store, clip);
    // The replacement is all or nothing: the old face is still there and the new one at 20 was not
    // kept.
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].personID, ann);
}

TEST_F(FacesTest, FaceWorkIsIndexedClipsNoLiveIndexerHolds) {
    const ClipID mine = studio.addClip(project, "/m/mine.mov");
    const ClipID stale = studio.addClip(project, "/m/stale.mov");
    const ClipID held = studio.addClip(project, "/m/held.mov");
    const ClipID unindexed = studio.addClip(project, "/m/new.mov");
    studio.sql->run("UPDATE clip SET index_state = 'indexed' WHERE id <> ?", {unindexed});
    // The heartbeats straddle the limit: 61 seconds old counts as abandoned, 59 as still held.
    // This clip's heartbeat is current, but it belongs to the indexer that asks, so it does not
    // block the work.
    studio.sql->run("UPDATE clip SET indexer = 'me', heartbeat = ? WHERE id = ?", {nov14, mine});
    studio.sql->run("UPDATE clip SET indexer = 'other', heartbeat = ? WHERE id = ?", {nov14 - 61, stale});
    studio.sql->run("UPDATE clip SET indexer = 'other', heartbeat = ? WHERE id = ?", {nov14 - 59, held});

    std::vector<ClipID> pending;
    for (const Clip& c : clipsPendingFaces(*studio.store, IndexState::pending, IndexerID{"me", 1}, Date{nov14}))
        pending.push_back(c.id);
    // `clip` qualifies because no indexer has claimed it. `held` is left out for its live owner
    // and `unindexed` because it has not been indexed yet.
    EXPECT_EQ(pending, (std::vector<ClipID>{clip, mine, stale}));

    updateFaceState(*studio.store, clip, IndexState::indexing);
    EXPECT_EQ(tarnix::clip(*studio.store, clip)->faceState, IndexState::indexing);
    EXPECT_EQ(clipsPendingFaces(*studio.store, IndexState::indexing, IndexerID{"me", 1}, Date{nov14}).at(0).id, clip);

    studio.sql->run("UPDATE clip SET face_state = 'indexed'");
    // No indexer is passed here, so `mine` with its current heartbeat counts as held and is not
    // reset, unlike in the query above.
    EXPECT_EQ(resetFaceStates(*studio.store, Date{nov14}), 2); // clip and stale: free or stale, and indexed
    EXPECT_EQ(studio.text("SELECT face_state FROM clip WHERE id = ?", {held}), "indexed");
}

TEST_F(FacesTest, ReadsByClipIdAndModel) {
    // Written latest first on purpose: faces() sorts by time, so the face at 3 becomes faces[1].
    replaceFaces(*studio.store, clip, "old", {newFace(3, 0.1, 0.2, {0.5f, -1.5f}), newFace(1)});
    const ClipID other = studio.addClip(project, "/m/b.mov");
    replaceFaces(*studio.store, other, "new", {newFace(2, 0.5, 0.5, {})});

    const std::vector<Face> faces = tarnix::faces(*studio.store, clip);
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[0].time, 1);
    const Face expected{faces[1].id, clip, std::nullopt, 3, 0.1, 0.2, 0.25, 0.25, 0.9, std::nullopt, std::nullopt};
    EXPECT_EQ(faces[1], expected);
    EXPECT_EQ(face(*studio.store, faces[1].id), expected);
    EXPECT_EQ(face(*studio.store, FaceID(999)), std::nullopt);
    EXPECT_EQ(faceCount(*studio.store), 3);

    const std::vector<StoredFace> old = storedFaces(*studio.store, "old");
    ASSERT_EQ(old.size(), 2u);
    // storedFaces gives the face at 3 first, as it was written, so its order differs from that of
    // faces().
    EXPECT_EQ(old[0], (StoredFace{expected, {0.5f, -1.5f}}));
    const std::vector<StoredFace> all = storedFaces(*studio.store, std::nullopt);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(all[2].embedding.empty());
    // Asks for clips with faces from a model other than the one named, so the clip with "old"
    // faces is found and the one with "new" faces is not.
    EXPECT_EQ(clipsWithOtherFaceModel(*studio.store, "new"), std::vector<ClipID>{clip});

    // An unknown word in the column reads as no assignment and does not make the read fail.
    studio.sql->run("UPDATE face SET assigned = 'maybe' WHERE id = ?", {faces[0].id});
    EXPECT_EQ(face(*studio.store, faces[0].id)->assignment, std::nullopt);
}

TEST_F(FacesTest, FaceTimesOfPeopleMatchNamesByTheirKey) {
    // The double space, the comma and the capitals are there to be evened out by the key; the
    // lookups below leave them out or change them.
    const PersonID zoe = insertPerson(*studio.store, "Zoë  ÄNGEL, Jr").id;
    replaceFaces(*studio.store, clip, "dlib", {newFace(5), newFace(2, 0.1), newFace(9, 0.9)});
    const std::vector<Face> faces = tarnix::faces(*studio.store, clip);
    // After sorting, the indexes stand for the times 2, 5 and 9. Zoë gets 2 by the user and 5
    // automatically, and both count; 9 is Bob's and must stay out.
    studio.sql->run("UPDATE face SET person_id = ?, assigned = 'user' WHERE id = ?", {zoe, faces[0].id});
    studio.sql->run("UPDATE face SET person_id = ?, assigned = 'auto' WHERE id = ?", {zoe, faces[1].id});
    studio.sql->run("UPDATE face SET person_id = ?, assigned = 'user' WHERE id = ?", {bob, faces[2].id});

    const std::unordered_map<ClipID, std::vector<double>> expected{{clip, {2, 5}}};
    EXPECT_EQ(faceTimesOfPeople(*studio.store, {Person::clean("Zoë  ÄNGEL, Jr")}), expected);
    // A name that matches nobody adds nothing and does not spoil the other match.
    EXPECT_EQ(faceTimesOfPeople(*studio.store, {"zoë ängel jr", "nobody"}), expected);
    EXPECT_EQ(faceTimesOfPeople(*studio.store, {"ZOË ÄNGEL JR"}), expected);
    // An empty list of names finds no faces; it does not mean everybody.
    EXPECT_TRUE(faceTimesOfPeople(*studio.store, {}).empty());
    // Accents are part of the key, so "zoe" fails to match, and a first name alone would not be
    // the full key either.
    EXPECT_TRUE(faceTimesOfPeople(*studio.store, {"zoe"}).empty());
}

} // namespace
} // namespace tarnix
