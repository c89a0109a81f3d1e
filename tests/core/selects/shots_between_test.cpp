/*
 * Builds small search indexes by hand and asks which shots were being recorded between two
 * wall-clock times. A shot's time is its clip's recording date plus its own range in the clip, so
 * the tests place shots by choosing either. The helpers let each test give window bounds in
 * seconds after one fixed morning and compare plain shot numbers in the order returned. The last
 * test uses a whole studio instead, to look up single shots before and after the search index is
 * loaded.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/search/index_loader.h"
#include "core/selects/shots_between.h"
#include "support/search_entries.h"
#include "support/search_studio.h"

namespace tarnix {
namespace {

using testing::indexOf;
using testing::shotEntry;
using testing::vectorOf;

constexpr double tenAm = 1714557600; // 2024-05-01 10:00 UTC

// Passing nullopt for the date gives an undated clip; leaving it out dates the clip at tenAm, so
// range offsets and window bounds then count from the same moment.
IndexEntry recorded(std::int64_t clip, std::int64_t shot, TimeRange range, std::optional<double> at = tenAm) {
    return shotEntry(clip, shot, range, vectorOf({1}), at ? std::optional<Date>(Date{*at}) : std::nullopt);
}

// Positions are indexes into the search index, not shot ids, so they are translated before
// comparing; their order is kept because the tests check it.
std::vector<std::int64_t> shotsAt(const SearchIndex& index, const std::vector<std::size_t>& positions) {
    std::vector<std::int64_t> shots;
    for (const std::size_t position : positions) shots.push_back(index.entry(position).shot.id.raw);
    return shots;
}

std::vector<std::int64_t> between(const SearchIndex& index, double from, double to,
                                  const std::optional<std::string>& camera = std::nullopt) {
    return shotsAt(index, positionsBetween(index, ProjectID{1}, Date{tenAm + from}, Date{tenAm + to}, camera));
}

// On the shared clock shot 5 runs from 12 to 17 and shot 6 from 10 to 15. A window of 10 to 20
// therefore lists them by start: 1 at 0, 2 and 6 at 10, 5 at 12, 3 at 20.
TEST(ShotsBetweenTest, ShotsMeetingTheWindowInRecordingOrderEdgesIncluded) {
    std::vector<IndexEntry> entries{recorded(1, 1, {0, 10}), recorded(1, 2, {10, 20}), recorded(1, 3, {20, 30}),
                                    recorded(1, 4, {30, 40}), recorded(2, 5, {0, 5}, tenAm + 12),
                                    // Begins with shot 2, on another camera: after it by entry order.
                                    recorded(3, 6, {0, 5}, tenAm + 10)};
    entries[4].clip.kind = MediaKind::audio;
    entries[5].clip.cameraModel = "FX6";
    const SearchIndex index = indexOf(entries);

    // Shot 1 ends at the window's opening and shot 3 begins at its close.
    EXPECT_EQ(between(index, 10, 20), (std::vector<std::int64_t>{1, 2, 6, 5, 3}));
    // The bounds may come in either order, and a window of no length still finds the shot running
    // at that instant.
    EXPECT_EQ(between(index, 20, 10), between(index, 10, 20));
    EXPECT_EQ(between(index, 25, 25), (std::vector<std::int64_t>{3}));
    EXPECT_EQ(between(index, 50, 60), (std::vector<std::int64_t>{}));

    // The audio clip answers to the name "Sound", in that exact case, and the clips with no camera
    // model to "Camera".
    EXPECT_EQ(between(index, 0, 60, "Sound"), (std::vector<std::int64_t>{5}));
    EXPECT_EQ(between(index, 0, 60, "sound"), (std::vector<std::int64_t>{}));
    EXPECT_EQ(between(index, 0, 60, "FX6"), (std::vector<std::int64_t>{6}));
    EXPECT_EQ(between(index, 0, 60, "Camera"), (std::vector<std::int64_t>{1, 2, 3, 4}));
}

// Every entry but the first differs from it in one respect, so each exclusion is checked by
// itself.
TEST(ShotsBetweenTest, LeavesOutWhatSearchLeavesOutAndUndatedClips) {
    std::vector<IndexEntry> entries{recorded(1, 1, {0, 10}),
                                    recorded(2, 2, {0, 10}),
                                    recorded(3, 3, {0, 10}),
                                    recorded(4, 4, {0, 10}),
                                    recorded(5, 5, {0, 10}, std::nullopt),
                                    recorded(6, 6, {0, 10})};
    entries[1].shot.rejected = true;
    entries[2].clip.excluded = true;
    entries[3].clip.kind = MediaKind::photo;
    entries[5].clip.projectID = ProjectID{2};
    // The window reaches more than eleven days to either side, so no entry can be missing merely
    // for lying outside it.
    EXPECT_EQ(between(indexOf(entries), -1e6, 1e6), (std::vector<std::int64_t>{1}));
}

TEST(ShotsBetweenTest, OneFileImportedTwiceListsEachShotOnceOnlyWithAByteSize) {
    // Clips 1 and 2 are one file; so are 3 and 4, but their size is unknown.
    std::vector<IndexEntry> entries{recorded(1, 1, {0, 10}),  recorded(1, 2, {10, 20}), recorded(2, 3, {0, 10}),
                                    recorded(2, 4, {10, 20}), recorded(3, 5, {0, 10}),  recorded(4, 6, {0, 10})};
    for (std::size_t i = 0; i < 4; ++i) entries[i].bytes = 1000;
    // Shots 3 and 4 repeat 1 and 2 of the same file and are dropped. Shots 5 and 6 look just as
    // alike, but without a size both stay.
    EXPECT_EQ(between(indexOf(entries), 0, 20), (std::vector<std::int64_t>{1, 5, 6, 2}));
}

TEST(ShotsBetweenTest, ShotResultsComeFromTheIndexElseTheStore) {
    testing::SearchStudio fixture;
    const std::vector<ShotID> shots = fixture.addClip("a.mov", {testing::along(0), testing::along(1)});

    // Nothing has loaded the index yet, so this answer is built from the store.
    const std::optional<ShotResult> bare = shotResult(fixture.studio, shots[1]);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->shot.id, shots[1]);
    EXPECT_EQ(bare->clip.filename, "a.mov");
    EXPECT_EQ(bare->hitTime, 1);
    EXPECT_TRUE(bare->labels.empty());
    EXPECT_FALSE(shotResult(fixture.studio, ShotID{999}));

    const std::vector<ShotResult> all =
        shotsBetween(fixture.studio, fixture.project, Date{0}, Date{1e10}, std::nullopt);
    EXPECT_TRUE(all.empty()); // the clip has no recording date
    ensureIndexLoaded(fixture.studio, fixture.project);
    const std::optional<ShotResult> indexed = shotResult(fixture.studio, shots[0]);
    ASSERT_TRUE(indexed);
    EXPECT_EQ(indexed->shot.id, shots[0]);
    // A shot looked up by id was not ranked against a query, so its score is zero.
    EXPECT_EQ(indexed->score, 0);
}

} // namespace
} // namespace tarnix
