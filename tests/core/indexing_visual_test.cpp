/*
 * Runs the visual indexing stage on painted footage, with the indexer's own threads, and checks
 * the rows, events and timings it leaves. A clip time picks a colour, the colour picks an axis of
 * the frame's vector, and a change of axis becomes a shot boundary. Tests steer a run through a
 * hook that can pause indexing or delete the file just before a chosen frame. The last two tests
 * cover relabelling after a vocabulary change and when a stored checkpoint may be continued.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/indexing/frame_index.h"
#include "core/indexing/progress.h"
#include "core/indexing/shot_labelling.h"
#include "core/indexing/visual_pump.h"
#include "core/indexing/work_queues.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/frames.h"
#include "store/index_entries.h"
#include "store/labels.h"
#include "store/projects.h"
#include "store/settings.h"
#include "store/shot_text.h"
#include "store/shots.h"
#include "store/vector_models.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;

// Pictures painted by the clip time: the red value names the axis the
// colour embedder points them at, so a change of colour is a cut.
class PaintedSource final : public MediaSource {
public:
    // Decoding reads these settings and hooks without the lock, so tests set them before queueing
    // a clip or while nothing is in flight.
    double duration = 70;
    MediaKind probedKind = MediaKind::video;
    std::function<std::uint8_t(double)> paint = [](double) { return std::uint8_t{1}; };
    // Called before each frame is decoded.
    std::function<void(double)> beforeFrame;

    std::vector<double> decoded() const {
        std::lock_guard lock(mutex_);
        return decoded_;
    }

    std::set<std::string> supportedExtensions() const override { return {"mov"}; }
    MediaKind kind(const std::filesystem::path&) const override { return MediaKind::video; }
    ClipProbe probe(const std::filesystem::path& file) const override {
        if (!std::filesystem::exists(file))
            throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory));
        ClipProbe probe;
        probe.duration = duration;
        probe.fps = 25;
        probe.width = 64;
        probe.height = 36;
        probe.kind = probedKind;
        return probe;
    }
    void frames(const std::filesystem::path& file, const std::vector<double>& times, std::int64_t, double,
                const FrameSink& sink) const override {
        // The order matters. The hook runs before the file check, so a hook that deletes the file
        // makes this same frame fail. The time is noted before the sink is called, so decoded()
        // includes a frame the sink refuses. A false from the sink ends decoding without an error.
        for (double time : times) {
            if (beforeFrame) beforeFrame(time);
            // A decoder meeting a vanished file reports a decoding failure,
            // not a missing file.
            if (!std::filesystem::exists(file)) throw std::runtime_error("The picture could not be decoded.");
            {
                std::lock_guard lock(mutex_);
                decoded_.push_back(time);
            }
            if (!sink(SampledFrame{time, Picture(64, 36, paint(time), 0, 0)})) return;
        }
    }
    Picture picture(const std::filesystem::path&, double time, std::int64_t, std::stop_token) const override {
        return Picture(64, 36, paint(time), 0, 0);
    }
    bool extractAudio(const std::filesystem::path&, const std::filesystem::path&) const override { return false; }

private:
    mutable std::mutex mutex_;
    mutable std::vector<double> decoded_;
};

class ColourEmbedder final : public Embedder {
public:
    // The name has no effect on the vectors. It lets one class stand for different models, such as
    // the reranker named rerank-a.
    explicit ColourEmbedder(std::string name = "colours") : name_(std::move(name)) {}

    std::int64_t dimension() const override { return StudioStore::vectorValues; }
    std::string name() const override { return name_; }
    // Gives a unit vector along the axis numbered by the first pixel's red value. Reds 1 and 2
    // have a dot product of 0, while equal reds give identical vectors.
    std::vector<float> embedPicture(const Picture& picture) const override {
        std::vector<float> vector(StudioStore::vectorValues, 0.0f);
        vector[picture.rgba()[0]] = 1;
        return vector;
    }
    // All zeros, so the dot product with a picture is 0 and no text is favoured over another.
    std::vector<float> embedText(std::string_view) const override {
        return std::vector<float>(StudioStore::vectorValues, 0.0f);
    }
    void warmUp(EmbedderTower) const override {}

private:
    std::string name_;
};

// An indexer over a real studio with painted footage, on the real clock.
struct VisualBench {
    explicit VisualBench(std::shared_ptr<const Embedder> reranker = nullptr)
        : indexer(store, adapters(std::move(reranker)), ProxyLayout(dir.path(), "seq", 30, 0.5), InferenceSettings{},
                  IndexerOptions{.lanesOverride = 1}) {}

    // The order matters: adapters() is called while the indexer is being built and reads source,
    // so source, the store and the directory have to come before it.
    testing::TempDir dir;
    std::shared_ptr<StudioStore> store = std::make_shared<StudioStore>(dir / "Test.tarnixstudio" / "Studio.sqlite");
    std::shared_ptr<PaintedSource> source = std::make_shared<PaintedSource>();
    Indexer indexer;
    const Project project = createProject(*store, "Shoot", {}, true);

    StudioAdapters adapters(std::shared_ptr<const Embedder> reranker) {
        StudioAdapters chosen = testing::plainAdapters();
        chosen.embedder = std::make_shared<ColourEmbedder>();
        chosen.media = source;
        chosen.reranker = std::move(reranker);
        return chosen;
    }

    ClipID addFile(const std::string& name) {
        const std::filesystem::path file = dir / name;
        std::ofstream(file) << "footage";
        return addClip(*store, project.id, file.string(), std::nullopt, MediaKind::video, std::nullopt)->id;
    }

    // Queues the clips and gathers the events until the indexer is idle.
    std::vector<IndexEvent> indexUntilIdle(const std::vector<ClipID>& clips) {
        // Opened before the clips are queued, so that events from the very start of the run reach
        // it.
        IndexEventStream stream = events(indexer);
        enqueue(indexer, clips);
        return gatherUntilIdle(stream);
    }

    // Reads up to and including Idle. If the stream gives nothing more, as after the 60 second
    // limit, the test fails and gets what has come so far. The stream is borrowed, so a test can
    // pause midway and go on with the same one.
    static std::vector<IndexEvent> gatherUntilIdle(IndexEventStream& stream) {
        std::stop_source timeout;
        // On return the jthread's destructor requests a stop, which wakes the wait, so a quick run
        // does not sit out the 60 seconds. Declared after timeout, it is joined before timeout is
        // destroyed.
        std::jthread watchdog([&](std::stop_token done) {
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            if (!wake.wait_for(lock, done, 60s, [] { return false; })) timeout.request_stop();
        });
        std::vector<IndexEvent> gathered;
        while (std::optional<IndexEvent> event = stream.next(timeout.get_token())) {
            gathered.push_back(*event);
            if (std::holds_alternative<IndexEvent::Idle>(event->value)) return gathered;
        }
        ADD_FAILURE() << "the indexer never went idle";
        return gathered;
    }

    Clip row(ClipID id) { return *clip(*store, id); }

    std::vector<std::string> timings(const std::string& action) {
        StudioStore::Guard conn = store->connection();
        return conn->rows("SELECT detail FROM timing WHERE action = ? ORDER BY rowid", {action},
                          [](const Statement& row) { return row.text(0); });
    }

    template <typename Event>
    static std::vector<Event> only(const std::vector<IndexEvent>& events) {
        std::vector<Event> found;
        for (const IndexEvent& event : events)
            if (const Event* match = std::get_if<Event>(&event.value)) found.push_back(*match);
        return found;
    }
};

TEST(VisualStage, AClipEndsIndexedWithShotsTilingItAndItsTimings) {
    VisualBench bench;
    // Frames fall at 0.25, 0.75 and so on, two a second, so the colour changes between 29.75 and
    // 30.25 and the cut lands halfway, at 30.
    bench.source->paint = [](double time) { return std::uint8_t(time < 30 ? 1 : 2); };
    const ClipID id = bench.addFile("a.mov");
    const std::vector<IndexEvent> events = bench.indexUntilIdle({id});

    const Clip row = bench.row(id);
    EXPECT_EQ(row.indexState, IndexState::indexed);
    // A value above 0 is the checkpoint of an unfinished clip; finishing puts it back to 0.
    EXPECT_EQ(row.indexThrough, 0);
    EXPECT_EQ(row.duration, 70);
    const std::vector<Shot> cut = shots(*bench.store, id);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].range, (TimeRange{0, 30}));
    EXPECT_EQ(cut[1].range, (TimeRange{30, 70}));
    EXPECT_EQ(spanCount(*bench.store, id), 3);

    const auto finished = VisualBench::only<IndexEvent::Finished>(events);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].shots, 2);
    EXPECT_EQ(finished[0].footage, 70);
    EXPECT_EQ(VisualBench::only<IndexEvent::Started>(events).size(), 1u);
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

TEST(VisualStage, APauseStopsAfterTheNextCheckpointAndTheClipResumesThere) {
    VisualBench bench;
    const ClipID id = bench.addFile("a.mov");
    // The pause is set before the frame at 30.25 is decoded, yet that frame still goes into the
    // checkpoint written before the clip is put down.
    bench.source->beforeFrame = [&](double time) {
        if (time == 30.25) setIndexingPaused(*bench.store, true);
    };
    IndexEventStream stream = events(bench.indexer);
    enqueue(bench.indexer, {id});
    // Paused, the clip waits at the front of the queue with its first
    // checkpoint written.
    for (int polls = 0; polls < 600; ++polls) {
        // A clip just queued also waits with nothing in flight, so a positive indexThrough is what
        // tells the paused state from the start. The polls allow about 6 seconds; if they run out,
        // the expectations below show it.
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

    bench.source->beforeFrame = nullptr;
    // Counted before the pause is lifted, so decoded[before] is the first frame of the resumed
    // run: one step of 0.5 after the checkpoint at 30.25.
    const std::size_t before = bench.source->decoded().size();
    setIndexingPaused(*bench.store, false);
    const std::vector<IndexEvent> events = VisualBench::gatherUntilIdle(stream);
    const std::vector<double> decoded = bench.source->decoded();
    ASSERT_GT(decoded.size(), before);
    EXPECT_EQ(decoded[before], 30.75);
    const auto finished = VisualBench::only<IndexEvent::Finished>(events);
    ASSERT_EQ(finished.size(), 1u);
    // The event and the dur in the timing cover only the 39.75 seconds decoded after the pause,
    // while frames=140 counts the whole clip, stored frames included.
    EXPECT_EQ(finished[0].footage, 70 - 30.25);
    row = bench.row(id);
    EXPECT_EQ(row.indexState, IndexState::indexed);
    EXPECT_EQ(row.indexThrough, 0);
    // The shots were cut from the stored centres and the new ones together.
    EXPECT_EQ(shots(*bench.store, id).back().range.end, 70);
    EXPECT_TRUE(bench.timings("index_clip")[0].starts_with("dur=39.75 frames=140")) << bench.timings("index_clip")[0];
}

TEST(VisualStage, AVanishedFileIsLeftForAResumeAndAForeignModelFailsTheClip) {
    testing::quietLogs();
    {
        VisualBench bench;
        const ClipID id = bench.addFile("gone.mov");
        // By 40.25 the checkpoint at 30.25 is written and no later one is, so the frames from
        // 30.75 on are dropped and a resume would decode them anew.
        bench.source->beforeFrame = [&](double time) {
            if (time == 40.25) std::filesystem::remove(bench.dir / "gone.mov");
        };
        const std::vector<IndexEvent> events = bench.indexUntilIdle({id});
        const Clip row = bench.row(id);
        EXPECT_EQ(row.indexState, IndexState::indexing);
        EXPECT_EQ(row.indexThrough, 30.25);
        EXPECT_TRUE(VisualBench::only<IndexEvent::Failed>(events).empty());
        EXPECT_TRUE(
            testing::loggedStartingWith("clip " + std::to_string(id.raw) + " offline mid-index, left for a resume"));
        EXPECT_TRUE(failedClips(*bench.store, std::nullopt).empty());
        EXPECT_FALSE(heldInThisProcess(*bench.store, id, bench.indexer.me, Date::now()));
    }
    {
        VisualBench bench;
        // This clip is never queued. It only puts a frame of the model named older into the
        // studio. The bench's embedder is named colours, and vectors of two models cannot be
        // compared, so the clip indexed next has to fail.
        const ClipID earlier = bench.addFile("earlier.mov");
        ASSERT_FALSE(recordVectorModel(*bench.store, VectorFamily::frame, "older", StudioStore::vectorValues));
        writeFrameSpan(*bench.store, earlier, {Frame{0.25, 1, std::vector<float>(StudioStore::vectorValues, 0.5f)}});
        const ClipID id = bench.addFile("a.mov");
        const std::vector<IndexEvent> events = bench.indexUntilIdle({id});
        EXPECT_EQ(bench.row(id).indexState, IndexState::failed);
        const std::vector<FailedClip> failed = failedClips(*bench.store, std::nullopt);
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].attempts, 1);
        const auto reported = VisualBench::only<IndexEvent::Failed>(events);
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].clip, id);
        EXPECT_FALSE(reported[0].message.empty());
    }
}

TEST(VisualStage, SoundOnlyAndClaimedClipsTakeTheirShortRoads) {
    VisualBench bench;
    // The source's kind() still says video, so only the probe shows that the clip is sound. It
    // finishes with its 12 seconds counted but with no shots and no index_clip timing.
    bench.source->probedKind = MediaKind::audio;
    bench.source->duration = 12;
    const ClipID sound = bench.addFile("sound.mov");
    const ClipID claimed = bench.addFile("claimed.mov");
    // A fresh claim under another token and pid. The clip sends no Finished event, yet progress
    // counts it, which makes clipsDone 2 below.
    ASSERT_TRUE(claim(*bench.store, claimed, IndexerID{"ANOTHER", 1}, Date::now()));
    const std::vector<IndexEvent> events = bench.indexUntilIdle({sound, claimed});

    EXPECT_EQ(bench.row(sound).indexState, IndexState::indexed);
    EXPECT_TRUE(shots(*bench.store, sound).empty());
    const auto finished = VisualBench::only<IndexEvent::Finished>(events);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].shots, 0);
    EXPECT_EQ(finished[0].footage, 12);
    EXPECT_TRUE(bench.timings("index_clip").empty());
    // Another live indexer's clip counts as done here and is left alone.
    EXPECT_EQ(bench.row(claimed).indexState, IndexState::pending);
    EXPECT_EQ(progress(bench.indexer).clipsDone, 2);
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
    const auto stamps = [&] { return shotTexts(*bench.store, {"labels_version"})["labels_version"]; };
    ASSERT_EQ(stamps().size(), 4u);
    // Held as a pointer so that the comparison below can show this project still gets the very
    // same labeler after a change in the other one.
    const std::shared_ptr<const ShotLabeler> kept = labeler(bench.indexer, bench.project.id);
    for (const auto& [shot, stamp] : stamps()) EXPECT_EQ(stamp, kept->version());

    const auto entries = [&] { return indexEntries(*bench.store, {bench.project.id, other.id}); };
    // Each of the four shots, two per clip, already carries the current version, so nothing is
    // relabelled. Passing true, as in the last check, relabels all four regardless.
    EXPECT_EQ(relabelShots(bench.indexer, entries(), false), 0);
    EXPECT_EQ(relabelShots(bench.indexer, {}, false), 0);

    LabelDefinition harbour;
    harbour.attribute = "setting";
    harbour.value = "harbour";
    harbour.prompt = "a harbour";
    // The label belongs to the other project alone, so only that project's version changes and
    // only its clip's two shots are labelled again.
    insertLabel(*bench.store, harbour, std::nullopt, other.id);
    EXPECT_EQ(relabelShots(bench.indexer, entries(), false), 2);
    EXPECT_EQ(labeler(bench.indexer, bench.project.id), kept);
    const std::string changed = labeler(bench.indexer, other.id)->version();
    EXPECT_NE(changed, kept->version());
    for (const Shot& shot : shots(*bench.store, second)) EXPECT_EQ(stamps()[shot.id], changed);
    EXPECT_EQ(relabelShots(bench.indexer, entries(), true), 4);
}

TEST(FrameIndex, AStoredIndexResumesOnlyWhenItCanBeContinued) {
    struct Case {
        const char* name;
        std::optional<std::string> storedReranker;
        double probed;
        double expected;
    };
    // Each case meets a stored clip of 70 seconds with a checkpoint at 30.25. The probed value is
    // the length a new probe finds, and an expected 0 means starting over.
    const Case cases[] = {
        {"the same file, crops and reranker", "rerank-a", 70, 30.25},
        {"another reranker", "rerank-b", 70, 0},
        {"rerank frames of a reranker now gone", "rerank-a", 70, 0},
        {"a longer file", "rerank-a", 80, 0},
        {"a checkpoint at the end", "rerank-a", 30.25, 0},
    };
    for (const Case& c : cases) {
        // The case name decides the set-up: one containing "gone" builds the bench without a
        // reranker, so renaming a case can change what it tests.
        const bool gone = std::string(c.name).find("gone") != std::string::npos;
        VisualBench bench(gone ? nullptr : std::make_shared<ColourEmbedder>("rerank-a"));
        const ClipID id = bench.addFile("a.mov");
        updateClipProbe(*bench.store, id, 70, 25, 64, 36, MediaKind::video, false, std::nullopt, std::nullopt);
        ASSERT_FALSE(recordVectorModel(*bench.store, VectorFamily::frame, "colours", StudioStore::vectorValues));
        const std::vector<float> vector(StudioStore::vectorValues, 0.5f);
        writeRerankFrames(*bench.store, id, {Frame{0.25, 1, vector}, Frame{30.25, 1, vector}}, {{0.25, vector}},
                          c.storedReranker, 30.25);
        // The call also changes the store. When the index cannot be continued, its spans are
        // removed and the checkpoint goes back to 0, so old frames do not mix with new ones. A
        // resume keeps both spans, written from the frames at 0.25 and 30.25.
        const double resume = resumePoint(bench.indexer, id, bench.row(id), c.probed);
        EXPECT_EQ(resume, c.expected) << c.name;
        EXPECT_EQ(spanCount(*bench.store, id), resume > 0 ? 2 : 0) << c.name;
        EXPECT_EQ(bench.row(id).indexThrough, resume) << c.name;
    }
}

} // namespace
} // namespace tarnix
