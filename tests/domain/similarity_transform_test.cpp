/*
 * Fits a move, turn and even scaling that carries one list of points onto another, and checks the
 * result against transforms known beforehand. The face template's points are mapped through a
 * chosen transform and the fit has to return its numbers. Further cases cover lists of unequal
 * length, a mirrored target and input that determines no transform.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "domain/people/face_alignment.h"
#include "domain/people/similarity_transform.h"

namespace tarnix {
namespace {

const std::vector<Point> templatePoints(FaceAlignment::templatePoints.begin(), FaceAlignment::templatePoints.end());

// The assertion leaves just this helper when there is no fit, which keeps the lines after it from
// reading an empty optional; the calling test goes on.
void expectTransform(const std::optional<SimilarityTransform>& fit, SimilarityTransform expected) {
    ASSERT_TRUE(fit);
    EXPECT_NEAR(fit->a, expected.a, 1e-9);
    EXPECT_NEAR(fit->b, expected.b, 1e-9);
    EXPECT_NEAR(fit->tx, expected.tx, 1e-9);
    EXPECT_NEAR(fit->ty, expected.ty, 1e-9);
}

std::vector<Point> mapped(const std::vector<Point>& points, SimilarityTransform transform) {
    std::vector<Point> out;
    for (Point p : points) out.push_back(transform.apply(p));
    return out;
}

TEST(SimilarityTransform, RecoversMovesScalesAndTurns) {
    expectTransform(FaceAlignment::similarity(templatePoints, templatePoints), {1, 0, 0, 0});
    for (SimilarityTransform t : {SimilarityTransform{1, 0, 5, -3}, SimilarityTransform{2, 0, 0, 0},
                                  SimilarityTransform{0, 1, 0, 0}, SimilarityTransform{0.8, -0.3, 12.5, 40}})
        expectTransform(similarityTransform(templatePoints, mapped(templatePoints, t)), t);

    // The terms a and b are the scale times the cosine and sine of the angle. With 0 and 1 the
    // angle is a quarter turn, and with 3 and 4 the scale is 5.
    const SimilarityTransform quarter{0, 1, 0, 0};
    EXPECT_DOUBLE_EQ(quarter.angle(), M_PI / 2);
    EXPECT_DOUBLE_EQ((SimilarityTransform{3, 4, 0, 0}.scale()), 5);
    EXPECT_EQ((SimilarityTransform{1, 2, 3, 4}.affine()), (std::array<double, 6>{1, 2, -2, 1, 3, 4}));
}

TEST(SimilarityTransform, UsesOnlyThePointsBothListsHave) {
    const SimilarityTransform t{1, 0, 5, -3};
    std::vector<Point> to = mapped(templatePoints, t);
    // The first list keeps its full length, so points are paired by index and those without a
    // partner are ignored.
    to.resize(3);
    expectTransform(similarityTransform(templatePoints, to), t);
}

TEST(SimilarityTransform, NeverMirrors) {
    std::vector<Point> flipped;
    // Mirrors about x = 56: a point at x = 40 lands on 72.
    for (Point p : templatePoints) flipped.push_back({112 - p.x, p.y});
    const auto fit = similarityTransform(templatePoints, flipped);
    ASSERT_TRUE(fit);
    // A mirror would map the left eye onto the flipped left eye exactly;
    // the best rotation cannot.
    const Point eye = fit->apply(templatePoints[0]);
    EXPECT_GT(std::hypot(eye.x - flipped[0].x, eye.y - flipped[0].y), 1.0);
}

TEST(SimilarityTransform, NothingWithoutTwoDistinctPoints) {
    // One pair fixes a move but leaves turn and scale open. Source points that all coincide are no
    // better, however many there are, because they have no spread to measure.
    EXPECT_FALSE(similarityTransform({{1, 2}}, {{3, 4}}));
    EXPECT_FALSE(similarityTransform(templatePoints, {}));
    const std::vector<Point> onePlace(5, Point{10, 10});
    EXPECT_FALSE(similarityTransform(onePlace, templatePoints));
}

} // namespace
} // namespace tarnix
