/*
 * Checks when a found row counts as redundant, how a row's search query is put together, and what
 * a coverage build leaves behind in the studio. The first two tests call plain functions on rows
 * made by hand. The last builds sheets over one small project: a build with default options fills
 * the kept sheet, then the test empties that by hand and builds again with other options to see
 * what is kept and what is dropped.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/coverage/coverage_sheet.h"
#include "core/coverage/coverage_state.h"
#include "core/coverage/moment_rows.h"
#include "core/coverage/project_moments.h"
#include "store/usage.h"
#include "support/search_studio.h"

namespace tarnix {
namespace {

using testing::along;

// The key takes its number from the first pick, so picks {7, 8, 9} give "found/7" and an empty
// list gives "found/0" without reading a front that is not there.
MomentCoverage foundRow(const std::string& name, const std::vector<std::int64_t>& picks) {
    MomentCoverage row;
    row.moment.key = "found/" + std::to_string(picks.empty() ? 0 : picks.front());
    row.moment.name = name;
    row.moment.pack = "found";
    for (std::int64_t shot : picks) {
        MomentPick pick;
        pick.shot.id = ShotID{shot};
        row.picks.push_back(pick);
    }
    return row;
}

TEST(CoverageSheetTest, AFoundRowRepeatingOtherRowsIsRedundant) {
    struct Case {
        const char* name;
        MomentCoverage row;
        std::set<std::string> asked;
        bool redundant;
    };
    // This row would pass on both counts, with its word asked for and both its picks in {1, 2, 3}.
    // Only the missing pack makes the expected answer false.
    MomentCoverage own = foundRow("Dress", {1, 2});
    own.moment.pack.reset();
    for (const Case& c : std::vector<Case>{
             {"every word asked for", foundRow("Dress, Cake", {7, 8, 9}), {"dress", "cake", "vows"}, true},
             {"one word asked for", foundRow("Dress, Cake", {7, 8, 9}), {"dress"}, false},
             {"two of three picks shared", foundRow("Similar shots", {1, 2, 9}), {}, true},
             {"one of three picks shared", foundRow("Similar shots", {1, 8, 9}), {}, false},
             {"no picks", foundRow("Dress", {}), {"dress"}, false},
             {"not a found row", own, {"dress"}, false},
         }) {
        // The picks {7, 8, 9} share nothing with {1, 2, 3}, so in the first two cases the words
        // alone decide. The "Similar shots" cases ask for no words, so there the picks decide: two
        // of three shared is enough, one of three is not.
        EXPECT_EQ(isRedundantFoundRow(c.row, c.asked, {1, 2, 3}), c.redundant) << c.name;
    }
}

TEST(CoverageSheetTest, ARowIsSearchedWithItsOwnPartOfTheDay) {
    MomentCoverage row = foundRow("Dress", {1});
    row.moment.query = "dress";
    EXPECT_EQ(momentSearchQuery(row), "dress");
    row.chapter = "ceremony";
    EXPECT_EQ(momentSearchQuery(row), "dress chapter:ceremony");
}

struct CoverageCommandTest : ::testing::Test {
    void SetUp() override { testing::quietLogs(); }

    testing::SearchStudio search;
    Studio& studio = search.studio;
};

TEST_F(CoverageCommandTest, TheSheetHoldsARowAMomentAndKeepsTheDefaultBuild) {
    search.addClip("a.mov", {along(0), along(1), along(2)});
    const Moment beach = addMoment(studio, search.project, "Beach", std::nullopt, std::nullopt, {});
    const Coverage sheet = coverage(studio, search.project);
    EXPECT_EQ(sheet.project, search.project);
    std::vector<std::string> keys;
    for (const MomentCoverage& row : sheet.rows) {
        keys.push_back(row.moment.key);
        // The always-on pack shows only what the footage holds.
        if (row.moment.pack == "core") {
            EXPECT_NE(row.mark, MomentCoverage::Mark::missing) << row.moment.key;
        }
    }
    EXPECT_NE(std::find(keys.begin(), keys.end(), beach.key), keys.end());
    ASSERT_TRUE(studio.coverage.lastSheet.contains(search.project));
    EXPECT_EQ(studio.coverage.lastSheet.at(search.project).sheet, sheet);
    EXPECT_EQ(studio.coverage.lastSheet.at(search.project).moments, moments(studio, search.project));
    // Draining first lets work still waiting in the queue finish before the timings are counted.
    search.service.queue.drain();
    EXPECT_EQ(recentTimings(search.store, "coverage", 10).size(), 1u);

    // Other options build a sheet but keep none; other grouping options
    // make every project's found groups again.
    studio.coverage.lastSheet.clear();
    // Project 99 is not the one being built, so its entry can only go if the build clears the
    // cache for all projects.
    studio.coverage.foundCache[ProjectID{99}] = {};
    CoverageOptions other;
    other.depth = 40;
    other.groupSplit = 0.3;
    coverage(studio, search.project, other);
    EXPECT_TRUE(studio.coverage.lastSheet.empty());
    EXPECT_FALSE(studio.coverage.foundCache.contains(ProjectID{99}));
}

} // namespace
} // namespace tarnix
