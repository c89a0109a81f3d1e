/*
 * Checks the ranking of several takes of the same moment and the word-level measurements on spoken
 * lines. TakeRanking::rank compares each trait across the takes on a normalized scale, adds fixed
 * amounts for cut lines and the latest recording, and returns entries from best to worst. An
 * entry's index points back into the input, which is how the tests follow a take through the
 * sorting. LineTraits works on transcript words alone.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "domain/editorial/take_ranking.h"

namespace tarnix {
namespace {

using ReasonTexts = std::vector<std::string>;

// Sets a single trait, so a difference in score or reasons can come only from sharpness.
TakeTraits sharpness(double value) {
    TakeTraits traits;
    traits.sharpness = value;
    return traits;
}

std::vector<std::int64_t> orderOf(const std::vector<TakeRanking::Ranked>& ranked) {
    std::vector<std::int64_t> order;
    for (const auto& entry : ranked) order.push_back(entry.index);
    return order;
}

TEST(TakeRanking, NormalizesWithAFloorOnTheSpread) {
    struct Case {
        const char* name;
        std::vector<std::optional<double>> values;
        std::vector<double> expected;
    };
    // Each value becomes its distance from the mean, divided by the larger of the standard
    // deviation and 15% of the mean. For 10.0 and 10.2 the deviation is 0.1 but the floor is 0.15
    // * 10.1 = 1.515, so a tiny difference stays tiny. Absent values count as average, and all
    // zeros must not divide by zero.
    const Case cases[] = {
        {"deviation wins", {1.0, 3.0}, {-1, 1}},
        {"floor wins", {10.0, 10.2}, {-0.1 / 1.515, 0.1 / 1.515}},
        {"one present", {std::nullopt, 4.0}, {0, 0}},
        {"absent is 0", {1.0, std::nullopt, 3.0}, {-1, 0, 1}},
        {"all zero", {0.0, 0.0}, {0, 0}},
    };
    for (const Case& c : cases) {
        const auto normalized = TakeRanking::normalize(c.values);
        ASSERT_EQ(normalized.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < normalized.size(); ++i) EXPECT_NEAR(normalized[i], c.expected[i], 1e-9) << c.name;
    }
}

TEST(TakeRanking, SingleTakeScoresOnlyItsCut) {
    EXPECT_TRUE(TakeRanking::rank({}).empty());
    // With nothing to compare against, sharpness and recording time add no score; the cut line
    // still costs its fixed 1.5.
    TakeTraits cut = sharpness(5);
    cut.cutOff = true;
    cut.recordedAt = 100;
    const auto ranked = TakeRanking::rank({cut});
    ASSERT_EQ(ranked.size(), 1u);
    EXPECT_EQ(ranked[0].score, -1.5);
    EXPECT_EQ(ranked[0].reasons, ReasonTexts{"line cut off"});
    EXPECT_EQ(TakeRanking::rank({sharpness(5)})[0], (TakeRanking::Ranked{0, 0, {}}));
}

TEST(TakeRanking, TraitReasonsGoToOneClearLeader) {
    const auto clear = TakeRanking::rank({sharpness(1), sharpness(3)});
    EXPECT_EQ(orderOf(clear), (std::vector<std::int64_t>{1, 0}));
    EXPECT_EQ(clear[0].reasons, ReasonTexts{"sharpest"});
    EXPECT_TRUE(clear[1].reasons.empty());

    // The floor on the spread leaves these two at about 0.07 either side of 0, too close to call
    // one sharpest.
    for (const auto& entry : TakeRanking::rank({sharpness(10), sharpness(10.2)})) EXPECT_TRUE(entry.reasons.empty());

    // Two equal leaders both score above 0, but neither earns the reason, and they keep their
    // input order.
    const auto tied = TakeRanking::rank({sharpness(3), sharpness(1), sharpness(3)});
    EXPECT_EQ(orderOf(tied), (std::vector<std::int64_t>{0, 2, 1}));
    EXPECT_GT(tied[0].score, 0);
    for (const auto& entry : tied) EXPECT_TRUE(entry.reasons.empty());

    // A trait that only one take has cannot favour it: a lone value normalizes to 0.
    TakeTraits exposed = sharpness(1);
    exposed.luma = 0.5;
    const auto lone = TakeRanking::rank({exposed, sharpness(1)});
    EXPECT_EQ(lone[0].score, 0);
    EXPECT_EQ(lone[1].score, 0);
}

TEST(TakeRanking, StoppedShortTakesComeLast) {
    struct Case {
        const char* name;
        double shortLength;
        bool stoppedShort;
    };
    // The limit is 40% of the longest take, here 4 of 10, and a take exactly at it is not short.
    // At 3.9 the brief take goes last despite the highest sharpness, and "sharpest" passes to the
    // third take with 2.9. That take has no length and so is not judged short.
    const Case cases[] = {{"under 40%", 3.9, true}, {"exactly 40%", 4.0, false}};
    for (const Case& c : cases) {
        TakeTraits whole = sharpness(1);
        whole.length = 10;
        TakeTraits brief = sharpness(3);
        brief.length = c.shortLength;
        TakeTraits third = sharpness(2.9);
        const auto ranked = TakeRanking::rank({whole, brief, third});
        if (c.stoppedShort) {
            EXPECT_EQ(orderOf(ranked), (std::vector<std::int64_t>{2, 0, 1})) << c.name;
            EXPECT_EQ(ranked[0].reasons, ReasonTexts{"sharpest"}) << c.name;
            EXPECT_EQ(ranked[2].reasons, ReasonTexts{"stopped short"}) << c.name;
        } else {
            EXPECT_EQ(orderOf(ranked), (std::vector<std::int64_t>{1, 2, 0})) << c.name;
            EXPECT_EQ(ranked[0].reasons, ReasonTexts{"sharpest"}) << c.name;
        }
    }
}

TEST(TakeRanking, LatestTakesAndCutLinesAreMarked) {
    // Both takes recorded at 200 get the full 0.15, which is not split between them.
    std::vector<TakeTraits> takes(3);
    takes[0].recordedAt = 100;
    takes[1].recordedAt = 200;
    takes[2].recordedAt = 200;
    const auto latest = TakeRanking::rank(takes);
    EXPECT_EQ(orderOf(latest), (std::vector<std::int64_t>{1, 2, 0}));
    EXPECT_DOUBLE_EQ(latest[0].score, 0.15);
    EXPECT_DOUBLE_EQ(latest[1].score, 0.15);
    EXPECT_EQ(latest[2].score, 0);

    // cutOff has three states: true costs 1.5, false earns the reason "whole line", and unset
    // earns no reason at all.
    std::vector<TakeTraits> lines(3);
    lines[0].cutOff = true;
    lines[1].cutOff = false;
    const auto ranked = TakeRanking::rank(lines);
    EXPECT_EQ(orderOf(ranked), (std::vector<std::int64_t>{1, 2, 0}));
    EXPECT_EQ(ranked[0].reasons, ReasonTexts{"whole line"});
    EXPECT_TRUE(ranked[1].reasons.empty());
    EXPECT_EQ(ranked[2].reasons, ReasonTexts{"line cut off"});
    EXPECT_EQ(ranked[2].score, -1.5);
}

TEST(TakeRanking, ReasonsFollowTraitOrder) {
    TakeTraits best;
    best.sharpness = 3;
    best.shake = 0.1;
    best.restarts = 0;
    TakeTraits worse;
    worse.sharpness = 1;
    worse.shake = 0.3;
    worse.restarts = 4;
    // The better take is sharper but has less shake and fewer restarts, so the last two traits
    // must count low values as good.
    const auto ranked = TakeRanking::rank({worse, best});
    EXPECT_EQ(ranked[0].index, 1);
    EXPECT_EQ(ranked[0].reasons, (ReasonTexts{"sharpest", "steadiest", "fewest restarts"}));
}

TEST(LineTraits, CutsOffOnlyWellInsideAWord) {
    const std::vector<TranscriptWord> words{{{1.00, 1.50}, "hello"}};
    struct Case {
        double in;
        double out;
        bool cuts;
    };
    // With 0.05 s of slack, only a cut between 1.05 and 1.45 falls inside the word. Both ends of
    // the range are tested: in each case one lies clear of the word, so the other decides.
    const Case cases[] = {
        {1.04, 3.00, false}, {1.10, 3.00, true}, {1.46, 3.00, false}, {0.00, 1.25, true}, {0.00, 1.52, false}};
    for (const Case& c : cases)
        EXPECT_EQ(LineTraits::cutsOff(words, c.in, c.out, 0.05), c.cuts) << c.in << " " << c.out;
    EXPECT_FALSE(LineTraits::cutsOff({}, 1.2, 1.3, 0.05));
}

TEST(LineTraits, CountsFillersAndRepeats) {
    struct Case {
        std::vector<const char*> texts;
        std::int64_t restarts;
    };
    // Fillers and repeats add up: "um um" is two fillers plus one repeat, 3. Text without letters
    // is skipped, so "the" and "The!" are neighbours across the dashes. Case folding covers
    // accented letters too.
    const Case cases[] = {
        {{"Um,", "I", "I", "went"}, 2}, {{"um", "um"}, 3}, {{"the", "--", "The!"}, 1},
        {{"HMM", "Erm", "uhh"}, 2},     {{"É", "é"}, 1},   {{}, 0},
    };
    for (const Case& c : cases) {
        std::vector<TranscriptWord> words;
        double at = 0;
        for (const char* text : c.texts) words.push_back({{at, at + 0.2}, text}), at += 0.3;
        EXPECT_EQ(LineTraits::restarts(words), c.restarts) << (c.texts.empty() ? "" : c.texts[0]);
    }
}

TEST(LineTraits, TrigramsOfNormalizedWords) {
    std::vector<TranscriptWord> words;
    // The dashes normalize to nothing and are dropped, so the trigrams run across them: four words
    // left give two.
    for (const char* text : {"\"Hello,", "--", "World", "it's", "ME!"}) words.push_back({{0, 1}, text});
    const std::vector<std::string> normalized = LineTraits::normalizedWords(words);
    EXPECT_EQ(normalized, (std::vector<std::string>{"hello", "world", "it's", "me"}));
    EXPECT_EQ(LineTraits::wordTrigrams(normalized),
              (std::unordered_set<std::string>{"hello world it's", "world it's me"}));
    EXPECT_TRUE(LineTraits::wordTrigrams({"two", "words"}).empty());
}

TEST(Alternate, KindTexts) {
    for (auto kind : {Alternate::Kind::take, Alternate::Kind::angle, Alternate::Kind::line})
        EXPECT_EQ(alternateKindFromText(toText(kind)), kind);
    EXPECT_EQ(toText(Alternate::Kind::angle), "angle");
    // Parsing is case-sensitive, and unknown text gives no kind instead of a default.
    EXPECT_FALSE(alternateKindFromText("Take"));
    EXPECT_FALSE(alternateKindFromText(""));
}

} // namespace
} // namespace tarnix
