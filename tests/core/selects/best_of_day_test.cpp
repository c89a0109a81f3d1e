#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/selects/best_of_day.h"
#include "support/search_entries.h"
#include "support/search_studio.h"

namespace tarnix {
namespace {

using testing::shotEntry;
using testing::vectorOf;

constexpr double nine = 1714726800; // 2024-05-03 09:00 UTC

// A shot of 4 s of its own clip, `at` seconds after nine, looking along its
// own axis, so that no two shots are takes of one set-up or look alike.
IndexEntry shotOf(std::int64_t clip, double at, const std::string& setting) {
    std::vector<float> mean(static_cast<std::size_t>(clip) + 1, 0.0f);
    mean.back() = 1;
    IndexEntry entry = shotEntry(clip, clip * 10, {0, 4}, vectorOf(mean), Date{nine + at});
    entry.text["setting"] = setting;
    return entry;
}

// Six shots at the beach and six at the lake an hour later, and the scores
// that rank them, the lower clip ids first.
struct Day {
    std::vector<IndexEntry> entries;
    std::vector<SearchIndex::ShotScore> scores;

    Day() {
        for (std::int64_t clip = 1; clip <= 12; ++clip)
            entries.push_back(shotOf(clip, clip <= 6 ? 30.0 * clip : 3600 + 30.0 * clip, clip <= 6 ? "beach" : "lake"));
    }

    SearchIndex index() {
        scores.clear();
        for (const IndexEntry& entry : entries)
            scores.push_back({1.0f - 0.01f * static_cast<float>(entry.clip.id.raw), std::nullopt, std::nullopt});
        IndexInputs inputs;
        inputs.entries = entries;
        inputs.calendar = {"en_US", "UTC"};
        return SearchIndex::build(std::move(inputs));
    }
};

std::vector<std::vector<std::int64_t>> picked(const std::vector<BestPart>& parts) {
    std::vector<std::vector<std::int64_t>> shots;
    for (const BestPart& part : parts) {
        std::vector<std::int64_t>& ids = shots.emplace_back();
        for (const ShotResult& pick : part.picks) ids.push_back(pick.shot.id.raw);
    }
    return shots;
}

TEST(BestOfDayTest, TheBestShotsOfEachPartInThePartsOrder) {
    Day day;
    const SearchIndex index = day.index();
    const std::vector<BestPart> one = bestParts(index, ProjectID{1}, 1, {}, day.scores);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0].chapter.key, "beach");
    EXPECT_EQ(one[1].chapter.key, "lake");
    EXPECT_EQ(picked(one), (std::vector<std::vector<std::int64_t>>{{10}, {70}}));
    EXPECT_EQ(one[0].picks[0].score, day.scores[0].score);
    // Zero and fewer count as one.
    EXPECT_EQ(bestParts(index, ProjectID{1}, 0, {}, day.scores), one);
    EXPECT_EQ(bestParts(index, ProjectID{1}, -3, {}, day.scores), one);
    // At most half of a part's candidates.
    EXPECT_EQ(picked(bestParts(index, ProjectID{1}, 5, {}, day.scores)),
              (std::vector<std::vector<std::int64_t>>{{10, 20, 30}, {70, 80, 90}}));
}

TEST(BestOfDayTest, ShotsThatCannotBeShownAreNeverPicked) {
    Day day;
    // No beach shot can be shown, nor the lake's best, suggested for
    // rejecting though nobody acted on it yet.
    const auto spoil = [](IndexEntry& entry, int how) {
        switch (how) {
        case 0:
            entry.clip.kind = MediaKind::audio;
            break;
        case 1:
            entry.clip.kind = MediaKind::photo;
            break;
        case 2:
            entry.shot.rejected = true;
            break;
        case 3:
            entry.clip.excluded = true;
            break;
        case 4:
            entry.clip.projectID = ProjectID{2};
            break;
        default:
            entry.text = {{"text", "SCENE TWELVE TAKE THREE ROLL"}};
            entry.numeric = {{"faces", 0}, {"luma", 0.02}};
        }
    };
    for (int how = 0; how < 6; ++how) spoil(day.entries[static_cast<std::size_t>(how)], how);
    SearchIndex index = day.index();
    SearchIndex::SuggestionAnswer suggested{{ProjectID{1}}, {}, {{6, RejectReason::soft}}, {}};
    for (std::size_t i = 0; i < index.size(); ++i) {
        suggested.members.push_back(i);
        suggested.shots.push_back(index.entry(i).shot.id);
    }
    ASSERT_TRUE(index.applySuggestions(suggested));
    for (std::size_t i = 0; i < 7; ++i) EXPECT_FALSE(isBestCandidate(index, i, ProjectID{1})) << i;
    EXPECT_TRUE(isBestCandidate(index, 7, ProjectID{1}));
    EXPECT_EQ(picked(bestParts(index, ProjectID{1}, 1, {}, day.scores)),
              (std::vector<std::vector<std::int64_t>>{{80}}));
}

TEST(BestOfDayTest, ASetupIsOneCandidateWithItsTakesAndTheCameraLastAmongTheReasons) {
    Day day;
    // Two more takes of clip 1's set-up, a minute later.
    for (std::int64_t clip : {13, 14}) {
        IndexEntry take = shotOf(1, 60, "beach");
        take.clip.id = ClipID{clip};
        take.shot.id = ShotID{clip * 10};
        take.shot.clipID = take.clip.id;
        day.entries.push_back(take);
    }
    day.entries[0].clip.cameraLabel = "A cam";
    day.entries[6].clip.cameraModel = "FX6";
    const SearchIndex index = day.index();
    day.scores[12].score = day.scores[13].score = 1;
    const std::vector<BestPart> parts = bestParts(index, ProjectID{1}, 1, {}, day.scores);
    ASSERT_EQ(parts.size(), 2u);
    const ShotResult& beach = parts[0].picks.at(0);
    EXPECT_EQ(beach.takes.size(), 2u);
    // A latest take leads the set-up; clip 1's label is not its.
    EXPECT_EQ(beach.shot.id, ShotID{130});
    EXPECT_EQ(beach.why.back(), "beach");
    EXPECT_NE(std::find(beach.why.begin(), beach.why.end(), "best of 3 takes"), beach.why.end());
    EXPECT_EQ(parts[1].picks.at(0).why.back(), "FX6");
}

} // namespace
} // namespace tarnix
