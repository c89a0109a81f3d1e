/*
 * Checks the steps that turn stored face embeddings into names: grouping unnamed faces, building a
 * prototype per person, assigning faces to prototypes, clearing names that do not fit, and writing
 * the names of a shot. Faces are built by hand from vectors with known directions, so each
 * similarity can be foreseen. What a user has decided about a face holds throughout, including the
 * decision that it is nobody.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/people/face_matching.h"
#include "support/unit_vectors.h"

namespace tarnix {
namespace {

constexpr std::size_t dimension = 8;

using testing::axis;
using testing::near;

// A user assignment without a person is a state of its own: the face is pinned to nobody and must
// not be treated as merely unnamed.
StoredFace face(std::int64_t id, std::vector<float> embedding, double quality = 0.5,
                std::optional<std::int64_t> person = std::nullopt,
                std::optional<FaceAssignment> assignment = std::nullopt,
                std::optional<std::int64_t> shot = std::nullopt) {
    StoredFace stored;
    stored.face.id = FaceID(id);
    stored.face.quality = quality;
    if (person) stored.face.personID = PersonID(*person);
    stored.face.assignment = assignment;
    if (shot) stored.face.shotID = ShotID(*shot);
    stored.embedding = std::move(embedding);
    return stored;
}

std::vector<std::int64_t> raws(const std::vector<FaceID>& ids) {
    std::vector<std::int64_t> values;
    for (FaceID id : ids) values.push_back(id.raw);
    return values;
}

TEST(FaceMatchingTest, DefaultsFollowTheAnalyzer) {
    EXPECT_EQ(FaceOptions::defaults("sface-2021dec").assignThreshold, 0.55f);
    EXPECT_EQ(FaceOptions::defaults("dlib-facecrop-v1"), (FaceOptions{0.68f, 0.72f, 3, 6000}));
    // Analyzer names are matched exactly, so "SFace" gets the same options as no name at all.
    EXPECT_EQ(FaceOptions::defaults("SFace"), FaceOptions::defaults(std::nullopt));
}

TEST(FaceMatchingTest, ClustersSmallerThanTheMinimumAreDroppedWithTheirNumbers) {
    // Best quality first: the pair forms cluster 0, the three cluster 1.
    const std::vector<StoredFace> faces{
        face(1, near(4, 5), 0.9),
        face(2, near(4, 6), 0.8),
        face(3, near(0, 1), 0.7),
        face(4, near(0, 2), 0.6),
        face(5, near(0, 3), 0.5),
        face(6, near(0, 1), 0.95, 7, FaceAssignment::user), // named: takes no part
        face(7, near(0, 2), 0.95, std::nullopt, FaceAssignment::user), // pinned to nobody
    };
    const std::vector<FaceCluster> clusters = clusterFaces(faces, 3, 6000, 0.72f);
    ASSERT_EQ(clusters.size(), 1u);
    // The pair is dropped for having fewer than three faces, but the remaining cluster keeps
    // number 1 and is not renumbered to 0.
    EXPECT_EQ(clusters[0].id, 1);
    EXPECT_EQ(raws(clusters[0].faces), (std::vector<std::int64_t>{3, 4, 5}));
    // All three lie alike against the centroid: the best quality represents.
    EXPECT_EQ(clusters[0].representative, FaceID(3));

    // Beyond the limit, the lowest quality face takes no part.
    EXPECT_EQ(raws(clusterFaces(faces, 1, 4, 0.72f).at(1).faces), (std::vector<std::int64_t>{3, 4}));
}

TEST(FaceMatchingTest, AssignmentNeedsMoreThanTheThresholdAndRespectsMarks) {
    const float threshold = 0.68f;
    // Builds a vector of length one whose first component is the score, so its dot product with
    // axis 0 is that score.
    const auto at = [](float score) {
        std::vector<float> vector(dimension, 0.0f);
        vector[0] = score;
        vector[7] = std::sqrt(1 - score * score);
        return vector;
    };
    const std::vector<StoredFace> faces{
        face(1, axis(0), 0.5, 10, FaceAssignment::user), // Ann's prototype is axis 0
        face(2, near(0, 3), 0.5, 20, FaceAssignment::user), // Bo's lies near it
        face(3, at(threshold)), // exactly at the threshold for Ann
        face(4, at(std::nextafter(threshold, 1.0f))),
        face(5, axis(0), 0.5, 20, FaceAssignment::automatic), // Ann's best, marked not Ann
        face(6, axis(0), 0.5, std::nullopt, FaceAssignment::user), // pinned to nobody
        face(7, {}),
    };
    const Prototypes prototypes = personPrototypes(faces);
    ASSERT_EQ(prototypes.size(), 2u);
    EXPECT_EQ(prototypes[0].first, PersonID(10));

    const FaceExclusions marks{{FaceID(5), {PersonID(10)}}};
    const auto pairs = assignFaces(faces, prototypes, marks, threshold);
    // Face 3 misses out because a score equal to the threshold is not enough, while face 4 is one
    // float step above it. Face 5 may not be Ann, so it goes to the next best person, Bo. Faces
    // named or pinned by the user and the face without an embedding yield no pair.
    EXPECT_EQ(pairs, (std::vector<std::pair<FaceID, PersonID>>{{FaceID(4), PersonID(10)}, {FaceID(5), PersonID(20)}}));
}

TEST(FaceMatchingTest, OnlyTheCarriedNameTheModelDisagreesWithIsCleared) {
    const std::vector<StoredFace> faces{
        face(1, axis(0), 0.5, 1, FaceAssignment::user),      face(2, near(0, 1), 0.5, 1, FaceAssignment::user),
        face(3, axis(4), 0.5, 1, FaceAssignment::user), // unlike the other two
        face(4, axis(0), 0.5, 2, FaceAssignment::user),      face(5, axis(4), 0.5, 2, FaceAssignment::user), // only two
        face(6, axis(4), 0.5, 1, FaceAssignment::automatic),
    };
    // Person 1 has three user-named faces, so two can outvote the third. Person 2 has only two,
    // which disagree without a majority, so neither is cleared. Face 6 is just as unlike the
    // others but was assigned automatically, so it is not reported.
    EXPECT_EQ(raws(carriedNameOutliers(faces, 0.55f)), (std::vector<std::int64_t>{3}));
}

TEST(FaceMatchingTest, AShotNamesThePeopleSeenAndHeardThere) {
    const Person tova{PersonID(1), "Tova", {}};
    const Person jun{PersonID(2), "jun", {}};
    const std::vector<StoredFace> faces{face(1, axis(0), 0.5, 1, FaceAssignment::automatic, 100),
                                        face(2, axis(0), 0.5, 1, FaceAssignment::user, 100),
                                        face(3, axis(0), 0.5, 9, FaceAssignment::user, 101)}; // nobody known
    const auto rows = shotPersonValues(faces, {{ShotID(100), {"jun"}}}, {tova, jun}, {ShotID(100), ShotID(101)});
    ASSERT_EQ(rows.size(), 2u);
    // Tova is seen twice but listed once, and jun comes from the names heard in the shot. Names
    // are lowercased, sorted and joined by commas.
    EXPECT_EQ(rows[0].texts.at("person"), "jun,tova");
    // Person 9 is not among the known people, yet the shot still gets a row, with an empty text.
    EXPECT_EQ(rows[1].texts.at("person"), "");
}

} // namespace
} // namespace tarnix
