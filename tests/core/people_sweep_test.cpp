/*
 * Two behaviours are checked on a fixture studio: how a sweep treats names given under another
 * face model, and what switching faces on and off does to stored data. For the first, names are
 * written straight to the store and refreshPeople then judges them by the current vectors. For the
 * second, the switch is flipped through its command, and the store, the shot attributes and the
 * undo history are compared.
 */
#include <gtest/gtest.h>

#include "core/people/face_work.h"
#include "core/people/people_commands.h"
#include "people_fixture.h"
#include "store/people.h"
#include "store/settings.h"

namespace tarnix {
namespace {

using testing::axis;
using testing::near;

// Names carried over from an earlier face model, checked by the SFace model.
struct CarriedNamesTest : testing::PeopleStudio {
    // The studio runs under this model name, which the log line and the checked-model setting
    // below must repeat.
    CarriedNamesTest() : PeopleStudio("sface-test") {}

    ClipID clip = addClip("/m/a.mov");
    PersonID ann = insertPerson(store, "Ann").id;
    // Needs the clip above to be initialized first. The third vector points along another axis
    // than the first two, which makes it the odd one out.
    std::vector<FaceID> faces = addFaces(clip, {{0.1, axis(0)}, {0.2, near(0, 1)}, {0.3, axis(4)}});

    void carryAnnOver() { assignFacesToPerson(store, faces, ann); }
};

TEST_F(CarriedNamesTest, TheNameTheModelDisagreesWithIsClearedOncePerModel) {
    carryAnnOver();
    refreshPeople(studio);
    // The disputed name is cleared, while the person and the names on the other faces stay.
    EXPECT_EQ(face(store, faces[2])->personID, std::nullopt);
    EXPECT_EQ(face(store, faces[0])->personID, ann);
    EXPECT_TRUE(testing::logged("faces: 1 carried names the sface-test analyzer does not agree with, cleared"));
    // Once this is stored, a later sweep leaves names alone, as the hand-given one below shows.
    EXPECT_EQ(facesCheckedModel(store), "sface-test");

    // Confirmed again by hand, it stays: the check ran for this model.
    setFacePerson(studio, {faces[2]}, ann);
    EXPECT_EQ(face(store, faces[2])->personID, ann);
}

TEST_F(CarriedNamesTest, NothingIsCheckedWhileAClipHoldsAnotherModelsFaces) {
    carryAnnOver();
    const ClipID old = addClip("/m/old.mov");
    // Faces of two models cannot be judged together, so this one old face postpones the check
    // everywhere.
    replaceFaces(store, old, "dlib-facecrop-v1", {{0.1, 0.4, 0.4, 0.2, 0.2, 0.8, axis(0)}});
    refreshPeople(studio);
    EXPECT_EQ(face(store, faces[2])->personID, ann);
    EXPECT_EQ(facesCheckedModel(store), std::nullopt);
}

struct FaceSwitchTest : testing::PeopleStudio {};

TEST_F(FaceSwitchTest, DiscardingForgetsEveryPersonAndTheUndoHistory) {
    const ClipID clip = addClip("/m/a.mov");
    const std::vector<FaceID> faces = addFaces(clip, {{0.1, axis(0)}});
    addTurns(clip, {{{0, 1}, 0, axis(0)}});
    setFacesEnabled(studio, true, false);
    namePerson(studio, faces, "Ann");
    ASSERT_EQ(attribute("person", shotsOf(clip)[0]), "ann");
    // Makes sure there is a speaker attribute to lose before the discard.
    ASSERT_NE(attribute("speaker", shotsOf(clip)[0]), "(none)");

    setFacesEnabled(studio, false, true);
    EXPECT_FALSE(facesEnabled(store));
    EXPECT_TRUE(people(store).empty());
    EXPECT_EQ(faceCount(store), 0);
    EXPECT_EQ(speakerTurnCount(store), 0);
    // The attribute is gone from the shot, not merely empty.
    EXPECT_EQ(attribute("person", shotsOf(clip)[0]), "(none)");
    EXPECT_EQ(attribute("speaker", shotsOf(clip)[0]), "(none)");
    // Discarding also drops the undo steps of the switch and the naming made before it.
    EXPECT_FALSE(studio.undoManager.canUndo());
    EXPECT_EQ(timedActions().back(), "set_faces_enabled off+discard");
}

TEST_F(FaceSwitchTest, TurningFacesOffIsUndoneAndTheSameValueRegistersNothing) {
    setFacesEnabled(studio, true, false);
    setFacesEnabled(studio, true, false);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Turn On Faces");
    studio.undoManager.undo();
    // The second call registered no step of its own, so one undo already reaches the off state.
    EXPECT_FALSE(facesEnabled(store));
    EXPECT_FALSE(studio.undoManager.canUndo());
}

} // namespace
} // namespace tarnix
