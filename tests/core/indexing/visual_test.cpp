/*
 * Drives a whole Indexer on a real studio file in a temporary directory, with made-up footage in
 * place of decoding and embedding. Most tests set up the painted source, queue clips, wait until
 * the indexer is idle and compare the stored rows, events, timings and progress. The colour
 * painted at a time decides the embedded vector, and the vectors decide where shots are cut, so a
 * test picks its cuts by picking colours. Hooks in the source pause, delete or break things at an
 * exact frame. The last tests add a write lock, a full database and two forked processes.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/footage/clip_access.h"
#include "core/indexing/frame_index.h"
#include "core/indexing/indexer.h"
#include "core/indexing/progress.h"
#include "core/indexing/shot_labelling.h"
#include "core/indexing/visual_pump.h"
#include "core/indexing/work_queues.h"
#include "media/embed/embedder.h"
#include "media/media_source.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/connection.h"
#include "store/frames.h"
#include "store/index_entries.h"
#include "store/labels.h"
#include "store/projects.h"
#include "store/settings.h"
#include "store/shot_text.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "store/vector_models.h"
#include "support/deadline.h"
#include "support/fake_audio_analyzer.h"
#include "support/fake_frame_encoder.h"
#include "support/fake_media_source.h"
#include "support/index_events.h"
#include "support/logs.h"
#include "support/studio_fixture.h"
#include "support/thread_priorities.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;

// Pictures painted by the clip time: the red value names the axis the
// colour embedder points them at, so a change of colour is a cut.
class PaintedSource final : public testing::FakeMediaSource {
public:
    // The length in seconds that probe() claims for anything but a .jpg. Frames are sampled every
    // half second from 0.25 on, so 70 s means 140 frames.
    double duration = 70;
    // What the probe finds, which may differ from the kind the clip was added with.
    MediaKind probedKind = MediaKind::video;
    std::function<std::uint8_t(double)> paint = [](double) { return std::uint8_t{1}; };
    // Called before each frame is decoded.
    std::function<void(double)> beforeFrame;
    // From this call of frames() on, every stream fails at once.
    std::optional<int> failFromCall;
    // What a read finds at the end of the file's data, for a file whose
    // pictures end early: later times find none.
    std::optional<DataEnd> dataEnd;
    // Counts the streams opened, not the frames delivered. It is mutable because frames() is
    // const, and atomic because the indexer's threads raise it while a test reads it.
    mutable std::atomic<int> calls = 0;

    // Hands out a copy made under the lock, so a test can compare it at leisure while a lane goes
    // on decoding.
    std::vector<double> decoded() const {
        std::lock_guard lock(mutex_);
        return decoded_;
    }

    // The file has to exist, but its content is not looked at: the values come from the fields
    // above and the extension. A .jpg is a photo of duration 0 whatever probedKind and duration
    // say.
    ClipProbe probe(const std::filesystem::path& file) const override {
        if (!std::filesystem::exists(file))
            throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory));
        ClipProbe probe;
        probe.duration = file.extension() == ".jpg" ? 0 : duration;
        probe.fps = 25;
        probe.width = 64;
        probe.height = 36;
        probe.kind = file.extension() == ".jpg" ? MediaKind::photo : probedKind;
        return probe;
    }
    // Delivers one picture for each time, in the order given, until the sink returns false, the
    // pictures end or something throws. The end of the data is handed back when the loop runs out
    // or breaks off at that end; when the sink stops the stream the result is empty, as the end
    // was not reached.
    std::optional<DataEnd> frames(const std::filesystem::path& file, const std::vector<double>& times, std::int64_t,
                                  double, const FrameSink& sink) const override {
        // The count is raised before it is compared, so calls are numbered from 1: failFromCall =
        // 2 lets the first stream through and fails the second and any later one.
        if (const int call = ++calls; failFromCall && call >= *failFromCall)
            throw std::runtime_error("The stream broke.");
        for (double time : times) {
            if (dataEnd && time > dataEnd->pictures) break;
            if (beforeFrame) beforeFrame(time);
            // A decoder meeting a vanished file reports a decoding failure,
            // not a missing file.
            if (!std::filesystem::exists(file)) throw std::runtime_error("The picture could not be decoded.");
            {
                // The lock covers the list alone and is released before the sink runs, so
                // decoded() does not wait for whatever the sink does with the picture.
                std::lock_guard lock(mutex_);
                decoded_.push_back(time);
            }
            if (!sink(SampledFrame{time, Picture(64, 36, paint(time), 0, 0)})) return std::nullopt;
        }
        return dataEnd;
    }
    Picture picture(const std::filesystem::path&, double time, std::int64_t, std::stop_token) const override {
        return Picture(64, 36, paint(time), 0, 0);
    }

private:
    mutable std::mutex mutex_;
    mutable std::vector<double> decoded_;
};

// Turns red into a direction: a red of r gives a vector with 1 at place r and 0 elsewhere.
// Pictures of the same red get equal vectors and pictures of different reds get orthogonal ones,
// so two colours in a clip are as far apart as two scenes need to be for a cut.
class ColourEmbedder final : public Embedder {
public:
    // The name is how the tests make one model differ from another; the vectors are the same under
    // any name.
    explicit ColourEmbedder(std::string name = "colours") : name_(std::move(name)) {}

    std::int64_t dimension() const override { return StudioStore::vectorValues; }
    std::string name() const override { return name_; }
    std::vector<float> embedPicture(const Picture& picture) const override {
        std::vector<float> vector(StudioStore::vectorValues, 0.0f);
        vector[picture.rgba()[0]] = 1;
        return vector;
    }
    // Every text gets the zero vector, so its dot product with any picture is 0 and no prompt
    // stands out from the others.
    std::vector<float> embedText(std::string_view) const override {
        return std::vector<float>(StudioStore::vectorValues, 0.0f);
    }
    void warmUp(EmbedderTower) const override {}

private:
    std::string name_;
};

// Proxy files kept in memory.
class MemoryEncoder final : public testing::FakeFrameEncoder {
public:
    std::int64_t writeSequence(const std::vector<Picture>& pictures, const std::filesystem::path& file,
                               double) const override {
        std::lock_guard lock(mutex_);
        // Writing a file a second time replaces its pictures instead of adding to them.
        files_.insert_or_assign(file, pictures);
        return static_cast<std::int64_t>(pictures.size());
    }
    std::optional<std::int64_t> frameCount(const std::filesystem::path& file) const override {
        std::lock_guard lock(mutex_);
        const auto found = files_.find(file);
        return found == files_.end() ? std::nullopt : std::optional<std::int64_t>(found->second.size());
    }
    std::optional<Picture> frame(std::int64_t index, const std::filesystem::path& file) const override {
        std::lock_guard lock(mutex_);
        const auto found = files_.find(file);
        // A file that was not written, a negative index and an index at or past the end all give
        // nothing rather than throwing.
        if (found == files_.end() || index < 0 || index >= static_cast<std::int64_t>(found->second.size()))
            return std::nullopt;
        return found->second[static_cast<std::size_t>(index)];
    }

private:
    mutable std::mutex mutex_;
    mutable std::map<std::filesystem::path, std::vector<Picture>> files_;
};

// Reads a picture's red value as its brightness, at a size of its own.
class SizedAnalyzer final : public FrameAnalyzer {
public:
    explicit SizedAnalyzer(std::int64_t size) : size_(size) {}

    FrameFeatures analyze(const Picture& picture) const override {
        // Red 51 reads as 51 / 255 = 0.2 and red 102 as 0.4, the two values the keyframe test
        // expects to find stored.
        return FrameFeatures{0, 0, "", picture.rgba()[0] / 255.0, 0.5};
    }
    std::int64_t preferredSide() const override { return size_; }

private:
    std::int64_t size_;
};

// Finds no face in any picture. A test uses it to have a face analyzer present, so that clips take
// the road to faces without any result to account for.
class NoFaces final : public FaceAnalyzer {
public:
    std::string name() const override { return "none"; }
    double minimumHeight() const override { return 0.1; }
    double minimumQuality() const override { return 0.1; }
    std::vector<DetectedFace> faces(const Picture&) const override { return {}; }
    void warmUp() const override {}
};

// An indexer over a real studio with painted footage, on the real clock.
struct VisualBench {
    explicit VisualBench(const std::function<void(StudioAdapters&)>& adjust = {},
                         IndexerClock clock = IndexerClock::system(), std::int64_t lanes = 1)
        : indexer(store, adapters(adjust), ProxyLayout(dir.path(), "seq", 30, 0.5), std::make_shared<ClipAccess>(),
                  InferenceSettings{}, IndexerOptions{.lanesOverride = lanes, .clock = std::move(clock)}) {}

    // The order of these members matters. They are built from top to bottom, and building the
    // indexer uses store and dir and calls adapters(), which reads source, so all three must stand
    // above it. They are destroyed in reverse, so the indexer goes before the directory its studio
    // lies in.
    testing::TempDir dir;
    std::shared_ptr<StudioStore> store = std::make_shared<StudioStore>(dir / "Test.tarnixstudio" / "Studio.sqlite");
    std::shared_ptr<PaintedSource> source = std::make_shared<PaintedSource>();
    Indexer indexer;
    const Project project = createProject(*store, "Shoot", {}, true);

    StudioAdapters adapters(const std::function<void(StudioAdapters&)>& adjust) {
        StudioAdapters chosen = testing::plainAdapters();
        chosen.embedder = std::make_shared<ColourEmbedder>();
        chosen.media = source;
        // This runs last, so a test can replace the embedder and the source set above as well as
        // add adapters of its own.
        if (adjust) adjust(chosen);
        return chosen;
    }

    // Footage from a card, written long before it is read.
    ClipID addFile(const std::string& name) {
        const std::filesystem::path file = dir / name;
        // The stream is a temporary that closes, and so writes its text, at the end of this
        // statement. Were it still open at the next line, the late write would move the file's
        // time back to now.
        std::ofstream(file) << "footage";
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - 1h);
        return addClip(*store, project.id, file.string(), std::nullopt, MediaKind::video, std::nullopt)->id;
    }

    // Queues the clips and gathers the events until the indexer is idle.
    std::vector<IndexEvent> indexUntilIdle(const std::vector<ClipID>& clips) {
        // The stream is opened before the clips are queued, so that the first events of a quick
        // clip are not missed.
        IndexEventStream stream = events(indexer);
        enqueue(indexer, clips);
        return testing::gatherUntilIdle(stream, 60s);
    }

    Clip row(ClipID id) { return *clip(*store, id); }

    // Gives the details in the order they were written, which rowid keeps, and an empty list when
    // the action left no timing.
    std::vector<std::string> timings(const std::string& action) {
        StudioStore::Guard conn = store->connection();
        return conn->rows("SELECT detail FROM timing WHERE action = ? ORDER BY rowid", {action},
                          [](const Statement& row) { return row.text(0); });
    }
};

TEST(VisualStage, AClipEndsIndexedWithShotsTilingItAndItsTimings) {
    VisualBench bench;
    // The last frame of the first colour lies at 29.75 and the first of the second at 30.25, so
    // the cut falls halfway between them, at 30.
    bench.source->paint = [](double time) { return std::uint8_t(time < 30 ? 1 : 2); };
    const ClipID id = bench.addFile("a.mov");
    const std::vector<IndexEvent> events = bench.indexUntilIdle({id});

    const Clip row = bench.row(id);
    EXPECT_EQ(row.indexState, IndexState::indexed);
    // The checkpoint goes back to 0 once a clip is indexed; a clip stopped midway keeps a value
    // above 0 to resume from.
    EXPECT_EQ(row.indexThrough, 0);
    EXPECT_EQ(row.duration, 70);
    const std::vector<Shot> cut = shots(*bench.store, id);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].range, (TimeRange{0, 30}));
    EXPECT_EQ(cut[1].range, (TimeRange{30, 70}));
    EXPECT_EQ(spanCount(*bench.store, id), 3);

    const auto finished = testing::eventsOf<IndexEvent::Finished>(events);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].shots, 2);
    EXPECT_EQ(finished[0].footage, 70);
    EXPECT_EQ(testing::eventsOf<IndexEvent::Started>(events).size(), 1u);
    ASSERT_EQ(bench.timings("index_clip").size(), 1u);
    EXPECT_TRUE(bench.timings("index_clip")[0].starts_with("dur=70.0 frames=140 shots=2"))
        << bench.timings("index_clip")[0];
    // The run's footage is the one decoded in it, whatever run follows.
    EXPECT_EQ(bench.timings("index_visual"), (std::vector<std::string>{"dur=70.0 lanes=1"}));
    EXPECT_TRUE(bench.timings("index_stages")[0].starts_with("decode="));
    const IndexProgress done = progress(bench.indexer);
    EXPECT_EQ(done.clipsDone, 1);
    EXPECT_EQ(done.secondsDone, 70);
}

// A file cut short claims in its header the length it was meant to have; its
// data ends sooner, and the clip is as long as its last whole picture, or as
// its data when its pictures had stopped long before. A file whose data runs
// to the claimed length keeps it, however early its pictures stop, so that
// the sound of a screen recording goes on past its last picture.
TEST(VisualStage, AFileCutShortIsAsLongAsItsData) {
    struct Case {
        const char* file;
        DataEnd end; // of 70 s claimed
        double duration;
    };
    // The first number of each pair is where the data ends, the second where the pictures end.
    // With pictures to 40.16 the last sample taken is the one at 39.75, yet the clip lasts 40.16,
    // so the length comes from the source and not from the samples. Data ending at 69.3 of 70
    // still counts as reaching the claimed length. With data to 55 and pictures to 40.04, the data
    // decides.
    const Case cases[] = {
        // The last whole picture ends well past the last one sampled.
        {"cut mid-frame", {40.3, 40.16}, 40.16},
        {"whole", {70, 70}, 70},
        {"cut in its last second", {69.3, 69.2}, 70},
        {"still pictures, sound to the end", {70, 40.04}, 70},
        {"still pictures, cut in the sound", {55, 40.04}, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        VisualBench bench;
        bench.source->dataEnd = c.end;
        bench.source->paint = [](double time) { return std::uint8_t(time < 30 ? 1 : 2); };
        const ClipID id = bench.addFile("cut.mov");
        // A file from a card, written long before it is read.
        std::filesystem::last_write_time(bench.dir / "cut.mov", std::filesystem::file_time_type::clock::now() - 1h);
        const std::vector<IndexEvent> events = bench.indexUntilIdle({id});

        const Clip row = bench.row(id);
        EXPECT_EQ(row.indexState, IndexState::indexed);
        EXPECT_NEAR(row.duration, c.duration, 1e-9);
        const std::vector<Shot> cut = shots(*bench.store, id);
        ASSERT_EQ(cut.size(), 2u);
        EXPECT_EQ(cut[0].range, (TimeRange{0, 30}));
        EXPECT_NEAR(cut[1].range.end, c.duration, 1e-9);
        const auto finished = testing::eventsOf<IndexEvent::Finished>(events);
        ASSERT_EQ(finished.size(), 1u);
        EXPECT_NEAR(finished[0].footage, c.duration, 1e-9);
        const IndexProgress done = progress(bench.indexer);
        // The total has to shrink along with the clip: were it left at the claimed 70 s, a
        // finished clip of 40.16 s would never bring the progress to its end.
        EXPECT_NEAR(done.secondsDone, c.duration, 1e-9);
        EXPECT_NEAR(done.secondsTotal, c.duration, 1e-9);
    }
}

TEST(VisualStage, APauseStopsAfterTheNextCheckpointAndTheClipResumesThere) {
    VisualBench bench;
    const ClipID id = bench.addFile("a.mov");
    bench.source->beforeFrame = [&](double time) {
        // Comparing doubles for equality works here because the sample times are multiples of a
        // quarter second, which a double holds exactly.
        if (time == 30.25) setIndexingPaused(*bench.store, true);
    };
    IndexEventStream stream = events(bench.indexer);
    enqueue(bench.indexer, {id});
    // Paused, the clip waits at the front of the queue with its first
    // checkpoint written.
    for (const auto givenUp = std::chrono::steady_clock::now() + 1min; std::chrono::steady_clock::now() < givenUp;) {
        // All three conditions are needed. Before the pump takes the clip it is also queued with
        // nothing in flight, and only a checkpoint above 0 tells the stopped clip from one not yet
        // begun.
        const IndexerQueues waiting = queues(bench.indexer);
        if (waiting.visual == std::vector<ClipID>{id} && waiting.visualInFlight.empty() &&
            bench.row(id).indexThrough > 0)
            break;
        std::this_thread::sleep_for(10ms);
    }
    Clip row = bench.row(id);
    EXPECT_EQ(row.indexState, IndexState::indexing);
    EXPECT_EQ(row.indexThrough, 30.25);
    EXPECT_EQ(spanCount(*bench.store, id), 2); // the frame marked 30.25 is in the written rows
    EXPECT_FALSE(heldInThisProcess(*bench.store, id, bench.indexer.me, Date::now()));

    // The hook is a plain std::function that the lanes call without a lock, so it is changed while
    // indexing is still paused and no lane is decoding. The count on the next line is steady for
    // the same reason.
    bench.source->beforeFrame = nullptr;
    const std::size_t before = bench.source->decoded().size();
    setIndexingPaused(*bench.store, false);
    const std::vector<IndexEvent> events = testing::gatherUntilIdle(stream, 60s);
    const std::vector<double> decoded = bench.source->decoded();
    ASSERT_GT(decoded.size(), before);
    // The first picture read after the pause is the sample that follows 30.25, so nothing up to
    // the checkpoint is decoded twice.
    EXPECT_EQ(decoded[before], 30.75);
    const auto finished = testing::eventsOf<IndexEvent::Finished>(events);
    ASSERT_EQ(finished.size(), 1u);
    // Only the footage of this run is counted: 70 - 30.25 = 39.75 s. The timing below shows the
    // same 39.75 but 140 frames, because the stored frames take part in cutting the shots.
    EXPECT_EQ(finished[0].footage, 70 - 30.25);
    row = bench.row(id);
    EXPECT_EQ(row.indexState, IndexState::indexed);
    EXPECT_EQ(row.indexThrough, 0);
    // The shots were cut from the stored centres and the new ones together.
    EXPECT_EQ(shots(*bench.store, id).back().range.end, 70);
    EXPECT_TRUE(bench.timings("index_clip")[0].starts_with("dur=39.75 frames=140")) << bench.timings("index_clip")[0];
}

// The process ended once every picture was read, while the shots were cut
// and labelled: the next launch cuts them from the stored frames and reads
// no picture again.
TEST(VisualStage, AClipEndedAfterItsPicturesWereReadResumesWithoutReadingThem) {
    VisualBench bench;
    const ClipID id = bench.addFile("a.mov");
    bench.indexUntilIdle({id});
    const std::vector<Shot> cut = shots(*bench.store, id);
    ASSERT_FALSE(cut.empty());
    // As the store holds it once the last checkpoint and the shots are
    // written, before the stage ends.
    bench.store->connection()->run("UPDATE clip SET index_through = 70, index_state = 'indexing' WHERE id = ?", {id});
    // The decoded list keeps growing over both runs, so its length now marks where the second
    // run's pictures begin.
    const std::size_t before = bench.source->decoded().size();
    const std::vector<IndexEvent> events = bench.indexUntilIdle({id});
    // The shots' keyframes are read for their features, as after any read.
    const std::vector<double> decoded = bench.source->decoded();
    std::vector<double> keyframes;
    for (const Shot& shot : cut) keyframes.push_back(shot.keyframe);
    EXPECT_EQ(std::vector<double>(decoded.begin() + static_cast<std::ptrdiff_t>(before), decoded.end()), keyframes)
        << "no sampled picture read again";
    const auto finished = testing::eventsOf<IndexEvent::Finished>(events);
    ASSERT_EQ(finished.size(), 1u);
    // The checkpoint already stood at 70 of 70 s, so this run adds no footage, although it still
    // finishes the clip and reports it.
    EXPECT_EQ(finished[0].footage, 0);
    EXPECT_EQ(bench.row(id).indexState, IndexState::indexed);
    EXPECT_EQ(shots(*bench.store, id).back().range.end, cut.back().range.end);
}

TEST(VisualStage, AVanishedFileIsLeftForAResumeAndAForeignModelFailsTheClip) {
    testing::quietLogs();
    {
        VisualBench bench;
        const ClipID id = bench.addFile("gone.mov");
        bench.source->beforeFrame = [&](double time) {
            // The hook runs just before the source checks that the file exists, so this very frame
            // fails with a decoding error. The checkpoint at 30.25 was written earlier and is what
            // the clip keeps.
            if (time == 40.25) std::filesystem::remove(bench.dir / "gone.mov");
        };
        const std::vector<IndexEvent> events = bench.indexUntilIdle({id});
        const Clip row = bench.row(id);
        EXPECT_EQ(row.indexState, IndexState::indexing);
        EXPECT_EQ(row.indexThrough, 30.25);
        EXPECT_TRUE(testing::eventsOf<IndexEvent::Failed>(events).empty());
        EXPECT_TRUE(
            testing::loggedStartingWith("clip " + std::to_string(id.raw) + " offline mid-index, left for a resume"));
        EXPECT_TRUE(failedClips(*bench.store, std::nullopt).empty());
        EXPECT_FALSE(heldInThisProcess(*bench.store, id, bench.indexer.me, Date::now()));
    }
    {
        VisualBench bench;
        const ClipID earlier = bench.addFile("earlier.mov");
        ASSERT_FALSE(recordVectorModel(*bench.store, VectorFamily::frame, "older", StudioStore::vectorValues));
        // This clip is not queued. Its one stored frame gives the studio vectors of the model
        // named older, which makes the bench's own embedder, named colours, the foreign one for
        // the clip added next.
        writeFrameSpan(*bench.store, earlier, {Frame{0.25, 1, std::vector<float>(StudioStore::vectorValues, 0.5f)}});
        const ClipID id = bench.addFile("a.mov");
        const std::vector<IndexEvent> events = bench.indexUntilIdle({id});
        EXPECT_EQ(bench.row(id).indexState, IndexState::failed);
        const std::vector<FailedClip> failed = failedClips(*bench.store, std::nullopt);
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].attempts, 1);
        const auto reported = testing::eventsOf<IndexEvent::Failed>(events);
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].clip, id);
        EXPECT_FALSE(reported[0].message.empty());
        // Nothing was decoded in the run, so it leaves no timings.
        EXPECT_TRUE(bench.timings("index_visual").empty());
    }
}

TEST(VisualStage, SoundOnlyAndClaimedClipsTakeTheirShortRoads) {
    VisualBench bench;
    // Both clips are added as video, and it is the probe that finds the first to be sound only. It
    // ends indexed with its 12 s counted, but without shots and without an index_clip timing.
    bench.source->probedKind = MediaKind::audio;
    bench.source->duration = 12;
    const ClipID sound = bench.addFile("sound.mov");
    const ClipID claimed = bench.addFile("claimed.mov");
    // The claim is made under another indexer's identity and at the present time, so it is still
    // fresh when the bench comes to the clip.
    ASSERT_TRUE(claimClip(*bench.store, claimed, IndexerID{"ANOTHER", 1}, Date::now()));
    const std::vector<IndexEvent> events = bench.indexUntilIdle({sound, claimed});

    EXPECT_EQ(bench.row(sound).indexState, IndexState::indexed);
    EXPECT_TRUE(shots(*bench.store, sound).empty());
    const auto finished = testing::eventsOf<IndexEvent::Finished>(events);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].shots, 0);
    EXPECT_EQ(finished[0].footage, 12);
    EXPECT_TRUE(bench.timings("index_clip").empty());
    // Another live indexer's clip counts as done here and is left alone.
    EXPECT_EQ(bench.row(claimed).indexState, IndexState::pending);
    // Two clips are done although a single Finished event arrived: the count takes in the clip
    // left to the other indexer.
    EXPECT_EQ(progress(bench.indexer).clipsDone, 2);
}

TEST(KeyframeFeatures, ProxiesServeAProxySizedAnalyzerAndStandInForAFailedSource) {
    testing::quietLogs();
    struct Case {
        const char* name;
        std::int64_t preferredSide;
        std::optional<int> failFromCall;
        int streams; // the frame stream, then the keyframes' when asked for
    };
    // The first stream reads the sampled frames and a second one reads the keyframes from the
    // source. An analyzer that prefers 640 is served from the proxies, so one stream is enough. In
    // the last case call 2 is the keyframe stream: it is opened and fails, which makes two calls
    // as well, and the values then come from the proxies.
    const Case cases[] = {
        {"proxy size reads only proxies", 640, std::nullopt, 1},
        {"a larger size reads the source first", 1280, std::nullopt, 2},
        {"a failed source falls back on the proxies", 1280, 2, 2},
    };
    for (const Case& c : cases) {
        VisualBench bench([&](StudioAdapters& chosen) {
            chosen.encoder = std::make_shared<MemoryEncoder>();
            chosen.frames = std::make_shared<SizedAnalyzer>(c.preferredSide);
        });
        bench.source->failFromCall = c.failFromCall;
        bench.source->paint = [](double time) { return std::uint8_t(time < 30 ? 51 : 102); };
        const ClipID id = bench.addFile("a.mov");
        // The log is not cleared between the cases, and each bench starts a studio of its own in
        // which clip ids can repeat. The lines are therefore counted before and after the run, and
        // the difference is compared.
        const auto sourceFailures = [&] {
            const std::string line = "keyframes of clip " + std::to_string(id.raw) + " from the source: ";
            const std::vector<std::string> logged = testing::loggedIn("indexer");
            return std::count_if(logged.begin(), logged.end(),
                                 [&](const std::string& message) { return message.starts_with(line); });
        };
        const auto failuresBefore = sourceFailures();
        bench.indexUntilIdle({id});
        EXPECT_EQ(bench.source->calls, c.streams) << c.name;
        const std::vector<IndexEntry> entries = indexEntries(*bench.store, {bench.project.id});
        ASSERT_EQ(entries.size(), 2u) << c.name;
        // All three cases must give the same brightness, whichever way the keyframe came: 51 / 255
        // = 0.2 before the cut at 30 and 102 / 255 = 0.4 after it.
        EXPECT_DOUBLE_EQ(entries[0].numeric.at("luma"), 0.2) << c.name;
        EXPECT_DOUBLE_EQ(entries[1].numeric.at("luma"), 0.4) << c.name;
        // The colour does not change within a shot, so the frames in it are all alike and the
        // motion is 0.
        EXPECT_EQ(entries[0].numeric.at("motion"), 0) << c.name;
        EXPECT_FALSE(entries[0].text.contains("text")) << c.name;
        EXPECT_EQ(sourceFailures() - failuresBefore, c.failFromCall ? 1 : 0) << c.name;
    }
}

TEST(ShotLabelling, OnlyShotsLabelledUnderAnotherVocabularyAreLabelledAgain) {
    VisualBench bench;
    bench.source->paint = [](double time) { return std::uint8_t(time < 30 ? 1 : 2); };
    const Project other = createProject(*bench.store, "Other", {}, true);
    const ClipID first = bench.addFile("a.mov");
    const ClipID second =
        addClip(*bench.store, other.id, (bench.dir / "a.mov").string(), std::nullopt, MediaKind::video, std::nullopt)
            ->id;
    bench.indexUntilIdle({first, second});
    // This reads the store afresh at each call, so the checks further down see what the latest
    // relabelling wrote.
    const auto stamps = [&] { return shotTexts(*bench.store, {"labels_version"})["labels_version"]; };
    // The same file stands in two projects as two clips, and each is cut into two shots at 30,
    // which makes four stamps.
    ASSERT_EQ(stamps().size(), 4u);
    const std::shared_ptr<const ShotLabeler> kept = labeler(bench.indexer, bench.project.id);
    for (const auto& [shot, stamp] : stamps()) EXPECT_EQ(stamp, kept->version());

    const auto entries = [&] { return indexEntries(*bench.store, {bench.project.id, other.id}); };
    EXPECT_EQ(relabelShots(bench.indexer, entries(), false), 0);
    EXPECT_EQ(relabelShots(bench.indexer, {}, false), 0);

    LabelDefinition harbour;
    harbour.attribute = "setting";
    harbour.value = "harbour";
    harbour.prompt = "a harbour";
    // The label belongs to the other project alone. Its two shots are now out of date, while the
    // first project keeps the very same labeler object, which the pointer comparison below shows.
    insertLabel(*bench.store, harbour, std::nullopt, other.id);
    EXPECT_EQ(relabelShots(bench.indexer, entries(), false), 2);
    EXPECT_EQ(labeler(bench.indexer, bench.project.id), kept);
    const std::string changed = labeler(bench.indexer, other.id)->version();
    EXPECT_NE(changed, kept->version());
    for (const Shot& shot : shots(*bench.store, second)) EXPECT_EQ(stamps()[shot.id], changed);
    // With true as the last argument the stamps do not matter, and all four shots are labelled
    // again although none is out of date.
    EXPECT_EQ(relabelShots(bench.indexer, entries(), true), 4);
}

TEST(VisualPump, FinishedClipsGoOnToAudioAndToFacesWhenTheStudioWantsThem) {
    for (const bool facesOn : {false, true}) {
        VisualBench bench([](StudioAdapters& chosen) {
            // Present, so that finished clips are queued for audio and faces; no
            // pump of theirs runs here.
            chosen.audio = std::make_shared<testing::QuietAudio>();
            chosen.faces = std::make_shared<NoFaces>();
        });
        setFacesEnabled(*bench.store, facesOn);
        const ClipID video = bench.addFile("a.mov");
        const std::filesystem::path still = bench.dir / "b.jpg";
        std::ofstream(still) << "picture";
        const ClipID photo =
            addClip(*bench.store, bench.project.id, still.string(), std::nullopt, MediaKind::photo, std::nullopt)->id;
        const std::vector<IndexEvent> events = bench.indexUntilIdle({video, photo});
        // A photo has no sound; faces are looked for only when the studio
        // wants them.
        std::vector<ClipID> heard;
        for (const auto& finished : testing::eventsOf<IndexEvent::AudioFinished>(events))
            heard.push_back(finished.clip.id);
        EXPECT_EQ(heard, std::vector<ClipID>{video}) << facesOn;
        std::vector<ClipID> looked;
        for (const auto& finished : testing::eventsOf<IndexEvent::FacesFinished>(events))
            looked.push_back(finished.clip.id);
        EXPECT_EQ(looked, facesOn ? (std::vector<ClipID>{video, photo}) : std::vector<ClipID>{}) << facesOn;
        // The photo counts one second of footage.
        const IndexProgress now = progress(bench.indexer);
        // The video brings 70 s and the photo, whose probed duration is 0, counts as 1 s, so the
        // total is 71.
        EXPECT_EQ(now.secondsTotal, 71) << facesOn;
        EXPECT_EQ(now.clipsDone, 2) << facesOn;
        EXPECT_EQ(now.audioDone, 1) << facesOn;
    }
}

// The window keeps its weight while clips index: the lanes, and what they
// decode, run below the priority of the thread that queued the clips.
TEST(VisualPump, TheLanesDecodeBelowTheCallersPriority) {
    const testing::LoweredThreadPriorities lowering;
    VisualBench bench;
    // On Linux each thread has a nice value of its own, and getpriority accepts a thread id to
    // read it. A higher value means a lower priority, hence the greater-than check at the end.
    const auto niceness = [] { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); };
    // It starts at the caller's own value, so the test fails rather than passes if no picture is
    // ever painted. It is atomic because a lane writes it and the test thread reads it.
    std::atomic<int> decoding{niceness()};
    bench.source->paint = [&](double) {
        decoding = niceness();
        return std::uint8_t{1};
    };
    bench.indexUntilIdle({bench.addFile("a.mov")});
    EXPECT_GT(decoding.load(), niceness());
}

TEST(VisualPump, NothingIsProbedWhileIndexingIsPaused) {
    VisualBench bench;
    setIndexingPaused(*bench.store, true);
    const ClipID id = bench.addFile("a.mov");
    IndexEventStream stream = events(bench.indexer);
    enqueue(bench.indexer, {id});
    // No event can tell that nothing happened, so the pump is given a moment in which a probe or a
    // stream would show. A duration still at 0 means no probe reached the row.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(bench.row(id).duration, 0);
    EXPECT_EQ(bench.source->calls, 0);
    EXPECT_EQ(queues(bench.indexer).visual, std::vector<ClipID>{id});
    EXPECT_TRUE(progress(bench.indexer).paused);

    setIndexingPaused(*bench.store, false);
    testing::gatherUntilIdle(stream, 60s);
    EXPECT_EQ(bench.row(id).indexState, IndexState::indexed);
    EXPECT_EQ(progress(bench.indexer).secondsTotal, 70);
}

TEST(VisualPump, ClipsQueuedAsThePumpEndsAreNotLeftWaiting) {
    VisualBench bench;
    // Half a second holds a single sample, at 0.25, so each clip is over almost at once and the
    // queue runs empty forty times, each time a chance for the new clip to meet the ending pump.
    bench.source->duration = 0.5;
    IndexEventStream stream = events(bench.indexer);
    std::vector<ClipID> clips;
    for (int i = 0; i < 40; ++i) clips.push_back(bench.addFile("clip" + std::to_string(i) + ".mov"));
    // Each clip is queued the moment the one before finishes, when the pump
    // is about to end.
    enqueue(bench.indexer, {clips[0]});
    std::size_t finished = 0;
    const testing::Deadline deadline(60s);
    while (finished < clips.size()) {
        const std::optional<IndexEvent> event = stream.next(deadline.token());
        // When a clip is left waiting no further event comes, and the deadline's token ends the
        // wait. The count below then falls short and the test fails instead of hanging.
        if (!event) break;
        if (!std::holds_alternative<IndexEvent::Finished>(event->value)) continue;
        // The counter is raised first, so after the first clip finishes it is 1 and clips[1] is
        // queued. After the last one nothing more is queued.
        if (++finished < clips.size()) enqueue(bench.indexer, {clips[finished]});
    }
    EXPECT_EQ(finished, clips.size());
    for (ClipID id : clips) EXPECT_EQ(bench.row(id).indexState, IndexState::indexed) << id.raw;
}

// A clip that was under way when an indexing process ended may be what
// ended it: it waits for the lanes to empty, and nothing starts beside it,
// until its pictures are done. Proxies queued meanwhile wait for the
// indexing to end, so they must not hold it back.
TEST(VisualPump, AClipThatMayHaveEndedAProcessTakesTheLanesAlone) {
    VisualBench bench({}, IndexerClock::system(), 2);
    // Three seconds make six frames, each held up by 2 ms, so a clip takes at least 12 ms. That
    // gives the two lanes time to overlap if nothing keeps them apart.
    bench.source->duration = 3;
    bench.source->beforeFrame = [](double) { std::this_thread::sleep_for(2ms); };
    const std::vector<ClipID> clips{bench.addFile("a.mov"), bench.addFile("b.mov"), bench.addFile("c.mov")};
    const ClipID suspect = clips[1];
    // The state is set before the clips are queued, so the pump knows the suspect from its first
    // look at the queue. The suspect is the middle clip, with work waiting both before and after
    // it.
    bench.indexer.withState([&](Indexer::State& state) {
        state.runAlone.insert(suspect);
        state.proxyQueue.push_back(clips[0]);
    });

    std::vector<ClipID> inFlight;
    bool suspectStarted = false;
    for (const IndexEvent& event : bench.indexUntilIdle(clips)) {
        // The list of clips under way is rebuilt from the order of the events. The suspect may
        // start only when the list is empty, and another clip only when the suspect is not in it.
        if (const auto* started = std::get_if<IndexEvent::Started>(&event.value)) {
            EXPECT_TRUE(started->clip.id == suspect
                            ? inFlight.empty()
                            : std::find(inFlight.begin(), inFlight.end(), suspect) == inFlight.end())
                << started->clip.filename << " started beside another clip";
            suspectStarted = suspectStarted || started->clip.id == suspect;
            inFlight.push_back(started->clip.id);
        } else if (const auto* finished = std::get_if<IndexEvent::Finished>(&event.value)) {
            std::erase(inFlight, finished->clip.id);
        }
    }
    // Without this the loop would pass even if the suspect had never started, as there would be
    // nothing to compare.
    EXPECT_TRUE(suspectStarted);
    for (ClipID id : clips) EXPECT_EQ(bench.row(id).indexState, IndexState::indexed) << id.raw;
    bench.indexer.withState([](Indexer::State& state) {
        EXPECT_TRUE(state.runAlone.empty()) << "its pictures done, the suspect runs beside others again";
    });
}

TEST(FrameIndex, AStoredIndexResumesOnlyWhenItCanBeContinued) {
    struct Case {
        const char* name;
        std::optional<std::string> storedReranker;
        double probed;
        double expected;
        double through = 30.25;
    };
    // The row holds a duration of 70. To resume, the stored reranker must be the present one, the
    // probed length must still be 70 and the checkpoint must not lie past the end. A checkpoint of
    // 70 is therefore good and one of 75 is not. A file now 30.25 long is refused even though the
    // checkpoint would just fit, because its length has changed.
    const Case cases[] = {
        {"the same file, crops and reranker", "rerank-a", 70, 30.25},
        {"another reranker", "rerank-b", 70, 0},
        {"rerank frames of a reranker now gone", "rerank-a", 70, 0},
        {"a longer file", "rerank-a", 80, 0},
        {"a shorter file that ends at the checkpoint", "rerank-a", 30.25, 0},
        {"every picture read, the shots not yet written", "rerank-a", 70, 70, 70},
        {"a checkpoint past the end", "rerank-a", 70, 0, 75},
    };
    for (const Case& c : cases) {
        // The case's name decides this: a case with the word gone in its name gets no reranker, so
        // renaming one can change what it checks.
        const bool gone = std::string(c.name).find("gone") != std::string::npos;
        VisualBench bench([&](StudioAdapters& chosen) {
            if (!gone) chosen.reranker = std::make_shared<ColourEmbedder>("rerank-a");
        });
        const ClipID id = bench.addFile("a.mov");
        updateClipProbe(*bench.store, id, 70, 25, 64, 36, MediaKind::video, false, std::nullopt, std::nullopt);
        // The stored frames are put down to the bench's own embedder name, so the frame model is
        // no reason to refuse a resume in any of the cases.
        ASSERT_FALSE(recordVectorModel(*bench.store, VectorFamily::frame, "colours", StudioStore::vectorValues));
        const std::vector<float> vector(StudioStore::vectorValues, 0.5f);
        writeRerankFrames(*bench.store, id, {Frame{0.25, 1, vector}, Frame{30.25, 1, vector}}, {{0.25, vector}},
                          c.storedReranker, c.through);
        const double resume = resumePoint(bench.indexer, id, bench.row(id), c.probed);
        EXPECT_EQ(resume, c.expected) << c.name;
        // Refusing to resume also clears what was stored: the spans are deleted and the checkpoint
        // returns to 0, so the clip starts over. A resume keeps both spans, one for the frame at
        // 0.25 and one for the frame at 30.25.
        EXPECT_EQ(spanCount(*bench.store, id), resume > 0 ? 2 : 0) << c.name;
        EXPECT_EQ(bench.row(id).indexThrough, resume) << c.name;
    }
}

} // namespace
} // namespace tarnix

namespace tarnix {
namespace {

// Indexes the clips in a process of its own with its own store on the
// studio file; exits with the number of clips it finished.
pid_t indexingChild(const std::filesystem::path& studio, const std::filesystem::path& proxies,
                    const std::vector<ClipID>& clips) {
    // The parent returns at once with the child's id, or with -1 when the fork fails. The rest of
    // the function runs in the child alone, which opens its own store because an SQLite connection
    // must not be carried across a fork.
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // 100 stands for a child that threw before it had a count. An exit status keeps eight bits,
    // and the twenty clips of the test stay well below 100, so a count cannot be mistaken for it.
    int finished = 100;
    try {
        auto store = std::make_shared<StudioStore>(studio);
        auto source = std::make_shared<PaintedSource>();
        source->duration = 3;
        // A little decoding time lets the two processes meet on the clips.
        source->beforeFrame = [](double) { std::this_thread::sleep_for(2ms); };
        StudioAdapters adapters = testing::plainAdapters();
        adapters.embedder = std::make_shared<ColourEmbedder>();
        adapters.media = source;
        Indexer indexer(store, adapters, ProxyLayout(proxies, "seq", 30, 0.5), std::make_shared<ClipAccess>(),
                        InferenceSettings{}, IndexerOptions{.lanesOverride = 2});
        IndexEventStream stream = events(indexer);
        enqueue(indexer, clips);
        finished =
            static_cast<int>(testing::eventsOf<IndexEvent::Finished>(testing::gatherUntilIdle(stream, 60s)).size());
    } catch (...) {}
    // The child leaves by _exit and so never returns into the copy of the test it was forked from,
    // nor runs the exit handlers it inherited. The store and the indexer were already destroyed at
    // the end of the try block.
    _exit(finished);
}

// Whatever held the studio, once it lets go every clip ends indexed, its
// probe stored and its spans written once, none failed or left in a queue.
void expectEveryClipIndexedOnce(VisualBench& bench, const std::vector<ClipID>& clips,
                                const std::vector<IndexEvent>& events) {
    // The events have to be gathered until idle before this is called, for the rows are read only
    // once here. The source's default length is assumed too: 70 s give a duration of 70 and three
    // spans, and a clip whose spans had been written twice would not match.
    for (ClipID id : clips) {
        const Clip row = bench.row(id);
        EXPECT_EQ(row.indexState, IndexState::indexed) << id.raw;
        EXPECT_EQ(row.duration, 70) << id.raw; // its probe reached the row
        EXPECT_EQ(spanCount(*bench.store, id), 3) << id.raw;
    }
    EXPECT_EQ(testing::eventsOf<IndexEvent::Finished>(events).size(), clips.size());
    EXPECT_TRUE(testing::eventsOf<IndexEvent::Failed>(events).empty());
    EXPECT_TRUE(failedClips(*bench.store, std::nullopt).empty());
    EXPECT_TRUE(queues(bench.indexer).visual.empty());
    EXPECT_FALSE(progress(bench.indexer).waiting);
}

TEST(StudioHolds, AnotherProcesssWriteLockIsWaitedOutAndNoClipFails) {
    testing::quietLogs();
    VisualBench bench({}, testing::hurriedClock());
    const std::vector<ClipID> clips = {bench.addFile("a.mov"), bench.addFile("b.mov"), bench.addFile("c.mov")};
    // The store waits 20 ms for a lock rather than 5 s, so that the lock
    // below outlasts its wait many times over.
    bench.store->connection()->exec("PRAGMA busy_timeout = 20");
    // SQLite holds its locks per connection, so a second connection in the same process blocks the
    // store just as another process would.
    Connection other((bench.dir / "Test.tarnixstudio" / "Studio.sqlite").string());
    // This takes the write lock at once, before any write, while the bench can still read its
    // rows. The transaction changes nothing, so rolling it back later only frees the lock.
    other.exec("BEGIN IMMEDIATE");

    IndexEventStream stream = events(bench.indexer);
    enqueue(bench.indexer, clips);
    const testing::Deadline deadline(60s);
    // The lock is kept until the log shows that the indexer has run into it; released sooner, it
    // might never have been in the way. The deadline ends the loop if that line does not come.
    while (!testing::loggedStartingWith("indexing waits: another process holds the studio's write lock") &&
           !deadline.token().stop_requested())
        std::this_thread::sleep_for(5ms);
    // A lock is no fault of the user's: nothing is shown, and no clip moved.
    EXPECT_FALSE(progress(bench.indexer).waiting);
    for (ClipID id : clips) EXPECT_EQ(bench.row(id).indexState, IndexState::pending) << id.raw;
    other.exec("ROLLBACK");

    expectEveryClipIndexedOnce(bench, clips, testing::gatherUntilIdle(stream, 60s));
    EXPECT_TRUE(testing::logged("indexing goes on: the studio's write lock is free again"));
}

TEST(StudioHolds, AFullDiskIsToldInOneSentenceAndIndexingGoesOnWhenSpaceIsBack) {
    testing::quietLogs();
    VisualBench bench({}, testing::hurriedClock());
    const std::vector<ClipID> clips = {bench.addFile("a.mov"), bench.addFile("b.mov")};
    // The database may not grow: a clip's frames find no room, as on a disk
    // with none left.
    const auto limitPages = [&](const std::string& most) {
        // SQLite does not lower this limit below the database's present size, so a limit of 1
        // means that it may not grow by a single page, while reading and reusing free pages go on
        // working.
        bench.store->connection()->exec("PRAGMA max_page_count = " + most);
    };
    limitPages("1");

    IndexEventStream stream = events(bench.indexer);
    enqueue(bench.indexer, clips);
    const testing::Deadline deadline(60s);
    std::optional<std::string> told;
    // Progress events also arrive before the disk counts as full, with no sentence in them. The
    // loop goes on until one carries a sentence, and told stays empty if the deadline comes first.
    while (!told && !deadline.token().stop_requested())
        if (const std::optional<IndexEvent> event = stream.next(deadline.token()))
            if (const auto* moved = std::get_if<IndexEvent::Progress>(&event->value)) told = moved->progress.waiting;
    EXPECT_EQ(told, "The disk is full. Free some space and try again.");
    EXPECT_TRUE(testing::loggedStartingWith("indexing waits: the studio's disk is full"));
    // Nothing half-written: the refused checkpoint left no frames.
    for (ClipID id : clips) {
        // A clip may already have been begun, so its state is only required not to be failed. Its
        // frames are written again from the start once there is room.
        EXPECT_EQ(spanCount(*bench.store, id), 0) << id.raw;
        EXPECT_NE(bench.row(id).indexState, IndexState::failed) << id.raw;
    }
    // The new limit lies far above what this small database needs, so the writes refused so far
    // can now go through.
    limitPages("1073741823");

    expectEveryClipIndexedOnce(bench, clips, testing::gatherUntilIdle(stream, 60s));
    EXPECT_TRUE(testing::logged("indexing goes on: the studio's disk takes writes again"));
}

TEST(VisualPump, TwoProcessesIndexEveryClipOfOneStudioExactlyOnce) {
    testing::quietLogs();
    testing::TempDir dir;
    const std::filesystem::path studio = dir / "Test.tarnixstudio" / "Studio.sqlite";
    std::vector<ClipID> clips;
    {
        // The parent holds no connection while the children run, as SQLite
        // requires of a fork.
        StudioStore store(studio);
        const Project project = createProject(store, "Shoot", {}, true);
        for (int i = 0; i < 20; ++i) {
            const std::filesystem::path file = dir / ("clip" + std::to_string(i) + ".mov");
            std::ofstream(file) << "footage";
            clips.push_back(
                addClip(store, project.id, file.string(), std::nullopt, MediaKind::video, std::nullopt)->id);
        }
    }
    const pid_t first = indexingChild(studio, dir.path(), clips);
    const pid_t second = indexingChild(studio, dir.path(), clips);
    int finished = 0;
    for (pid_t child : {first, second}) {
        int status = 0;
        waitpid(child, &status, 0);
        // A child ended by a signal has no exit status to read, so this is checked before the
        // count is taken from it.
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 100);
        finished += WEXITSTATUS(status);
    }
    // How the clips are shared between the two children is left open; the counts only have to add
    // up to 20. The sum alone could hide one clip done twice and another missed, which the state
    // of each clip and the number of timings below rule out.
    EXPECT_EQ(finished, 20);

    // The parent opens the studio again only after both children have been waited for, so it reads
    // what they left behind and holds no connection while they run.
    StudioStore store(studio);
    for (ClipID id : clips) EXPECT_EQ(clip(store, id)->indexState, IndexState::indexed) << id.raw;
    StudioStore::Guard conn = store.connection();
    const auto count = [&](const std::string& sql) {
        return conn->rows(sql, {}, [](const Statement& row) { return row.int64(0); }).at(0);
    };
    // No clip may still carry an indexer's claim: both processes must have let go of whatever they
    // took.
    EXPECT_EQ(count("SELECT count(*) FROM clip WHERE indexer IS NOT NULL"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM timing WHERE action = 'index_clip'"), 20);
    // SQLite answers with a single row saying ok when it finds the file intact, and with a row for
    // each problem otherwise.
    EXPECT_EQ(conn->rows("PRAGMA integrity_check", {}, [](const Statement& row) { return row.text(0); }),
              std::vector<std::string>{"ok"});
}

} // namespace
} // namespace tarnix
