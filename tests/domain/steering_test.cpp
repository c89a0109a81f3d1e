/*
 * Checks how search facets turn into refinements to offer and into a one-line summary of the
 * results. Steering::offer scores a facet by how evenly it splits the results, times a weight for
 * its attribute, then keeps one value per attribute, sorts and cuts at the limit.
 * Steering::summary works from the same facets but looks for values that most results share.
 * Steer::title supplies readable wording for an attribute and value. Tests that check summaries
 * first set an English locale, since number grouping depends on it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "domain/search/steering.h"
#include "support/default_locale.h"

namespace tarnix {
namespace {

std::vector<std::string> valuesOf(const std::vector<Steer>& steers) {
    std::vector<std::string> values;
    for (const Steer& steer : steers) values.push_back(steer.value);
    return values;
}

TEST(Steering, SplitScoreAndWeights) {
    EXPECT_EQ(Steering::entropy(50, 100), 1.0);
    // Entropy in bits of a yes/no split: for 0.3 it is 0.3 * 1.737 + 0.7 * 0.515, about 0.881. It
    // peaks at 1 for an even split and is the same for a share and its complement.
    EXPECT_NEAR(Steering::entropy(30, 100), 0.881291, 1e-6);
    EXPECT_EQ(Steering::entropy(30, 100), Steering::entropy(70, 100));
    // Counts that split nothing, counts out of range and a zero base must give 0, since the
    // logarithm or the division would not yield a usable score.
    for (auto [count, total] : {std::pair{0, 10}, {10, 10}, {11, 10}, {-1, 10}, {1, 0}})
        EXPECT_EQ(Steering::entropy(count, total), 0) << count << "/" << total;

    EXPECT_EQ(Steering::weight("person"), 1.0);
    EXPECT_EQ(Steering::weight("framing"), 0.9);
    EXPECT_EQ(Steering::weight("level"), 0.75);
    EXPECT_EQ(Steering::weight("unused"), 0.7);
    EXPECT_EQ(Steering::weight("kind"), 0.6);
    EXPECT_EQ(Steering::weight("dur"), 0.5);
    EXPECT_EQ(Steering::weight("speaker"), 0.35);
    // Names match by case, so "Person" misses its weight of 1.0 and gets 0.35.
    EXPECT_EQ(Steering::weight("Person"), 0.35);
}

TEST(Steering, OffersOnlyUsefulShares) {
    struct Case {
        std::int64_t count;
        std::int64_t base;
        bool offered;
    };
    // A value is offered from 2% to 60% of the base, both ends included. With a base of 150, 2
    // hits are 1.3% and too few, while 3 are exactly 2%. In small bases the upper end decides: 2
    // of 3 is 67% and fails, 2 of 4 passes.
    const Case cases[] = {
        {100, 100, false}, {1, 100, false}, {60, 100, true}, {61, 100, false}, {2, 100, true},
        {2, 150, false},   {3, 150, true},  {2, 2, false},   {2, 3, false},    {2, 4, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Steering::offer({{"tag", "broll", c.count}}, c.base, {}, 6).size(), c.offered ? 1u : 0u)
            << c.count << " of " << c.base;
}

TEST(Steering, KeepsTheBestSplitOfEachAttribute) {
    // B (score about 0.529) comes first, A (0.6) replaces it, C ties A and does not.
    const std::vector<Facet> cameras{{"camera", "B", 30}, {"camera", "A", 50}, {"camera", "C", 50}};
    EXPECT_EQ(Steering::offer(cameras, 100, {}, 6),
              (std::vector<Steer>{{"camera", "A", 50, "camera:A", Completion::Kind::camera}}));

    // A query that filters on camera gets no camera refinements.
    EXPECT_TRUE(
        Steering::offer(cameras, 100, {FilterPredicate("camera", FilterPredicate::Op::notEquals, {"Z"})}, 6).empty());

    // Each of these would split the results evenly and score high, so only the list of ignored
    // values can keep them out.
    const std::vector<Facet> ignored{{"tag", "none", 50},  {"motion", "static", 50}, {"bright", "normal", 50},
                                     {"speech", "no", 50}, {"excluded", "yes", 50},  {"rejected", "yes", 50},
                                     {"setting", "", 50}};
    EXPECT_TRUE(Steering::offer(ignored, 100, {}, 6).empty());
    // Ignored values match exactly.
    EXPECT_EQ(valuesOf(Steering::offer({{"tag", "None", 50}}, 100, {}, 6)), std::vector<std::string>{"None"});
}

TEST(Steering, APersonIsNotOfferedAgainAsSpeaker) {
    // The speaker comes first in the input and still gives way to the person of the same name. A
    // value with a space is quoted in the query text, or it would not read as one value.
    const std::vector<Facet> same{{"speaker", "Ann Lee", 40}, {"person", "Ann Lee", 45}};
    EXPECT_EQ(Steering::offer(same, 100, {}, 6),
              (std::vector<Steer>{{"person", "Ann Lee", 45, "person:\"Ann Lee\"", Completion::Kind::person}}));
    const std::vector<Facet> different{{"speaker", "Bo", 40}, {"person", "Ann Lee", 45}};
    EXPECT_EQ(valuesOf(Steering::offer(different, 100, {}, 6)), (std::vector<std::string>{"Ann Lee", "Bo"}));
}

TEST(Steering, OrdersByScoreThenValueAndCutsAtTheLimit) {
    // At 50 of 100 the entropy is 1, so the score equals the attribute's weight. That "yes"
    // precedes "night" shows the score deciding before the alphabet. Each attribute occurs once,
    // so a limit of 20 returns all the facets, down to focus at 10%.
    const std::vector<Facet> facets{
        {"orientation", "portrait", 50}, {"tag", "broll", 50},   {"person", "Ann", 50},
        {"subject", "dog", 50},          {"motion", "fast", 50}, {"speech", "yes", 50},
        {"time", "night", 50},           {"res", "4k", 50},      {"focus", "sharp", 10},
    };
    EXPECT_EQ(valuesOf(Steering::offer(facets, 100, {}, 6)),
              (std::vector<std::string>{"Ann", "broll", "dog", "fast", "yes", "night"}));
    EXPECT_EQ(Steering::offer(facets, 100, {}, 20).size(), facets.size());
    EXPECT_TRUE(Steering::offer(facets, 100, {}, 0).empty());
    EXPECT_TRUE(Steering::offer(facets, 100, {}, -1).empty());
}

TEST(Steering, SummaryLine) {
    const testing::DefaultLocale english("en_US");
    struct Case {
        std::int64_t matching;
        std::int64_t shown;
        std::optional<std::int64_t> clips;
        std::optional<std::int64_t> strong;
        std::string summary;
    };
    // A clip count replaces the "100 of 340" form. The strong count is not printed: 0 puts "No
    // strong match" in front, while an absent count or a positive one changes nothing, and with no
    // matches the text is just "No shots".
    const Case cases[] = {
        {0, 0, std::nullopt, std::nullopt, "No shots"},
        {0, 0, std::nullopt, 0, "No shots"},
        {1, 1, std::nullopt, std::nullopt, "1 shot"},
        {340, 100, std::nullopt, std::nullopt, "100 of 340 shots"},
        {340, 12, 12, 12, "12 clips \u00b7 340 shots"},
        {1, 1, 1, std::nullopt, "1 clip \u00b7 1 shot"},
        {340, 340, std::nullopt, 0, "No strong match \u00b7 340 shots"},
        {340, 12, 12, 0, "No strong match \u00b7 12 clips \u00b7 340 shots"},
        {340, 340, std::nullopt, std::nullopt, "340 shots"},
        {340, 340, std::nullopt, 5, "340 shots"},
        {1200, 100, std::nullopt, std::nullopt, "100 of 1,200 shots"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Steering::summary({}, c.matching, c.shown, std::nullopt, 3, c.clips, c.strong), c.summary)
            << c.summary;
}

TEST(Steering, SummaryNamesWhatMostResultsShow) {
    const testing::DefaultLocale english("en_US");
    // A value is named if it covers at least half of the base but not all of it, highest count
    // first. Of 340, running at 170 just qualifies, dog at 169 misses and indoors at 340 says
    // nothing new. Without a base the number of matches serves. With a base of 400, indoors
    // qualifies, beach at 200 just does and wide at 180 drops out. Camera is left out even at 300.
    const std::vector<Facet> facets{{"framing", "wide", 180},    {"subject", "dog", 169}, {"subject", "beach", 200},
                                    {"setting", "indoors", 340}, {"camera", "A", 300},    {"activity", "running", 170}};
    const auto summary = [&](std::optional<std::int64_t> base, std::int64_t limit, std::optional<std::int64_t> strong) {
        return Steering::summary(facets, 340, 340, base, limit, std::nullopt, strong);
    };
    EXPECT_EQ(summary(340, 3, std::nullopt), "340 shots \u00b7 mostly beach, wide shot, running");
    EXPECT_EQ(summary(std::nullopt, 2, std::nullopt), "340 shots \u00b7 mostly beach, wide shot");
    EXPECT_EQ(summary(400, 3, 9), "340 shots \u00b7 mostly indoors, beach"); // the base decides what counts as most
    EXPECT_EQ(summary(340, 0, std::nullopt), "340 shots");
    EXPECT_EQ(summary(340, 3, 0), "No strong match \u00b7 340 shots");
}

TEST(Steer, TitlesWordAValue) {
    struct Case {
        std::string attribute;
        std::string value;
        std::string title;
    };
    // Yes and no are recognized in any case, and attributes without wording of their own fall back
    // to the plain form, as in "no seen". Units are added only to numbers: "long" stays as it is,
    // and so does " 0.4", whose leading space keeps it from being read as a number.
    const Case cases[] = {
        {"speech", "no", "no speech"},
        {"speech", "YES", "speech"},
        {"text", "yes", "on-screen text"},
        {"text", "no", "no on-screen text"},
        {"unused", "yes", "not in a stack"},
        {"unused", "no", "in a stack"},
        {"annotated", "yes", "has a note"},
        {"annotated", "no", "no note"},
        {"rejected", "yes", "rejected"},
        {"seen", "no", "no seen"},
        {"fps", "25", "25 fps"},
        {"dur", "12", "12 s"},
        {"dur", "long", "long"},
        {"hour", "14", "14:00"},
        {"faces", "1", "1 face"},
        {"faces", "3", "3 faces"},
        {"face", "none", "no faces"},
        {"face", "Closeup", "face close-up"},
        {"face", "small", "small face"},
        {"framing", "closeup", "close-up"},
        {"framing", "Wide", "Wide shot"},
        {"framing", "overhead", "overhead"},
        {"bright", "normal", "normal light"},
        {"bright", "dark", "dark"},
        {"level", "loud", "loud audio"},
        {"motion", "0.4", "motion 0.4"},
        {"setting", "beach", "beach"},
        {"motion", " 0.4", " 0.4"},
    };
    for (const Case& c : cases) EXPECT_EQ(Steer::title(c.attribute, c.value), c.title) << c.attribute << ":" << c.value;
    const Steer steer{"framing", "medium", 4, "framing:medium", Completion::Kind::label};
    EXPECT_EQ(steer.title(), "medium shot");
}

} // namespace
} // namespace tarnix
