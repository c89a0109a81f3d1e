/*
 * Pins the ranking options: the two presets, the option string that changes them, the text names
 * of the enumerations, and two small neighbours, the feedback marks and the suggested time ranges.
 * An option string is read piece by piece from the left on top of the options passed in, so later
 * pieces win, and one bad piece rejects the whole string with an error that names it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/search/ranking_options.h"

namespace tarnix {
namespace {

using R = RankingOptions;

// Works on a copy and hands it back. The default start is the production set; pass another to
// describe a change to that one.
RankingOptions with(const std::function<void(RankingOptions&)>& change, RankingOptions options = {}) {
    change(options);
    return options;
}

TEST(RankingOptions, ProductionAndBaseDifferWhereTheSignalsWereTuned) {
    // Default options are the production options, so changing a default member changes what
    // production ranks with.
    EXPECT_EQ(R::production(), R{});
    const R base = R::base();
    EXPECT_EQ(base.fusion, R::Fusion::additive);
    EXPECT_EQ(base.pooling, R::Pooling::max);
    EXPECT_FLOAT_EQ(base.noteBoost, 0.25f);
    EXPECT_FALSE(base.adapter);
    EXPECT_EQ(base.templates, "auto");
    EXPECT_NE(base, R::production());
    // Unequal values may share a hash in general; this pins that these two presets do not.
    EXPECT_NE(std::hash<R>{}(base), std::hash<R>{}(R::production()));
    EXPECT_EQ(std::hash<R>{}(R::base()), std::hash<R>{}(base));
}

TEST(RankingOptions, OptionStringsApplyLeftToRight) {
    struct Case {
        const char* text;
        RankingOptions expected;
    };
    // "legacy=1" swaps in the whole base set, so "note=1,legacy=1" loses its note while the
    // reverse order keeps it. Keys ignore letter case, and values are trimmed. Whole numbers are
    // cut towards zero: 3.9 gives 3 and -2.5 gives -2. mmr and lambda write the same field, so the
    // later one stays. A switch word that is not recognised, such as "maybe", turns the option
    // off. A float too large to hold becomes infinity.
    const Case cases[] = {
        {"", R{}},
        {",,,", R{}},
        {"fusion=rrf, takes = no", with([](R& o) { o.fusion = R::Fusion::rrf, o.takes = false; })},
        {"Fusion=rrf", with([](R& o) { o.fusion = R::Fusion::rrf; })},
        {"legacy=1,crops=center", with([](R& o) { o.crops = R::Crops::centre; }, R::base())},
        {"crops=all", with([](R& o) { o.crops = R::Crops::all; })},
        {"legacy=1,note=1", with([](R& o) { o.noteBoost = 1; }, R::base())},
        {"note=1,legacy=1", R::base()},
        {"templates==x", with([](R& o) { o.templates = "=x"; })},
        {"templates= Wedding ", with([](R& o) { o.templates = "Wedding"; })},
        {"=note=2", with([](R& o) { o.noteBoost = 2; })},
        {"topk=3.9", with([](R& o) { o.topK = 3; })},
        {"topk=-2.5", with([](R& o) { o.topK = -2; })},
        {"hintmin=2.1", with([](R& o) { o.hintMin = static_cast<double>(2.1f); })},
        {"takes=maybe", with([](R& o) { o.takes = false; })},
        {"adapter=ON,decompose=yes", with([](R& o) { o.adapter = true, o.decompose = true; })},
        {"mmr=0.5,lambda=0.9", with([](R& o) { o.lambda = 0.9f; })},
        {"said=0.1,window=2,depth=7",
         with([](R& o) { o.transcriptBoost = 0.1f, o.personWindow = 2, o.rerankDepth = 7; })},
        {"note=1e50", with([](R& o) { o.noteBoost = std::numeric_limits<float>::infinity(); })},
    };
    for (const Case& c : cases) EXPECT_EQ(R::parse(c.text, R{}), c.expected) << c.text;
}

TEST(RankingOptions, BadPiecesFailTheWholeStringNamingThePiece) {
    // Keys must be known and need a value, and enumeration values are matched with their case.
    // Infinity, 1e30 and nan are refused for whole-number options, which cannot hold them,
    // although a float option accepts 1e50.
    const char* bad[] = {
        "fusion=RRF", "crops=middle",     "legacy",   "note=",    "note",      "=",         "note=abc",
        "note= 1x",   "foldduplicates=0", "colour=1", "topk=inf", "topk=1e30", "depth=nan",
    };
    for (const char* piece : bad) {
        try {
            // The valid piece in front shows that the error names the failing piece and not the
            // whole string.
            R::parse(std::string("note=3,") + piece, R{});
            ADD_FAILURE() << piece << " was accepted";
        } catch (const RankingError& error) {
            EXPECT_EQ(error.piece(), piece);
            EXPECT_EQ(std::string(error.what()), std::string("bad --rank option: ") + piece);
        }
    }
    try {
        R::parse("Fusion=RRF", R{});
        ADD_FAILURE();
    } catch (const RankingError& error) {
        // The piece is reported as it was typed, with the capital letter in its key.
        EXPECT_STREQ(error.what(), "bad --rank option: Fusion=RRF");
    }
}

TEST(RankingOptions, EnumerationsReadTheirExactText) {
    EXPECT_EQ(fusionFromText("zscore"), R::Fusion::zscore);
    EXPECT_FALSE(fusionFromText("ZScore"));
    EXPECT_EQ(poolingFromText("topk"), R::Pooling::topk);
    // "center" works in an option string, but this reader knows only the enumeration's own
    // spelling.
    EXPECT_FALSE(cropsFromText("center"));
    for (R::Crops crops : allCrops) EXPECT_EQ(cropsFromText(toText(crops)), crops);
}

TEST(SearchFeedback, EmptyOnlyWithoutMarks) {
    EXPECT_TRUE(SearchFeedback{}.isEmpty());
    const SearchFeedback marked{{ShotID(1), ShotID(2)}, {}};
    EXPECT_FALSE(marked.isEmpty());
    // The order of the marks counts: the same two shots the other way round are different
    // feedback.
    EXPECT_NE(marked, (SearchFeedback{{ShotID(2), ShotID(1)}, {}}));
    EXPECT_NE(marked, (SearchFeedback{{}, {ShotID(1), ShotID(2)}}));
    // The hash has to tell the two lists apart, since the same shots as negatives ask for the
    // opposite.
    EXPECT_NE(std::hash<SearchFeedback>{}(marked),
              std::hash<SearchFeedback>{}(SearchFeedback{{}, {ShotID(1), ShotID(2)}}));
}

TEST(RangeHint, SuggestedRangesKeepTheirLengthInsideTheBounds) {
    struct Case {
        const char* name;
        double anchor, spanStart, spanEnd, minLength, maxLength, lower, upper;
        TimeRange expected;
    };
    // A span of 1 with a least length of 2 gains 0.5 on each side. A span from 10 to 30 cut to 8
    // keeps the anchor's relative place: 12 lies a tenth of the way in, so the range starts 0.8
    // before it, at 11.2. A range that crosses a bound is moved first and cut only if it still
    // does not fit, as where 2 seconds must go into 1.5. An anchor outside the bounds is brought
    // to the nearest one, 120 to 100.
    const Case cases[] = {
        {"a short span widens evenly", 10, 10, 11, 2, 8, 0, 100, {9.5, 11.5}},
        {"a long span is cut as the anchor divides it", 12, 10, 30, 2, 8, 0, 100, {11.2, 19.2}},
        {"widened past the start moves right", 0.5, 0.5, 1.0, 2, 8, 0, 1.5, {0, 1.5}},
        {"widened past the end moves left", 99.5, 99, 100, 4, 8, 0, 100, {96, 100}},
        {"empty bounds", 7, 1, 2, 2, 8, 5, 5, {5, 5}},
        {"no greatest length gives the anchor", 120, 1, 2, 2, 0, 0, 100, {100, 100}},
        {"no least length and no span gives a point", 3, 4, 4, 0, 8, 0, 100, {3, 3}},
        {"no least length keeps the span", 3, 2, 5, 0, 8, 0, 100, {2, 5}},
        {"an anchor on a point span centres the window", 5, 5, 5, 2, 8, 0, 100, {4, 6}},
    };
    for (const Case& c : cases) {
        const TimeRange range =
            RangeHint::suggest(c.anchor, c.spanStart, c.spanEnd, c.minLength, c.maxLength, c.lower, c.upper);
        // Compared with a tolerance because values such as 11.2 have no exact binary form.
        EXPECT_NEAR(range.start, c.expected.start, 1e-9) << c.name;
        EXPECT_NEAR(range.end, c.expected.end, 1e-9) << c.name;
    }
}

} // namespace
} // namespace tarnix
