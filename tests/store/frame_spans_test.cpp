/*
 * Checks how frames are packed into spans of thirty seconds per clip, with one row for each span.
 * writeFrameSpan replaces the spans its frames fall in, frameSpans unpacks them in order of time
 * and crop, and replaceFramesFrom mixes kept frames with fresh ones. The last two tests close the
 * studio and open it again, because moving old frame rows and rebuilding at a larger page size
 * happen on opening.
 */
#include <gtest/gtest.h>

#include "store/frames.h"
#include "store/internal/rows.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

// Marks the first and last of the 768 values with the time and crop, so a vector that is shifted,
// cut short or paired with the wrong frame fails the comparison.
Frame spanFrame(double time, std::int64_t crop = 1) {
    Frame made{time, crop, std::vector<float>(768)};
    made.embedding[0] = static_cast<float>(time);
    made.embedding[767] = static_cast<float>(crop);
    return made;
}

std::vector<std::pair<double, std::int64_t>> keys(const std::vector<Frame>& frames) {
    std::vector<std::pair<double, std::int64_t>> out;
    for (const Frame& f : frames) out.emplace_back(f.time, f.crop);
    return out;
}

struct FrameSpansTest : ::testing::Test {
    StudioFixture studio;
    ProjectID project = studio.addProject();
    ClipID clip = studio.addClip(project, "/m/a.mov");

    // Reads the span numbers straight from the table, so the packing is checked apart from the
    // code that unpacks it.
    std::vector<std::int64_t> spans() {
        return studio.sql->int64Column("SELECT span FROM frame_span WHERE clip_id = ? ORDER BY span", {clip});
    }
};

TEST_F(FrameSpansTest, FramesReadBackOrderedByTimeThenCrop) {
    writeFrameSpan(*studio.store, clip, {spanFrame(10, 2), spanFrame(5, 1), spanFrame(10, 0)});
    const std::vector<Frame> read = frameSpans(*studio.store, clip);
    EXPECT_EQ(keys(read), (std::vector<std::pair<double, std::int64_t>>{{5, 1}, {10, 0}, {10, 2}}));
    EXPECT_EQ(read[2], spanFrame(10, 2));
}

TEST_F(FrameSpansTest, SpansCoverThirtySecondsAndCropsClampToAByte) {
    writeFrameSpan(*studio.store, clip,
                   {spanFrame(29.999), spanFrame(30.0), spanFrame(-2.5), spanFrame(65, 300), spanFrame(66, -4)});
    // 29.999 falls in span 0, 30.0 starts span 1, and 65 and 66 share span 2. The time -2.5 goes
    // into span 0 and not into a negative one, yet keeps its value. Crops 300 and -4 are stored as
    // 255 and 0.
    EXPECT_EQ(spans(), (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_EQ(keys(frameSpans(*studio.store, clip)),
              (std::vector<std::pair<double, std::int64_t>>{{-2.5, 1}, {29.999, 1}, {30, 1}, {65, 255}, {66, 0}}));
    // Writing spans 0 and 2 leaves span 1 alone.
    writeFrameSpan(*studio.store, clip, {spanFrame(5), spanFrame(65)});
    // A written span is replaced whole: 5 takes the place of -2.5 and 29.999, and the new 65 that
    // of 65 and 66.
    EXPECT_EQ(keys(frameSpans(*studio.store, clip)),
              (std::vector<std::pair<double, std::int64_t>>{{5, 1}, {30, 1}, {65, 1}}));
    EXPECT_EQ(spanCount(*studio.store, clip), 3);
    // One vector of the wrong length is enough to refuse the call, although the frame before it is
    // valid.
    EXPECT_THROW(writeFrameSpan(*studio.store, clip, {spanFrame(1), Frame{2, 1, std::vector<float>(512)}}), Error);
    // An infinite time falls in no span, so it is refused.
    EXPECT_THROW(writeFrameSpan(*studio.store, clip, {spanFrame(std::numeric_limits<double>::infinity())}), Error);
    EXPECT_EQ(spanCount(*studio.store, clip), 3);
}

TEST_F(FrameSpansTest, MalformedSpanIsSkippedAndLogged) {
    testing::quietLogs();
    writeFrameSpan(*studio.store, clip, {spanFrame(1), spanFrame(2), spanFrame(40)});
    // Leaves at most 15 bytes of times while the rest of the row still describes two frames, so
    // the parts disagree.
    studio.sql->run("UPDATE frame_span SET times = substr(times, 1, 15) WHERE span = 0");
    // A span with nothing in it must yield no frames and not stop the read.
    studio.sql->run("INSERT INTO frame_span VALUES (?, 5, x'', x'', x'')", {clip});
    EXPECT_EQ(keys(frameSpans(*studio.store, clip)), (std::vector<std::pair<double, std::int64_t>>{{40, 1}}));
    EXPECT_TRUE(testing::logged("skipped a frame span of 2 frames that does not add up"));
}

TEST_F(FrameSpansTest, ReplacingKeepsOnlyIndexedFramesBeforeTheCut) {
    struct Case {
        double through;
        double from;
        std::vector<std::pair<double, std::int64_t>> expected;
    };
    // An old frame stays if it lies before both limits. With 100 and 75, the frame at 62 stays and
    // 78 goes although they share span 2, so that span has to be rebuilt from old and new frames.
    // With 45 and 100, 62, 78 and 95 go because indexing had not got past 45. Crop 7 marks the
    // fresh frames.
    const Case cases[] = {
        {100, 75, {{5, 1}, {35, 1}, {62, 1}, {76, 7}, {80, 7}}},
        {45, 100, {{5, 1}, {35, 1}, {110, 7}}},
    };
    for (const Case& c : cases) {
        studio.sql->run("DELETE FROM frame_span");
        studio.sql->run("UPDATE clip SET index_through = ? WHERE id = ?", {c.through, clip});
        writeFrameSpan(*studio.store, clip, {spanFrame(5), spanFrame(35), spanFrame(62), spanFrame(78), spanFrame(95)});
        const std::vector<Frame> fresh = c.from == 75 ? std::vector<Frame>{spanFrame(76, 7), spanFrame(80, 7)}
                                                      : std::vector<Frame>{spanFrame(110, 7)};
        studio.store->transaction([&] { replaceFramesFrom(*studio.store, clip, fresh, c.from); });
        EXPECT_EQ(keys(frameSpans(*studio.store, clip)), c.expected) << c.through << " " << c.from;
    }
}

TEST_F(FrameSpansTest, LegacyFrameRowsMoveIntoSpans) {
    testing::quietLogs();
    for (double time : {40.0, 1.0})
        studio.sql->run("INSERT INTO frame (clip_id, time, embedding, crop) VALUES (?, ?, ?, 2)",
                        {clip, time, vectorBlob(spanFrame(time).embedding)});
    // This embedding is not the size of a full vector, so the row cannot be moved.
    studio.sql->run("INSERT INTO frame (clip_id, time, embedding) VALUES (?, 3, ?)", {clip, Bytes(2048)});
    // The move happens when a studio is opened, so this one is closed and opened anew.
    studio.close();
    StudioStore store(studio.path);
    EXPECT_EQ(keys(frameSpans(store, clip)), (std::vector<std::pair<double, std::int64_t>>{{1, 2}, {40, 2}}));
    EXPECT_TRUE(testing::loggedStartingWith("moved the frames of 1 clips into spans in "));
    Connection conn(studio.path.string());
    // The two moved rows have left the old table, and the one that could not be moved is still
    // there, not deleted.
    EXPECT_EQ(conn.int64Column("SELECT length(embedding) FROM frame"), std::vector<std::int64_t>{2048});
}

TEST(FrameStore, SmallPageStudioIsRebuiltAndBackInWal) {
    testing::quietLogs();
    StudioFixture studio;
    studio.close();
    {
        Connection conn(studio.path.string());
        // SQLite does not change the page size of a database in WAL mode, and otherwise applies a
        // new size at the next VACUUM, so the three steps must run in this order.
        conn.exec("PRAGMA journal_mode=DELETE; PRAGMA page_size=4096; VACUUM;");
        EXPECT_EQ(conn.int64Column("PRAGMA page_size"), std::vector<std::int64_t>{4096});
    }
    StudioStore store(studio.path);
    EXPECT_TRUE(testing::loggedStartingWith("rebuilt the studio at 64 KB pages in "));
    Connection conn(studio.path.string());
    EXPECT_EQ(conn.int64Column("PRAGMA page_size"), std::vector<std::int64_t>{65536});
    // The rebuild has to leave WAL mode to change the page size, so this makes sure it came back.
    // The mode is kept in the database file, which is why a new connection can tell.
    Statement mode = conn.prepare("PRAGMA journal_mode");
    mode.bind({});
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.text(0), "wal");
}

} // namespace
} // namespace tarnix
