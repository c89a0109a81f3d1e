/*
 * Tests the background passes that fill in what indexed clips lack: timecode, file size and proxy
 * copies. The fixture puts clips in a store as already indexed, with or without a file on disk,
 * and a fake media source answers probes by file name. The timecode and size passes each run as a
 * thread held in an optional, which empties only when the main queue is drained, so those tests
 * start a pass, wait on its field, then read the store and the log. The proxy pass is checked as
 * soon as its call returns, through the indexer's proxy queue.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "core/indexing/backfills.h"
#include "core/indexing/indexer.h"
#include "core/indexing/indexing_state.h"
#include "core/indexing/progress.h"
#include "media/frame_encoder.h"
#include "media/media_source.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/studio_store.h"
#include "support/fake_frame_encoder.h"
#include "support/fake_media_source.h"
#include "support/footage_fixture.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;

// Probes "tc" files to a timecode, reports "sidecar" files as withheld and
// everything else as read without one.
class TimecodeSource final : public testing::FakeMediaSource {
public:
    ClipProbe probe(const std::filesystem::path& file) const override {
        ClipProbe probe;
        const std::string name = file.stem().string();
        if (name.starts_with("tc")) {
            // Start frame 90000 at 25/1 frames a second is 3600 seconds, one hour into the day's
            // count.
            probe.timecode = SourceTimecode{};
            probe.timecode->startFrame = 90000;
            probe.timecode->rateNum = 25;
            probe.timecode->rateDen = 1;
            probe.reel = "A001";
        }
        // Set for "sidecar" names only, so a "plain" file gives neither a timecode nor this flag,
        // and the two kinds of missing timecode can be told apart.
        probe.timecodeWithheld = name.starts_with("sidecar");
        return probe;
    }
};

StudioAdapters backfillAdapters(bool withEncoder) {
    StudioAdapters adapters = testing::plainAdapters();
    adapters.media = std::make_shared<TimecodeSource>();
    // Writes nothing; proxies count as present when their files are on disk.
    if (withEncoder) adapters.encoder = std::make_shared<testing::FakeFrameEncoder>();
    return adapters;
}

struct BackfillTest : ::testing::Test {
    // The choice of encoder has to come in through the constructor, because the service is built
    // from the adapters in the initializer list, before a derived fixture's own body runs.
    explicit BackfillTest(bool withEncoder = false) : service(backfillAdapters(withEncoder)) {
        testing::quietLogs();
        // What the backfills queue stays in the queues to be read.
        studio.indexer.withState([](Indexer::State& state) { state.proxyRunning = true; });
    }

    testing::StudioService service;
    Studio& studio = service.studio;
    // This reference and the project below are initialized from the service, so they must stay
    // declared after it.
    StudioStore& store = *service.store;
    testing::TempDir files;
    ProjectID project = createProject(store, "Shoot", {}, true).id;

    // An indexed clip with no timecode read; its file is written unless
    // `present` is false.
    ClipID indexedClip(const std::string& name, bool present = true, const std::string& bytes = "x") {
        const std::filesystem::path file = files / name;
        if (present) testing::writeFile(file, bytes);
        const ClipID id = addClip(store, project, file.string(), std::nullopt, MediaKind::video, std::nullopt)->id;
        // Set by SQL directly, so the clip counts as indexed without any read of its file.
        store.connection()->run("UPDATE clip SET index_state = 'indexed', has_audio = 0 WHERE id = ?", {id});
        return id;
    }

    // Runs the main queue until the field is empty again.
    void waitFor(std::optional<std::jthread> IndexingState::*field) {
        // The deadline keeps a pass that never ends from hanging the run. A failed assertion here
        // returns from this helper only, and the calling test goes on to its own checks.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (studio.indexing.*field && std::chrono::steady_clock::now() < deadline) {
            service.queue.drain();
            std::this_thread::sleep_for(2ms);
        }
        ASSERT_FALSE(studio.indexing.*field) << "the backfill did not end";
    }

    // Callers pass the log's length taken before they act, so lines logged earlier, by setup or
    // another test, are not matched.
    std::vector<std::string> linesSince(std::size_t skip, const std::string& prefix) {
        std::vector<std::string> found;
        const std::vector<std::string> lines = testing::loggedIn("commands");
        for (std::size_t i = skip; i < lines.size(); ++i)
            if (lines[i].starts_with(prefix)) found.push_back(lines[i]);
        return found;
    }

    // Tells three states apart: -1 for a null rate, not settled yet; 0 for a file read and found
    // without timecode; above 0 for a rate that was read.
    std::vector<std::int64_t> timecodeRates() {
        return store.connection()->int64Column("SELECT COALESCE(tc_rate_num, -1) FROM clip ORDER BY id");
    }
};

TEST_F(BackfillTest, TimecodeBackfillReadsTheClipsItCanAndLogsHowMany) {
    // Only clip 0 is named "tc", so the expected rates are one 25, six 0s, then three -1s for the
    // files that are not on disk.
    for (int i = 0; i < 7; ++i) indexedClip((i == 0 ? "tc" : "plain") + std::to_string(i) + ".mov");
    for (int i = 0; i < 3; ++i) indexedClip("offline" + std::to_string(i) + ".mov", false);
    const std::size_t lines = testing::loggedIn("commands").size();

    startTimecodeBackfill(studio);
    waitFor(&IndexingState::timecodeBackfill);
    EXPECT_EQ(linesSince(lines, "timecode backfill"),
              std::vector<std::string>{"timecode backfill: read 7 of 10 clips"});
    EXPECT_EQ(timecodeRates(), (std::vector<std::int64_t>{25, 0, 0, 0, 0, 0, 0, -1, -1, -1}))
        << "a clip read without timecode is stored with rate 0 and asked no more";
    EXPECT_EQ(clip(store, ClipID(1))->reel, "A001");

    startTimecodeBackfill(studio);
    waitFor(&IndexingState::timecodeBackfill);
    // The first run's line stands at index `lines`, so the search begins one past it. The three
    // offline clips still have no rate, yet a run that reads none of them logs nothing.
    EXPECT_TRUE(linesSince(lines + 1, "timecode backfill").empty()) << "nothing read, nothing logged";
}

TEST_F(BackfillTest, AWithheldTimecodeStaysACandidate) {
    indexedClip("sidecar.mov");
    startTimecodeBackfill(studio);
    waitFor(&IndexingState::timecodeBackfill);
    // The rate stays null rather than becoming 0, which is what lets a later run ask for this clip
    // again.
    EXPECT_EQ(timecodeRates(), std::vector<std::int64_t>{-1});
    EXPECT_EQ(clipsWithoutTimecode(store).size(), 1u);
}

TEST_F(BackfillTest, OneTaskRunsAtATime) {
    indexedClip("plain.mov");
    // The main queue is not run in between, so the first task cannot have
    // been cleared.
    startTimecodeBackfill(studio);
    // A thread that has finished but is not joined keeps its id, so the comparison holds however
    // quickly the first task ends.
    const std::jthread::id first = studio.indexing.timecodeBackfill->get_id();
    startTimecodeBackfill(studio);
    EXPECT_EQ(studio.indexing.timecodeBackfill->get_id(), first);
    waitFor(&IndexingState::timecodeBackfill);
    startTimecodeBackfill(studio);
    EXPECT_TRUE(studio.indexing.timecodeBackfill.has_value()) << "a start after the end runs again";
    // Leaves the field empty, with the second task over, before the fixture is torn down.
    waitFor(&IndexingState::timecodeBackfill);
}

TEST_F(BackfillTest, SizeBackfillRecordsTheSizesOfFilesThatAreThere) {
    const ClipID there = indexedClip("five.mov", true, "12345");
    const ClipID gone = indexedClip("gone.mov", false);
    const std::size_t lines = testing::loggedIn("commands").size();
    startBytesBackfill(studio);
    waitFor(&IndexingState::bytesBackfill);
    EXPECT_EQ(store.connection()->int64Column("SELECT bytes FROM clip WHERE id = ?", {there}),
              std::vector<std::int64_t>{5});
    // A missing file leaves the size null instead of recording 0, and still counts in the total of
    // "1 of 2".
    EXPECT_EQ(store.connection()->int64Column("SELECT COUNT(*) FROM clip WHERE bytes IS NULL AND id = ?", {gone}),
              std::vector<std::int64_t>{1});
    EXPECT_EQ(linesSince(lines, "size backfill"), std::vector<std::string>{"size backfill: read 1 of 2 clips"});
}

struct ProxyBackfillTest : BackfillTest {
    ProxyBackfillTest() : BackfillTest(true) {}

    void addShot(ClipID id) {
        store.connection()->run("INSERT INTO shot (clip_id, start, end, keyframe, embedding) VALUES (?, 0, 1, 0, x'')",
                                {id});
    }
};

// Of the four clips only the first meets every condition: one has no shots, one has its copy on
// disk, and one is no longer indexed.
TEST_F(ProxyBackfillTest, QueuesIndexedClipsWithShotsWhoseCopiesAreMissing) {
    const ClipID missing = indexedClip("missing.mov");
    addShot(missing);
    indexedClip("noshots.mov");
    const ClipID copied = indexedClip("copied.mov");
    addShot(copied);
    // A file at index 0 of the clip's sequence is enough for its copy to count as present.
    testing::writeFile(studio.proxy.sequenceFile(copied, 0));
    const ClipID pending = indexedClip("pending.mov");
    addShot(pending);
    store.connection()->run("UPDATE clip SET index_state = 'pending' WHERE id = ?", {pending});
    const std::size_t lines = testing::loggedIn("commands").size();

    backfillProxies(studio);
    EXPECT_EQ(queues(studio.indexer).proxy, std::vector<ClipID>{missing});
    EXPECT_EQ(linesSince(lines, "proxy backfill"),
              std::vector<std::string>{"proxy backfill: 1 clips have no offline copy"});
}

// Runs on the base fixture, whose adapters get no fake encoder. The clip and its shot match the
// one queued in the test above, so the encoder is what makes the difference.
TEST_F(BackfillTest, ProxyBackfillNeedsAFrameEncoder) {
    const ClipID id = indexedClip("missing.mov");
    store.connection()->run("INSERT INTO shot (clip_id, start, end, keyframe, embedding) VALUES (?, 0, 1, 0, x'')",
                            {id});
    const std::size_t lines = testing::loggedIn("commands").size();
    backfillProxies(studio);
    EXPECT_TRUE(linesSince(lines, "proxy backfill").empty());
    EXPECT_TRUE(queues(studio.indexer).proxy.empty());
}

} // namespace
} // namespace tarnix
