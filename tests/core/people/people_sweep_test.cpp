/*
 * These cases put people, faces and speaker turns into the store by hand, run the sweep or a
 * switch, and look at what was rewritten. One group covers names that came from another face
 * model: the sweep compares them with the current vectors and records the model it checked. Others
 * cover when the search index has to reload, how clips are counted and queued for work, and what
 * turning faces on or off leaves behind. An attribute reads "(none)" when a shot does not carry
 * it, and is empty when it is there without a value.
 */
#include <gtest/gtest.h>

#include "core/people/face_work.h"
#include "core/people/people_commands.h"
#include "core/people/voice_sweep.h"
#include "core/search/index_loader.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/faces.h"
#include "store/people.h"
#include "store/settings.h"
#include "store/speaker_turns.h"
#include "support/people_fixture.h"

namespace tarnix {
namespace {

using testing::axis;
using testing::near;

// Names carried over from an earlier face model, checked by the SFace model.
struct CarriedNamesTest : testing::PeopleStudio {
    CarriedNamesTest() : PeopleStudio("sface-test") {}

    // The order of these members matters, since faces are added to the clip initialized before
    // them.
    ClipID clip = addClip("/m/a.mov");
    PersonID ann = insertPerson(store, "Ann").id;
    // The first two faces are alike and the third is not, so it is the one whose name the model
    // disputes.
    std::vector<FaceID> faces = addFaces(clip, {{0.1, axis(0)}, {0.2, near(0, 1)}, {0.3, axis(4)}});

    // Writes the names straight into the store, with no command and no sweep, so they stand
    // unchecked until refreshPeople runs.
    void carryAnnOver() { assignFacesToPerson(store, faces, ann); }
};

TEST_F(CarriedNamesTest, TheNameTheModelDisagreesWithIsClearedOncePerModel) {
    carryAnnOver();
    refreshPeople(studio);
    // Two faces near axis 0 back each other up, while the one on axis 4 loses the name.
    EXPECT_EQ(face(store, faces[2])->personID, std::nullopt);
    EXPECT_EQ(face(store, faces[0])->personID, ann);
    EXPECT_TRUE(testing::logged("faces: 1 carried names the sface-test analyzer does not agree with, cleared"));
    // The recorded model name is what keeps the check from running again on later sweeps.
    EXPECT_EQ(facesCheckedModel(store), "sface-test");

    // Confirmed again by hand, it stays: the check ran for this model.
    setFacePerson(studio, {faces[2]}, ann);
    EXPECT_EQ(face(store, faces[2])->personID, ann);
}

TEST_F(CarriedNamesTest, NothingIsCheckedWhileAClipHoldsAnotherModelsFaces) {
    carryAnnOver();
    const ClipID old = addClip("/m/old.mov");
    // A single face of another model in another clip is enough to hold the check back for the
    // whole studio.
    replaceFaces(store, old, "dlib-facecrop-v1", {{0.1, 0.4, 0.4, 0.2, 0.2, 0.8, axis(0)}});
    refreshPeople(studio);
    EXPECT_EQ(face(store, faces[2])->personID, ann);
    // Nothing is recorded, so the check is still due once the old faces are replaced.
    EXPECT_EQ(facesCheckedModel(store), std::nullopt);
}

struct PeopleSweepTest : testing::PeopleStudio {};

TEST_F(PeopleSweepTest, OnlyASweepThatChangesARowMakesTheIndexReload) {
    const ClipID clip = addClip("/m/a.mov");
    const std::vector<FaceID> faces = addFaces(clip, {{0.1, axis(0)}, {0.2, near(0, 1)}});
    const PersonID ann = insertPerson(store, "Ann").id;
    assignFacesToPerson(store, faces, ann);
    // Loading the index clears the stale flag, so a flag found afterwards was set by the sweep.
    const auto sweepLeavesStale = [&] {
        loadIndex(studio, std::vector{project});
        EXPECT_FALSE(indexLoader(studio).stale);
        refreshPeople(studio);
        return indexLoader(studio).stale;
    };
    // The first sweep writes the person attribute of the shot, which is a change. The next two
    // find it already written.
    EXPECT_TRUE(sweepLeavesStale());
    EXPECT_EQ(attribute("person", shotsOf(clip)[0]), "ann");
    EXPECT_FALSE(sweepLeavesStale());
    EXPECT_FALSE(sweepLeavesStale());

    // A new clip brings rows that are not written yet, so the flag is set once more.
    const ClipID next = addClip("/m/b.mov");
    assignFacesToPerson(store, addFaces(next, {{0.1, axis(0)}}), ann);
    EXPECT_TRUE(sweepLeavesStale());
    EXPECT_EQ(attribute("person", shotsOf(next)[0]), "ann");
}

TEST_F(PeopleSweepTest, FaceCountsTakeIndexedClipsByTheirFaceState) {
    const struct {
        IndexState visual, faces;
    } clips[] = {{IndexState::indexed, IndexState::indexed},  {IndexState::indexed, IndexState::indexed},
                 {IndexState::indexed, IndexState::failed},   {IndexState::indexed, IndexState::pending},
                 {IndexState::indexed, IndexState::indexing}, {IndexState::pending, IndexState::indexed}};
    // The counter gives every clip its own path, from 1.mov to 6.mov.
    int made = 0;
    for (const auto& c : clips) {
        const ClipID clip = addClip("/m/" + std::to_string(++made) + ".mov");
        setIndexState(store, clip, c.visual, std::nullopt);
        updateFaceState(store, clip, c.faces);
    }
    // Two clips are done, two are waiting (pending and indexing) and one failed. The sixth is left
    // out because its visual index is not ready, although its faces are.
    EXPECT_EQ(faceCounts(studio), (StageCounts{2, 2, 1}));
}

TEST_F(PeopleSweepTest, ANameThatIsALabelNamesItsCategory) {
    struct Case {
        const char* name;
        std::optional<std::string> attribute;
    };
    // Case and outer spaces do not matter, so "  dog " still meets the label. A name that is no
    // label, or an empty one, gives nothing.
    for (const Case& c :
         {Case{"Dog", "subject"}, Case{"  dog ", "subject"}, Case{"Ann", std::nullopt}, Case{"", std::nullopt}})
        EXPECT_EQ(labelClash(studio, c.name), c.attribute) << c.name;
}

TEST_F(PeopleSweepTest, RequeueingSpeakerWorkCountsWhatTheQueueGained) {
    // The pump must not take the queue before it is read.
    studio.indexer.withState([](Indexer::State& state) { state.speakerRunning = true; });
    const ClipID done = addClip("/m/a.mov");
    const ClipID waiting = addClip("/m/b.mov");
    for (const ClipID clip : {done, waiting}) {
        setIndexState(store, clip, IndexState::indexed, std::nullopt);
        setAudioState(store, clip, IndexState::indexed, std::nullopt);
    }
    // This makes one clip wait for speaker work, while the other keeps its finished state.
    updateSpeakerState(store, waiting, IndexState::pending);
    setFacesEnabled(store, false);
    EXPECT_EQ(requeueSpeakerWork(studio, false), 0) << "faces off";
    setFacesEnabled(store, true);
    EXPECT_EQ(requeueSpeakerWork(studio, false), 1);
    // All of them: the clip whose turns were done is heard again too.
    EXPECT_EQ(requeueSpeakerWork(studio, true), 1);
    // The flag was raised by hand with no work behind it, so it is lowered by hand too.
    studio.indexer.withState([](Indexer::State& state) { state.speakerRunning = false; });
}

struct FaceSwitchTest : testing::PeopleStudio {};

TEST_F(FaceSwitchTest, DiscardingForgetsEveryPersonAndTheUndoHistory) {
    const ClipID clip = addClip("/m/a.mov");
    const std::vector<FaceID> faces = addFaces(clip, {{0.1, axis(0)}});
    addTurns(clip, {{{0, 1}, 0, axis(0)}});
    // The second argument switches faces on or off, and the third asks for stored data to be
    // discarded.
    setFacesEnabled(studio, true, false);
    namePerson(studio, faces, "Ann");
    // Both attributes have to be there first, or their absence at the end would prove nothing.
    ASSERT_EQ(attribute("person", shotsOf(clip)[0]), "ann");
    ASSERT_NE(attribute("speaker", shotsOf(clip)[0]), "(none)");

    setFacesEnabled(studio, false, true);
    EXPECT_FALSE(facesEnabled(store));
    EXPECT_TRUE(people(store).empty());
    EXPECT_EQ(faceCount(store), 0);
    EXPECT_EQ(speakerTurnCount(store), 0);
    EXPECT_EQ(attribute("person", shotsOf(clip)[0]), "(none)");
    EXPECT_EQ(attribute("speaker", shotsOf(clip)[0]), "(none)");
    // The naming before the discard cannot be undone either, as the rows it would restore are
    // gone.
    EXPECT_FALSE(studio.undoManager.canUndo());
    EXPECT_EQ(timedActions().back(), "set_faces_enabled off+discard");
}

TEST_F(FaceSwitchTest, TurningFacesOffIsUndoneAndTheSameValueRegistersNothing) {
    setFacesEnabled(studio, true, false);
    // The repeated call changes nothing and registers no undo step, so a single undo empties the
    // history.
    setFacesEnabled(studio, true, false);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Turn On Faces");
    studio.undoManager.undo();
    EXPECT_FALSE(facesEnabled(store));
    EXPECT_FALSE(studio.undoManager.canUndo());
}

} // namespace
} // namespace tarnix
