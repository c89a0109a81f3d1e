/*
 * Checks the result types that a search returns and how shot hits are folded into clip results. A
 * ShotResult settles its hit time and range when it is made, and later steps add takes and moments
 * to it. ClipResults::collapse takes a ranked list and relies on its order: the first hit of a
 * clip leads and the other hits survive as times. SearchResponse fills in steering values when
 * none are given.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "domain/base/text.h"
#include "domain/search/clip_results.h"
#include "domain/search/result_unit.h"
#include "domain/search/search_response.h"
#include "domain/search/shot_result.h"

namespace tarnix {
namespace {

Clip clipNumbered(std::int64_t id) {
    Clip clip;
    clip.id = ClipID(id);
    clip.filename = format("C%lld.mov", static_cast<long long>(id));
    return clip;
}

// Every hit lies in a shot from 10 to 20 s with its keyframe at 14. The shot id comes from the
// clip id, so two hits of one clip share their shot and differ by time or score.
ShotResult hit(std::int64_t clip, std::optional<double> time, float score = 1,
               std::optional<TimeRange> range = std::nullopt) {
    const Shot shot{ShotID(clip * 100), ClipID(clip), TimeRange{10, 20}, 14, false};
    return ShotResult(shot, clipNumbered(clip), score, time, range, {"matched"}, {"beach"}, false, {});
}

TEST(ShotResult, MadeWithoutOptionalPartsShowsTheKeyframe) {
    const ShotResult result = hit(1, std::nullopt);
    EXPECT_EQ(result.hitTime, 14);
    EXPECT_FALSE(result.hitRange);
    EXPECT_TRUE(result.moments.empty());
    EXPECT_FALSE(result.match);
    EXPECT_FALSE(result.evidence || result.weak || result.seen);
    // Time 0 is a given time, not a missing one, and must not fall back to the keyframe at 14.
    EXPECT_EQ(hit(1, 0.0).hitTime, 0);
}

TEST(ShotResult, HitRangeStaysInsideTheShot) {
    struct Case {
        TimeRange given;
        TimeRange stored;
    };
    // The start is held between 10 and 20 first, then the end between that start and 20. So 25-30
    // shrinks to an empty range at 20, and the reversed 18-12 to one at 18, never to a negative
    // length.
    const Case cases[] = {
        {{5, 12}, {10, 12}},  {{15, 30}, {15, 20}}, {{25, 30}, {20, 20}},
        {{18, 12}, {18, 18}}, {{1, 3}, {10, 10}},   {{12, 18}, {12, 18}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hit(1, 12.0, 1, c.given).hitRange, c.stored) << c.given.start << "-" << c.given.end;
}

TEST(ShotResult, TakeCountIncludesTheHitItself) {
    ShotResult lead = hit(1, 12.0);
    EXPECT_EQ(lead.takeCount(), 1);
    lead.takes = {hit(1, 13.0), hit(1, 15.0)};
    EXPECT_EQ(lead.takeCount(), 3);
    EXPECT_FALSE(lead.isClip());
    // Having moments is what makes a result stand for a clip; its takes do not matter.
    lead.moments = {12};
    EXPECT_TRUE(lead.isClip());
}

TEST(ShotResult, EqualityCoversEveryField) {
    const ShotResult base = hit(1, 12.0, 0.5f);
    ShotResult other = base;
    other.seen = true;
    EXPECT_NE(base, other);
    other = base;
    other.takes = {hit(2, 3.0)};
    EXPECT_NE(base, other);
    other = base;
    // A match of 0 is a measured value and differs from having no match.
    other.match = 0.0f;
    EXPECT_NE(base, other);

    // Zero scores of either sign and canonically equivalent reasons are equal and hash alike.
    ShotResult zero = hit(1, 12.0, 0.0f), negativeZero = hit(1, 12.0, -0.0f);
    zero.why = {"Ren\u00e9e"};
    negativeZero.why = {"Rene\u0301e"};
    EXPECT_EQ(zero, negativeZero);
    // The zeros compare equal but differ in their sign bit, so hashing the raw bits would separate
    // results that are equal.
    EXPECT_EQ(std::hash<ShotResult>{}(zero), std::hash<ShotResult>{}(negativeZero));
}

TEST(SearchResponse, SteeringFallsBackToTheFacetsAndMatchingCount) {
    const std::vector<Facet> facets{{"camera", "A", 3}};
    // With no steering values given, the response steers by its own facets and the total of 40
    // rather than by nothing.
    const SearchResponse plain({hit(1, 12.0)}, facets, 40);
    EXPECT_EQ(plain.steeringFacets, facets);
    EXPECT_EQ(plain.steeringBase, 40);

    const std::vector<Facet> steering{{"tag", "broll", 7}};
    const SearchResponse steered({}, facets, 40, steering, 90);
    EXPECT_EQ(steered.steeringFacets, steering);
    EXPECT_EQ(steered.steeringBase, 90);
}

TEST(ResultUnit, TextsAreExact) {
    EXPECT_EQ(toText(ResultUnit::moments), "moments");
    EXPECT_EQ(toText(ResultUnit::clips), "clips");
    for (ResultUnit unit : allResultUnits) EXPECT_EQ(resultUnitFromText(toText(unit)), unit);
    EXPECT_FALSE(resultUnitFromText("Clips"));
    EXPECT_FALSE(resultUnitFromText("clip"));
}

TEST(ClipResults, FoldsOneResultPerClipInOrderOfFirstAppearance) {
    EXPECT_TRUE(ClipResults::collapse({}).empty());

    // Clips A, B, A, C, B; A's later result scores higher, yet the first A result leads.
    const std::vector<ShotResult> ranked{hit(1, 40.0, 0.9f), hit(2, 5.0, 0.8f), hit(1, 12.5, 0.95f), hit(3, 7.0, 0.6f),
                                         hit(2, 5.0, 0.5f)};
    // The input is already ranked, so the lead is the first hit and not the best score: clip 1
    // keeps 0.9 although 0.95 follows.
    const std::vector<ShotResult> folded = ClipResults::collapse(ranked);
    ASSERT_EQ(folded.size(), 3u);
    EXPECT_EQ(folded[0].clip.id, ClipID(1));
    EXPECT_EQ(folded[1].clip.id, ClipID(2));
    EXPECT_EQ(folded[2].clip.id, ClipID(3));
    EXPECT_EQ(folded[0].score, 0.9f);
    // 40 stays in front of 12.5 because the lead's own time opens the list; sorting the whole list
    // would lose where the best hit is.
    EXPECT_EQ(folded[0].moments, (std::vector<double>{40.0, 12.5}));
    EXPECT_EQ(folded[1].moments, (std::vector<double>{5.0, 5.0})); // equal times stay apart
    EXPECT_EQ(folded[2].moments, (std::vector<double>{7.0}));

    // Apart from its moments the lead is unchanged.
    ShotResult lead = folded[0];
    lead.moments.clear();
    EXPECT_EQ(lead, ranked[0]);
}

TEST(ClipResults, MomentsStartWithTheLeadsOwnTimeThenAscend) {
    // The lead's 40 is set aside and the rest, 30, 12.5 and 35, are sorted behind it.
    const auto folded = ClipResults::collapse({hit(1, 40.0), hit(1, 30.0), hit(1, 12.5), hit(1, 35.0)});
    ASSERT_EQ(folded.size(), 1u);
    EXPECT_EQ(folded[0].moments, (std::vector<double>{40.0, 12.5, 30.0, 35.0}));

    // Whatever a result held before, one alone holds its own time only.
    ShotResult single = hit(4, 9.0);
    // Old moments are replaced, not extended, so folding a list that was already folded cannot
    // pile up stale times.
    single.moments = {1, 2, 3};
    EXPECT_EQ(ClipResults::collapse({single})[0].moments, std::vector<double>{9.0});
}

} // namespace
} // namespace tarnix
