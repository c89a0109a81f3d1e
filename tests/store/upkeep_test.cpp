/*
 * Exercises the studio's housekeeping queries: who holds indexing work, requeuing audio,
 * per-volume tuning, missing file sizes, a text dump of the tables and the indexing overview.
 * Clips are put into the needed state with direct SQL, and the store functions are then asked
 * about them at a fixed moment. A claim on a clip is its indexer token together with a heartbeat,
 * and several of the tests turn on how the two combine.
 */
#include <gtest/gtest.h>

#include "store/clips.h"
#include "store/upkeep.h"
#include "studio_fixture.h"
#include "support/utc_times.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

using testing::nov14;

struct UpkeepTest : ::testing::Test {
    StudioFixture studio;
    StudioStore& store = *studio.store;
    ProjectID project = studio.addProject();

    // The set text becomes part of the statement itself, so it must be valid SQL assignments with
    // quoted literals. Only the id is bound.
    ClipID clipWith(const std::string& path, const std::string& set) {
        const ClipID id = studio.addClip(project, path);
        studio.sql->run("UPDATE clip SET " + set + " WHERE id = ?", {id});
        return id;
    }
};

TEST_F(UpkeepTest, WorkHeldByOthersCountsOnlyLiveForeignClaims) {
    clipWith("/a", "indexer = 'other', heartbeat = 1699999941"); // 59 s old
    clipWith("/b", "indexer = 'other', heartbeat = 1699999939"); // 61 s old
    clipWith("/c", "indexer = 'me', heartbeat = 1700000000");
    clipWith("/d", "index_state = 'indexed', audio_state = 'indexed', indexer = 'other', heartbeat = 1700000000");
    // Only /a counts: the claim on /b is too old, /c is the caller's own, and /d has both its
    // pictures and audio done.
    EXPECT_EQ(clipsHeldByOthers(store, "me", Date{nov14}), 1);
    // With faces enabled /d has work left again, so its live claim is counted as well.
    studio.sql->run("UPDATE studio SET faces_enabled = 1");
    EXPECT_EQ(clipsHeldByOthers(store, "me", Date{nov14}), 2);
}

TEST_F(UpkeepTest, AudioIsRequeuedUnlessHeld) {
    const ClipID free = clipWith("/a", "audio_state = 'indexed'");
    // The heartbeat is ten seconds old, so the claim is live and the reset must leave the clip's
    // state alone.
    const ClipID held = clipWith("/b", "audio_state = 'indexed', indexer = 'other', heartbeat = 1699999990");
    EXPECT_TRUE(resetAudioForReindex(store, free, Date{nov14}));
    EXPECT_FALSE(resetAudioForReindex(store, held, Date{nov14}));
    EXPECT_EQ(clip(store, free)->audioState, IndexState::pending);
    EXPECT_EQ(clip(store, held)->audioState, IndexState::indexed);
}

TEST_F(UpkeepTest, VolumeTuningAndSizesAreKept) {
    EXPECT_EQ(volumeTuning(store, "disk"), std::nullopt);
    setVolumeTuning(store, "disk", 2, 1.5);
    // A second write for the same volume replaces both numbers.
    setVolumeTuning(store, "disk", 4, 3.25);
    EXPECT_EQ(volumeTuning(store, "disk"), (VolumeTuning{4, 3.25}));
    const ClipID a = studio.addClip(project, "/a");
    studio.addClip(project, "/b");
    setBytes(store, a, 1234);
    ASSERT_EQ(clipsWithoutBytes(store).size(), 1u);
    EXPECT_EQ(clipsWithoutBytes(store)[0].path, "/b");
}

TEST_F(UpkeepTest, ContentsDumpSkipsFullTextShadowTables) {
    studio.sql->run("CREATE TABLE sample (a, b, c, d, e)");
    // Covers each way a value is printed: text is quoted, NULL becomes null, and 1.0 keeps its
    // decimal so that it differs from the integer 1.
    studio.sql->run("INSERT INTO sample VALUES (1, 'a b', NULL, 2.5, 1.0)");
    const auto dump = contents(store, {"timing"});
    EXPECT_EQ(dump.at("sample"), std::vector<std::string>{"1|'a b'|null|2.5|1.0"});
    // The full-text table itself is listed, but the tables SQLite keeps behind it are not, and
    // timing is absent because the call names it.
    EXPECT_TRUE(dump.count("annotation") && dump.count("annotation_fts"));
    EXPECT_FALSE(dump.count("annotation_fts_data") || dump.count("annotation_fts_config") || dump.count("timing"));
    EXPECT_EQ(dump.at("studio").size(), 1u);
}

TEST_F(UpkeepTest, IndexingRowsShowHolderOnlyWithItsHeartbeat) {
    // A heartbeat with no indexer is a leftover of a released claim, so neither field is reported.
    const ClipID released = clipWith("/a", "heartbeat = 5, speaker_state = 'indexed'");
    // Heartbeat 0 is a real time here and must not be read as missing. An unknown state text falls
    // back to pending.
    const ClipID held = clipWith("/b", "indexer = 'tok', heartbeat = 0, speaker_state = 'odd'");
    const auto rows = indexingRows(store, std::nullopt);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].clip.id, released);
    EXPECT_EQ(rows[0].speakerState, IndexState::indexed);
    EXPECT_EQ(rows[0].holder, std::nullopt);
    EXPECT_EQ(rows[0].heartbeat, std::nullopt);
    EXPECT_EQ(rows[1].clip.id, held);
    EXPECT_EQ(rows[1].speakerState, IndexState::pending);
    EXPECT_EQ(rows[1].holder, "tok");
    EXPECT_EQ(rows[1].heartbeat, Date{0});
    EXPECT_TRUE(indexingRows(store, studio.addProject("empty")).empty());
}

} // namespace
} // namespace tarnix
