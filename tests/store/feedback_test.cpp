/*
 * Checks the store of thumbs up or down given to shots for a query, and the single adapter row
 * kept beside it. Lookups by query ignore ASCII case and surrounding blanks, while deletion wants
 * the exact text. Feedback rows depend on their shots and vanish when the shots are replaced.
 */
#include <gtest/gtest.h>

#include "store/feedback.h"
#include "store/shots.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

struct FeedbackTest : ::testing::Test {
    StudioFixture studio;
    ClipID clip = studio.addClip(studio.addProject(), "/m/a.mov");
    // Three shots, so that three spellings of one query can each be judged on a different shot and
    // told apart in the result.
    std::vector<Shot> shots = replaceShots(*studio.store, clip,
                                           {{{0, 1}, 0, std::vector<float>(768)},
                                            {{1, 2}, 1, std::vector<float>(768)},
                                            {{2, 3}, 2, std::vector<float>(768)}});

    // Gives the query texts in the order feedback() returns them, without the rows that match
    // `leavingOut`.
    std::vector<std::string> queries(const std::optional<std::string>& leavingOut) {
        std::vector<std::string> out;
        for (const auto& row : feedback(*studio.store, leavingOut)) out.push_back(row.query);
        return out;
    }
};

TEST_F(FeedbackTest, QueriesMatchWithoutAsciiCaseAndTrimmed) {
    addFeedback(*studio.store, "Beach", {0.5f, 1}, shots[0].id, true);
    addFeedback(*studio.store, "beach", {}, shots[1].id, false);
    addFeedback(*studio.store, "BEACH", {}, shots[2].id, true);
    addFeedback(*studio.store, "\xC3\x89t\xC3\xA9", {}, shots[2].id, true); // Été
    addFeedback(*studio.store, "", {}, shots[0].id, true);

    EXPECT_EQ(feedbackForQuery(*studio.store, " beach\t"),
              (std::vector<std::pair<ShotID, bool>>{{shots[0].id, true}, {shots[1].id, false}, {shots[2].id, true}}));
    // An empty query matches the row with the empty text and not the whole table.
    EXPECT_EQ(feedbackForQuery(*studio.store, "").size(), 1u);
    EXPECT_TRUE(feedbackForQuery(*studio.store, "\xC3\xA9t\xC3\xA9").empty()); // lower() folds ASCII only
    EXPECT_EQ(queries(std::nullopt).size(), 5u);
    // Leaving out "beach" removes its three spellings; the accented and the empty query remain.
    EXPECT_EQ(queries("beach"), (std::vector<std::string>{"\xC3\x89t\xC3\xA9", ""}));
    EXPECT_EQ(feedback(*studio.store, std::nullopt)[0], (FeedbackRow{"Beach", {0.5f, 1}, shots[0].id, true}));
    EXPECT_TRUE(feedback(*studio.store, std::nullopt)[1].queryVector.empty());

    // Shot 1 was judged under "beach", so this spelling deletes nothing and the count stays at 5.
    deleteFeedback(*studio.store, "Beach", shots[1].id); // exact text only
    EXPECT_EQ(feedbackCount(*studio.store), 5);
    deleteFeedback(*studio.store, "beach", shots[1].id);
    EXPECT_EQ(feedbackCount(*studio.store), 4);
    replaceShots(*studio.store, clip, {}); // rows go with their shots
    EXPECT_EQ(feedbackCount(*studio.store), 0);
    EXPECT_EQ(deleteAllFeedback(*studio.store), 0);
}

TEST_F(FeedbackTest, AdapterIsOneRowReplacedWhole) {
    // Saving without weights reads back as no adapter, whether the table was empty, as here, or
    // held one, as at the end.
    saveAdapter(*studio.store, 768, std::nullopt, 0);
    EXPECT_EQ(adapter(*studio.store), std::nullopt);
    // Dimension 2 goes with four weights, a 2 by 2 matrix. The second save replaces weights and
    // count together.
    saveAdapter(*studio.store, 2, std::vector<float>{1, 0, 0, 1}, 3);
    saveAdapter(*studio.store, 2, std::vector<float>{0, 1, 1, 0}, 7);
    EXPECT_EQ(adapter(*studio.store), (Adapter{2, {0, 1, 1, 0}, 7}));
    EXPECT_EQ(studio.text("SELECT COUNT(*) FROM adapter"), "1");
    saveAdapter(*studio.store, 768, std::nullopt, 0);
    EXPECT_EQ(adapter(*studio.store), std::nullopt);
}

} // namespace
} // namespace tarnix
