/*
 * Indexes generated videos with the real frame reader and checks how they are cut into shots. Each
 * test makes a clip with ffmpeg inside the launch's temporary folder, waits for the indexer to go
 * idle, then reads the results from the store. One clip is long enough to span several proxy
 * files, the other has cuts at known times.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "indexing_launch.h"
#include "platform/media_fixture.h"
#include "store/clips.h"
#include "store/shots.h"
#include "store/studio_store.h"

namespace tarnix {
namespace {

struct VisualLaunch : testing::IndexingLaunch {
    ClipID addVideo(const std::string& name, const std::string& ffmpegArguments) {
        const std::filesystem::path file = testing::makeMedia(dir / name, ffmpegArguments);
        return addClip(*store, project.id, file.string(), std::nullopt, MediaKind::video, std::nullopt)->id;
    }

    // The details of one action's timing rows, oldest first.
    std::vector<std::string> timings(const std::string& action) {
        StudioStore::Guard conn = store->connection();
        return conn->rows("SELECT detail FROM timing WHERE action = ? ORDER BY rowid", {action},
                          [](const Statement& row) { return row.text(0); });
    }
};

TEST(VisualIndexing, ASeventySecondClipEndsIndexedWithShotsTilingIt) {
    VisualLaunch launch;
    const ClipID id =
        launch.addVideo("testsrc.mp4", "-f lavfi -i testsrc=size=160x90:rate=4:duration=70 -c:v mpeg4 -q:v 8");
    launch.indexUntilIdle({id});

    const Clip row = *clip(*launch.store, id);
    EXPECT_EQ(row.indexState, IndexState::indexed);
    // Back at zero once the clip is done.
    EXPECT_EQ(row.indexThrough, 0);
    // The container's duration may be slightly off 70, so it is compared loosely here; the last
    // shot's end below must equal the stored value exactly.
    EXPECT_NEAR(row.duration, 70, 0.01);
    const std::vector<Shot> cut = shots(*launch.store, id);
    ASSERT_FALSE(cut.empty());
    EXPECT_EQ(cut.front().range.start, 0);
    // Tiling means that each shot starts exactly where the one before ends, with neither gap nor
    // overlap; exact equality holds only if the same boundary value is stored on both sides.
    for (std::size_t i = 1; i < cut.size(); ++i) EXPECT_EQ(cut[i].range.start, cut[i - 1].range.end);
    EXPECT_EQ(cut.back().range.end, row.duration);
    const std::vector<std::string> clipTimings = launch.timings("index_clip");
    ASSERT_EQ(clipTimings.size(), 1u);
    // The source has 4 frames a second, 280 in all, but 140 are counted: two for each second of
    // the 70.
    EXPECT_TRUE(clipTimings[0].starts_with("dur=70.0 frames=140")) << clipTimings[0];
    // The proxies were written on the way: three spans of 30 seconds.
    EXPECT_GT(launch.studio.proxy.proxySize(id), 0);
    // Sequences count from zero, so number 2 is the last and shorter one, from 60 to 70 seconds.
    EXPECT_TRUE(std::filesystem::exists(launch.studio.proxy.sequenceFile(id, 2)));
}

TEST(VisualIndexing, HardCutsBetweenFourColoursGiveFourShots) {
    VisualLaunch launch;
    // One lavfi input for each colour; their order gives the numbers [0:v] to [3:v] that the
    // concat filter joins.
    std::string inputs;
    for (const char* colour : {"red", "green", "blue", "white"})
        inputs += std::string("-f lavfi -i color=c=") + colour + ":s=160x90:r=4:d=3 ";
    const ClipID id = launch.addVideo(
        "colours.mp4", inputs + "-filter_complex '[0:v][1:v][2:v][3:v]concat=n=4:v=1:a=0' -c:v mpeg4 -q:v 4");
    launch.indexUntilIdle({id});

    const std::vector<Shot> cut = shots(*launch.store, id);
    ASSERT_EQ(cut.size(), 4u);
    // Each colour lasts 3 seconds, so the cuts lie at 3, 6 and 9; half a second of slack allows
    // for the spacing of the frames looked at.
    for (std::size_t i = 1; i < cut.size(); ++i) EXPECT_NEAR(cut[i].range.start, 3.0 * static_cast<double>(i), 0.5);
}

} // namespace
} // namespace tarnix
