/*
 * Checks how coverage options are read from a line of comma-separated settings, and what a change
 * of grouping options does to the groups a studio has cached. Parsing starts from given options
 * and applies the settings from left to right, so a later one can override or revive what an
 * earlier one did. A setting that can't be read is thrown back as a RankingError.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/coverage/coverage_options.h"
#include "core/coverage/coverage_state.h"
#include "core/coverage/found_groups.h"
#include "core/search/ranking_options.h"
#include "core/studio/studio.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

// Works on its own copy, so the options passed in, such as noEdges, stay as they were for other
// cases.
CoverageOptions with(const std::function<void(CoverageOptions&)>& change, CoverageOptions options = {}) {
    change(options);
    return options;
}

TEST(CoverageOptionsTest, SettingsApplyInOrderOverTheStartingOptions) {
    CoverageOptions noEdges;
    noEdges.edges.reset();
    struct Case {
        std::string text;
        CoverageOptions start;
        CoverageOptions expected;
    };
    // Some values are told apart by their spelling: "answer=0" switches the answer off, while
    // "answer=0.0" sets it to the number 0. A depth loses its fraction, so 30.9 becomes 30.
    const std::vector<Case> cases{
        {"", {}, {}},
        {" Cut = 2,depth=30", {}, with([](CoverageOptions& o) {
             o.cut = 2;
             o.depth = 30;
         })},
        {",,cut=1", {}, with([](CoverageOptions& o) { o.cut = 1; })},
        {"depth=30.9", {}, with([](CoverageOptions& o) { o.depth = 30; })},
        {"depth=-5", {}, with([](CoverageOptions& o) { o.depth = -5; })},
        {"handle=1", noEdges, with([&](CoverageOptions& o) {
             // Setting one edge value where there are no edges first brings back the defaults,
             // then changes that value: here only the handle, from 0.5 to 1.
             o.edges = SelectEdges::Options{2, 8, 1, 0.15, 0.06};
         })},
        {"edges=off,whip=0.3", {}, with([&](CoverageOptions& o) {
             o.edges = SelectEdges::Options{2, 8, 0.5, 0.3, 0.06};
         })},
        {"whip=0.3,edges=no", {}, noEdges},
        {"edges=on", noEdges, {}},
        {"answer=none", {}, with([](CoverageOptions& o) { o.answer.reset(); })},
        {"answer=OFF", {}, with([](CoverageOptions& o) { o.answer.reset(); })},
        {"answer=0", {}, with([](CoverageOptions& o) { o.answer.reset(); })},
        {"answer=0.0", {}, with([](CoverageOptions& o) { o.answer = 0; })},
        {"answer=0.1", {}, with([](CoverageOptions& o) { o.answer = 0.1f; })},
        {"couple=maybe", {}, with([](CoverageOptions& o) { o.coupleIsWedding = false; })},
        {"cards=off,merge=0.9", {}, with([](CoverageOptions& o) {
             o.noCards = false;
             o.groupMerge = 0.9f;
         })},
        {"names=off", {}, with([](CoverageOptions& o) {
             // One setting stands for four. Switching names on again restores all four, so in the
             // next case only the split stays off.
             o.groupSplit.reset();
             o.groupMerge.reset();
             o.coupleIsWedding = false;
             o.noCards = false;
         })},
        {"names=off,names=on,split=off", {}, with([](CoverageOptions& o) { o.groupSplit.reset(); })},
    };
    for (const Case& c : cases) EXPECT_EQ(CoverageOptions::parse(c.text, c.start), c.expected) << c.text;
    // Guards the comparison used above: if equality overlooked the answer, the cases that reset it
    // would prove nothing.
    EXPECT_NE(with([](CoverageOptions& o) { o.answer.reset(); }), CoverageOptions{});
}

TEST(CoverageOptionsTest, ABadSettingNamesItselfAsWritten) {
    for (const std::string piece : {"cut", "cut=", "=1.5", "cut=1=2", "speed=2", " depth=deep", "split=lots"}) {
        try {
            CoverageOptions::parse("band=2," + piece + ",cut=3", {});
            ADD_FAILURE() << piece;
        } catch (const RankingError& error) {
            // The message repeats the piece untrimmed, so " depth=deep" keeps its leading space.
            EXPECT_EQ(std::string(error.what()), "bad --rank option: " + piece);
        }
    }
}

TEST(CoverageOptionsTest, OtherGroupingOptionsMakeEveryProjectsGroupsAgain) {
    testing::StudioService service;
    Studio& studio = service.studio;
    // An empty entry, there only to show whether the cache survives: equal options keep it,
    // different ones clear it.
    studio.coverage.foundCache[ProjectID{1}] = {};
    useGroupOptions(studio, CoverageOptions{}.grouping());
    EXPECT_EQ(studio.coverage.foundCache.size(), 1u);
    EXPECT_EQ(studio.coverage.foundOptions, GroupOptions{});
    const CoverageOptions noSplit = CoverageOptions::parse("split=off", {});
    useGroupOptions(studio, noSplit.grouping());
    EXPECT_TRUE(studio.coverage.foundCache.empty());
    EXPECT_FALSE(studio.coverage.foundOptions.splitShare);
}

} // namespace
} // namespace tarnix
