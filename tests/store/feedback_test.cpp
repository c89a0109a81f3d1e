#include <gtest/gtest.h>

#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

struct FeedbackTest : ::testing::Test {
    StudioFixture studio;
    ClipID clip = studio.addClip(studio.addProject(), "/m/a.mov");
    std::vector<Shot> shots = studio.store->replaceShots(
        clip, {{{0, 1}, 0, std::vector<float>(768)}, {{1, 2}, 1, std::vector<float>(768)}, {{2, 3}, 2, std::vector<float>(768)}});

    std::vector<std::string> queries(const std::optional<std::string>& leavingOut) {
        std::vector<std::string> out;
        for (const auto& row : studio.store->feedback(leavingOut)) out.push_back(row.query);
        return out;
    }
};

TEST_F(FeedbackTest, QueriesMatchWithoutAsciiCaseAndTrimmed) {
    studio.store->addFeedback("Beach", {0.5f, 1}, shots[0].id, true);
    studio.store->addFeedback("beach", {}, shots[1].id, false);
    studio.store->addFeedback("BEACH", {}, shots[2].id, true);
    studio.store->addFeedback("\xC3\x89t\xC3\xA9", {}, shots[2].id, true);  // Été
    studio.store->addFeedback("", {}, shots[0].id, true);

    EXPECT_EQ(studio.store->feedbackForQuery(" beach\t"),
              (std::vector<std::pair<ShotID, bool>>{{shots[0].id, true}, {shots[1].id, false}, {shots[2].id, true}}));
    EXPECT_EQ(studio.store->feedbackForQuery("").size(), 1u);
    EXPECT_TRUE(studio.store->feedbackForQuery("\xC3\xA9t\xC3\xA9").empty());  // lower() folds ASCII only
    EXPECT_EQ(queries(std::nullopt).size(), 5u);
    EXPECT_EQ(queries("beach"), (std::vector<std::string>{"\xC3\x89t\xC3\xA9", ""}));
    EXPECT_EQ(studio.store->feedback(std::nullopt)[0],
              (StudioStore::FeedbackRow{"Beach", {0.5f, 1}, shots[0].id, true}));
    EXPECT_TRUE(studio.store->feedback(std::nullopt)[1].queryVector.empty());

    studio.store->deleteFeedback("Beach", shots[1].id);  // exact text only
    EXPECT_EQ(studio.store->feedbackCount(), 5);
    studio.store->deleteFeedback("beach", shots[1].id);
    EXPECT_EQ(studio.store->feedbackCount(), 4);
    studio.store->replaceShots(clip, {});  // rows go with their shots
    EXPECT_EQ(studio.store->feedbackCount(), 0);
    EXPECT_EQ(studio.store->deleteAllFeedback(), 0);
}

TEST_F(FeedbackTest, AdapterIsOneRowReplacedWhole) {
    studio.store->saveAdapter(768, std::nullopt, 0);
    EXPECT_EQ(studio.store->adapter(), std::nullopt);
    studio.store->saveAdapter(2, std::vector<float>{1, 0, 0, 1}, 3);
    studio.store->saveAdapter(2, std::vector<float>{0, 1, 1, 0}, 7);
    EXPECT_EQ(studio.store->adapter(), (StudioStore::Adapter{2, {0, 1, 1, 0}, 7}));
    EXPECT_EQ(studio.text("SELECT COUNT(*) FROM adapter"), "1");
    studio.store->saveAdapter(768, std::nullopt, 0);
    EXPECT_EQ(studio.store->adapter(), std::nullopt);
}

} // namespace
} // namespace tarnix
