/*
 * Each case feeds hand-made face vectors into a fixture studio, runs commands on people, and reads
 * the outcome back from the store. Naming a face by hand also starts a sweep that gives the name
 * to similar faces, so many checks compare faces the command was given with faces the sweep
 * reached. The shots' person attribute, the list of timed actions and the undo manager are checked
 * beside the face rows, since one command touches several of them. The last part crops a face out
 * of a frame served by a fake media source, whose pixels tell where they came from.
 */
#include <gtest/gtest.h>

#include "core/people/face_review.h"
#include "core/people/face_work.h"
#include "core/people/people_commands.h"
#include "core/people/people_sweep.h"
#include "core/studio/studio_error.h"
#include "store/clips.h"
#include "store/faces.h"
#include "store/people.h"
#include "store/projects.h"
#include "support/fake_media_source.h"
#include "support/people_fixture.h"

namespace tarnix {
namespace {

using testing::axis;
using testing::near;

// Gives the cases one clip with three shots. The face times pick the shot: 0.1 to 0.3 fall in the
// first, 1.1 in the second and 2.5 in the third.
struct PeopleCommandsTest : testing::PeopleStudio {
    ClipID clip = addClip("/m/a.mov", 3);

    // The value() call throws for a face that is gone, so nullopt here means that the face exists
    // and has no person.
    std::optional<PersonID> personOf(FaceID id) { return face(store, id).value().personID; }
    std::optional<FaceAssignment> assignmentOf(FaceID id) { return face(store, id).value().assignment; }
    // A face without marks has no entry in the map, so contains has to run before at, which would
    // throw.
    bool marked(FaceID face, PersonID person) {
        const auto marks = faceExclusions(store);
        return marks.contains(face) && marks.at(face).contains(person);
    }
};

TEST_F(PeopleCommandsTest, NamingJoinsTheKeyAndTheSweepSpreadsTheName) {
    // The person exists before the naming, so the command has to find her by key and not insert a
    // second one.
    const Person mira = insertPerson(store, "mira quell");
    // Three alike and one unlike: the unlike one is left out of the naming.
    const std::vector<FaceID> faces =
        addFaces(clip, {{0.1, near(0, 1)}, {0.2, near(0, 2)}, {0.3, near(0, 3)}, {1.1, axis(5)}, {2.5, near(0, 4)}});
    // Letter case, the comma and the extra spaces drop out of the key: " Mira,  QUELL" becomes
    // "mira quell".
    const Person named = namePerson(studio, {faces[0], faces[1], faces[2], faces[3]}, " Mira,  QUELL");
    EXPECT_EQ(named.id, mira.id);
    EXPECT_EQ(people(store).size(), 1u);
    EXPECT_EQ(assignmentOf(faces[0]), FaceAssignment::user);
    EXPECT_EQ(personOf(faces[3]), std::nullopt);
    EXPECT_EQ(personOf(faces[4]), mira.id); // alike, so given by the sweep
    EXPECT_EQ(assignmentOf(faces[4]), FaceAssignment::automatic);
    const std::vector<ShotID> shots = shotsOf(clip);
    EXPECT_EQ(attribute("person", shots[0]), "mira quell");
    // The second shot holds nothing but the unlike face, so its attribute is present but empty.
    EXPECT_EQ(attribute("person", shots[1]), "");
    EXPECT_EQ(attribute("person", shots[2]), "mira quell");

    // One undo takes back both the faces named by hand and the one the sweep added.
    studio.undoManager.undo();
    EXPECT_EQ(people(store).size(), 1u); // the person was there before
    EXPECT_EQ(personOf(faces[0]), std::nullopt);
    EXPECT_EQ(personOf(faces[4]), std::nullopt);
    EXPECT_EQ(attribute("person", shots[0]), "");
    // The count is of the faces passed in, four, although three of them got the name.
    EXPECT_EQ(timedActions().front(), "name_person mira quell x4");
}

TEST_F(PeopleCommandsTest, AnEmptyNameFailsBeforeAnythingIsTimed) {
    const std::vector<FaceID> faces = addFaces(clip, {{0.1, axis(0)}});
    // The second name is made of a space, a comma and a space, which leaves no key either.
    for (const std::string name : {"", " , "}) {
        try {
            namePerson(studio, faces, name);
            FAIL() << "named " << name;
        } catch (const StudioError& error) {
            EXPECT_STREQ(error.what(), "a person needs a name");
        }
        EXPECT_THROW(setPerson(studio, PersonID(1), name), StudioError);
    }
    // The name is checked before the timer starts, so a refused command leaves no entry.
    EXPECT_TRUE(timedActions().empty());
    EXPECT_TRUE(people(store).empty());
}

TEST_F(PeopleCommandsTest, UndoingARemovalOrMergeBringsTheNotThisPersonMarksBack) {
    const std::vector<FaceID> faces = addFaces(clip, {{0.1, axis(0)}, {0.2, near(0, 1)}, {1.1, axis(4)}});
    const Person ann = namePerson(studio, {faces[0]}, "Ann");
    const Person bo = namePerson(studio, {faces[2]}, "Bo");
    // The sweep must have reached the second face, or the "no" below would have nothing to take
    // away.
    ASSERT_EQ(personOf(faces[1]), ann.id);
    reviewFaces(studio, ann.id, {}, {faces[1]});
    // This face was never Bo's. The mark is set so that the merge below has one to drop and its
    // undo one to restore.
    reviewFaces(studio, bo.id, {}, {faces[1]});
    EXPECT_EQ(personOf(faces[1]), std::nullopt);

    removePerson(studio, ann.id);
    EXPECT_FALSE(marked(faces[1], ann.id));
    EXPECT_EQ(assignmentOf(faces[0]), std::nullopt);
    // The person returns under the same id, which is what lets the old marks and face rows point
    // at her again.
    studio.undoManager.undo();
    EXPECT_TRUE(marked(faces[1], ann.id));
    EXPECT_EQ(personOf(faces[0]), ann.id);
    EXPECT_EQ(assignmentOf(faces[0]), FaceAssignment::user);
    // Its vector is close to Ann's confirmed face, so without the restored mark a sweep could give
    // it to her again.
    EXPECT_EQ(personOf(faces[1]), std::nullopt); // still not Ann

    // The target may stand in the list of people to merge; Ann is kept and Bo goes.
    mergePeople(studio, {bo.id, ann.id}, ann.id);
    EXPECT_FALSE(person(store, bo.id));
    EXPECT_EQ(personOf(faces[2]), ann.id);
    studio.undoManager.undo();
    EXPECT_EQ(person(store, bo.id)->name, "Bo");
    EXPECT_TRUE(marked(faces[1], bo.id));
    EXPECT_EQ(personOf(faces[2]), bo.id);
}

TEST_F(PeopleCommandsTest, RenamingToATakenNameMergesAndSameNameDoesNothing) {
    const std::vector<FaceID> faces = addFaces(clip, {{0.1, axis(0)}, {1.1, axis(4)}});
    const Person ann = namePerson(studio, {faces[0]}, "Ann");
    const Person bo = namePerson(studio, {faces[1]}, "Bo");
    const std::size_t timed = timedActions().size();
    // The same spelling returns early and adds no timed action.
    setPerson(studio, ann.id, "Ann");
    EXPECT_EQ(timedActions().size(), timed);

    // The key "ann" is already her own, so a change of case is a rename and not a merge with
    // herself.
    setPerson(studio, ann.id, "ANN");
    EXPECT_EQ(person(store, ann.id)->name, "ANN");
    // This name has Bo's key. The renamed person is the one that disappears, and her face goes to
    // Bo.
    setPerson(studio, ann.id, "bo");
    EXPECT_FALSE(person(store, ann.id));
    EXPECT_EQ(personOf(faces[0]), bo.id);
    EXPECT_EQ(timedActions().back(), "merge_people x1");
    studio.undoManager.undo();
    // Undo brings back the spelling from just before the merge, "ANN", not the first one.
    EXPECT_EQ(person(store, ann.id)->name, "ANN");
}

TEST_F(PeopleCommandsTest, ThresholdsAreTimedAsSetAndClusteringFollowsThem) {
    addFaces(clip, {{0.1, near(0, 1)}, {0.2, near(0, 2)}, {0.3, near(0, 3)}});
    ASSERT_EQ(faceClusters(studio).size(), 1u);

    // A threshold given as nullopt falls back to its default, here 0.72 for clustering, and is
    // timed as "default".
    setFaceThresholds(studio, 0.6f, std::nullopt);
    EXPECT_EQ(faceOptions(studio).assignThreshold, 0.6f);
    EXPECT_EQ(faceOptions(studio).clusterThreshold, 0.72f);
    // The three vectors are alike enough for 0.72 but not for 0.95, so the cluster is gone.
    setFaceThresholds(studio, 0.6f, 0.95f);
    EXPECT_TRUE(faceClusters(studio).empty());
    // One step back restores the earlier pair, 0.6 and the default, under which the faces cluster
    // again.
    studio.undoManager.undo();
    EXPECT_EQ(faceClusters(studio).size(), 1u);

    const std::vector<std::string> actions = timedActions();
    EXPECT_NE(std::find(actions.begin(), actions.end(), "set_face_thresholds assign=0.6 cluster=default"),
              actions.end());
    EXPECT_NE(std::find(actions.begin(), actions.end(), "set_face_thresholds assign=0.6 cluster=0.95"), actions.end());
}

TEST_F(PeopleCommandsTest, ReviewOffersTheFacesNearestTheThresholdAndRemembersANo) {
    // Builds a vector of length one whose dot product with axis(0) is the score. For 0.7 the other
    // value is the root of 0.51, about 0.714, and 0.49 + 0.51 = 1.
    const auto at = [](float score) {
        std::vector<float> vector = axis(0);
        vector[0] = score;
        vector[7] = std::sqrt(1 - score * score);
        return vector;
    };
    const std::vector<FaceID> faces =
        addFaces(clip, {{0.1, axis(0)}, {0.2, at(0.99f)}, {0.3, at(0.7f)}, {0.4, at(0.5f)}, {0.5, at(0.4f)}});
    EXPECT_TRUE(faceReviewItems(studio, PersonID(1), 6).empty()); // nobody yet
    const Person ann = namePerson(studio, {faces[0]}, "Ann");

    std::vector<FaceID> offered;
    for (const FaceReviewItem& item : faceReviewItems(studio, ann.id, 6)) offered.push_back(item.face.id);
    // 0.4 lies more than 0.2 under the threshold of 0.68.
    EXPECT_EQ(offered, (std::vector<FaceID>{faces[2], faces[3], faces[1]}));
    // A limit of zero is raised to one.
    EXPECT_EQ(faceReviewItems(studio, ann.id, 0).size(), 1u);
    // The nearest face, at 0.7, already went to Ann in the sweep, and matched tells it from a mere
    // suggestion.
    EXPECT_TRUE(faceReviewItems(studio, ann.id, 6).front().matched);

    // The first list holds the faces confirmed, the second those refused.
    reviewFaces(studio, ann.id, {faces[3]}, {faces[2]});
    EXPECT_EQ(assignmentOf(faces[3]), FaceAssignment::user);
    EXPECT_EQ(personOf(faces[2]), std::nullopt);
    offered.clear();
    for (const FaceReviewItem& item : faceReviewItems(studio, ann.id, 6)) offered.push_back(item.face.id);
    EXPECT_EQ(std::count(offered.begin(), offered.end(), faces[2]), 0);

    studio.undoManager.undo();
    EXPECT_FALSE(marked(faces[2], ann.id));
    // With the mark gone, the face is Ann's again as it was before the review.
    EXPECT_EQ(personOf(faces[2]), ann.id);
    EXPECT_EQ(timedActions().back(), "review_faces 1 yes, 1 no");
}

// Both faces have the same vector, so likeness cannot decide. The confirmed face is the later one,
// so simply taking the first would fail.
TEST_F(PeopleCommandsTest, CoverFacesPreferConfirmedFaces) {
    const std::vector<FaceID> faces = addFaces(clip, {{0.1, axis(0)}, {0.2, axis(0)}});
    const Person ann = namePerson(studio, {faces[1]}, "Ann");
    ASSERT_EQ(personOf(faces[0]), ann.id);
    EXPECT_EQ(coverFaces(studio).at(ann.id), faces[1]);
}

// A 200 x 100 frame whose pixels tell their column and row, for any file
// and time; it notes the time and size it was asked for.
class GridPictures final : public testing::FakeMediaSource {
public:
    // Mutable because picture is const in the interface and still has to note its calls.
    mutable std::vector<std::pair<double, std::int64_t>> asked;

    Picture picture(const std::filesystem::path&, double time, std::int64_t maxSize, std::stop_token) const override {
        asked.emplace_back(time, maxSize);
        std::vector<std::uint8_t> rgba;
        // Pixels go in row by row, with red as the column and green as the row. Both stay under
        // 256, so neither wraps.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 255});
        return Picture(200, 100, std::move(rgba));
    }
};

TEST(FaceImage, TheFaceWithAMarginAroundItFromItsFrame) {
    testing::quietLogs();
    auto pictures = std::make_shared<GridPictures>();
    StudioAdapters adapters = testing::peopleAdapters("dlib-facecrop-v1");
    // The media source has to be replaced before the service is built from the adapters.
    adapters.media = pictures;
    testing::StudioService service(adapters);
    StudioStore& store = *service.store;
    const ProjectID project = createProject(store, "Shoot", {}, true).id;
    const ClipID clip = tarnix::addClip(store, project, "/m/a.mov", std::nullopt, MediaKind::video, std::nullopt)->id;
    replaceFaces(store, clip, "dlib-facecrop-v1",
                 {{2.5, 0.4, 0.4, 0.2, 0.2, 0.8, testing::axis(0)}, {3, 0.9, 0.9, 0.2, 0.2, 0.8, testing::axis(1)}});
    // The qualifier is needed: inside its own initializer the plain name would mean the new
    // variable, not the function.
    const std::vector<Face> faces = tarnix::faces(store, clip);
    ASSERT_EQ(faces.size(), 2u);

    // 35 % of the face's size on each side: columns 66 to 133, rows 33 to 66.
    const std::optional<Picture> middle = faceImage(service.studio, faces[0].id);
    ASSERT_TRUE(middle);
    // The box starts at column 80 and is 40 wide. A margin of 14 gives 66 up to 134, which is 68
    // columns; for the rows, 40 - 7 = 33 up to 67 gives 34.
    EXPECT_EQ(middle->width(), 68);
    EXPECT_EQ(middle->height(), 34);
    EXPECT_EQ(middle->rgba()[0], 66);
    EXPECT_EQ(middle->rgba()[1], 33);
    // The frame is asked for at the face's own time, with 1280 as the largest size.
    EXPECT_EQ(pictures->asked.at(0), (std::pair<double, std::int64_t>{2.5, 1280}));

    // Near the corner the margin is cut at the frame's edge.
    const std::optional<Picture> corner = faceImage(service.studio, faces[1].id);
    ASSERT_TRUE(corner);
    // This box runs from 0.9 to 1.1 of the frame, so it passes the edge even before the margin is
    // added.
    EXPECT_LT(corner->width(), 200);
    EXPECT_LE(corner->height(), 100);

    // An unknown face gives no picture and does not throw.
    EXPECT_FALSE(faceImage(service.studio, FaceID(9999)));
}

} // namespace
} // namespace tarnix
