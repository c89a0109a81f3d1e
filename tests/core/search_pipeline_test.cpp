/*
 * Checks how the pipeline ranks clips that hold the same file, and how it adds two vectors. The
 * ranking looks at real files and proxy folders in the service's directory and is cached in the
 * studio, so the steps of the first test depend on their order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "core/search/rank_inputs.h"
#include "core/search/search_pipeline.h"
#include "search_entries.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

TEST(SearchPipelineTest, DuplicatePreferenceAvoidsUnreachableCopiesAndThoseWithoutProxies) {
    testing::quietLogs();
    testing::StudioService service;
    Studio& studio = service.studio;
    const auto copy = [&](std::int64_t clip, std::int64_t bytes) {
        IndexEntry entry = testing::shotEntry(clip, clip, {0, 5}, testing::vectorOf({}), Date{1000});
        entry.clip.path = (service.dir / ("copy" + std::to_string(clip) + ".mov")).string();
        entry.bytes = bytes;
        // The file only has to exist; its one byte has nothing to do with `entry.bytes`.
        std::ofstream(entry.clip.path) << "x";
        return entry;
    };
    // Clips 1 and 2 are one file; clip 3 another.
    const SearchIndex index = testing::indexOf({copy(1, 500), copy(2, 500), copy(3, 700)});
    std::filesystem::create_directories(studio.proxy.proxyFolder(ClipID{1}));
    studio.searchCaches.drop(3); // as the index's load does
    using Preferences = std::unordered_map<ClipID, std::int64_t>;
    EXPECT_EQ(loadDuplicatePreference(studio, index), (Preferences{{ClipID{1}, 0}, {ClipID{2}, 1}}));

    // Kept until the number of entries changes.
    std::filesystem::remove(index.entry(0).clip.path);
    // The count is still 3, so the old ranks stand although clip 1's file has just been removed.
    studio.searchCaches.drop(3);
    EXPECT_EQ(loadDuplicatePreference(studio, index), (Preferences{{ClipID{1}, 0}, {ClipID{2}, 1}}));
    studio.searchCaches.drop(2);
    EXPECT_EQ(loadDuplicatePreference(studio, index), (Preferences{{ClipID{1}, 2}, {ClipID{2}, 1}}));

    // Going from 2 back to 3 clears the map again. In the new index no two clips share a file, so
    // nothing needs a rank.
    studio.searchCaches.drop(3);
    EXPECT_TRUE(loadDuplicatePreference(studio, testing::indexOf({copy(1, 500), copy(3, 700)})).empty());
}

TEST(SearchPipelineTest, VectorSumRunsOverTheShorter) {
    EXPECT_EQ(vectorSum(std::vector<float>(512, 1.0f), std::vector<float>(768, 2.0f)), std::vector<float>(512, 3.0f));
    EXPECT_TRUE(vectorSum({}, {1, 2}).empty());
}

} // namespace
} // namespace tarnix
