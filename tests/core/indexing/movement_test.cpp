#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "core/indexing/indexing_state.h"
#include "core/indexing/movement_backfill.h"
#include "core/search/attribute_values.h"
#include "core/search/index_loader.h"
#include "core/search/search_index.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/index_entries.h"
#include "store/projects.h"
#include "store/settings.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "support/fake_frame_encoder.h"
#include "support/gate.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;

// The same speckled picture at every position of every sequence file that
// exists: a camera that never moves. Each picture passes the gate, when
// there is one, before it is read.
class StillCameraEncoder final : public testing::FakeFrameEncoder {
public:
    explicit StillCameraEncoder(testing::Gate* gate) : gate_(gate) {
        std::mt19937 noise(7);
        std::vector<std::uint8_t> rgba(160 * 90 * 4, 255);
        for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = noise() % 256;
        picture_ = Picture(160, 90, std::move(rgba));
    }

    std::optional<Picture> frame(std::int64_t, const std::filesystem::path& file) const override {
        if (gate_ != nullptr) gate_->pass();
        if (!std::filesystem::exists(file)) return std::nullopt;
        return picture_;
    }

private:
    testing::Gate* gate_;
    Picture picture_{1, 1, 0, 0, 0};
};

struct MovementBench {
    explicit MovementBench(testing::Gate* reads = nullptr) : service(adapters(reads)) { testing::quietLogs(); }

    static StudioAdapters adapters(testing::Gate* reads) {
        StudioAdapters chosen = testing::plainAdapters();
        chosen.encoder = std::make_shared<StillCameraEncoder>(reads);
        return chosen;
    }

    testing::StudioService service;
    Studio& studio = service.studio;
    const Project project = createProject(*studio.store, "Shoot", {}, true);

    // An indexed video clip cut into the given shots, with its first proxy
    // span on disk when asked.
    ClipID indexedClip(const std::string& name, double duration, const std::vector<TimeRange>& cuts,
                       bool proxied = true) {
        const ClipID id = addClip(*studio.store, project.id, (service.dir / name).string(), std::nullopt,
                                  MediaKind::video, std::nullopt)
                              ->id;
        updateClipProbe(*studio.store, id, duration, 25, 160, 90, MediaKind::video, false, std::nullopt, std::nullopt);
        std::vector<NewShot> shots;
        for (const TimeRange& range : cuts)
            shots.push_back({range, range.start, std::vector<float>(StudioStore::vectorValues, 0.0f)});
        replaceShots(*studio.store, id, shots);
        setIndexState(*studio.store, id, IndexState::indexed, std::nullopt);
        if (proxied) {
            const std::filesystem::path span = studio.proxy.sequenceFile(id, 0);
            std::filesystem::create_directories(span.parent_path());
            std::ofstream(span) << "x";
        }
        return id;
    }

    // The "move:" words the studio's search index holds for the clip's
    // first shot.
    std::vector<std::string> moveWords(ClipID id) {
        for (const AttributeValues& values : searchIndex(studio).allValues())
            if (values.entry.clip.id == id) return valueNames("move", values);
        return {};
    }

    std::map<std::string, double> attributesOf(ClipID id, std::size_t shot = 0) {
        const Shot target = shots(*studio.store, id).at(shot);
        StudioStore::Guard conn = studio.store->connection();
        std::map<std::string, double> values;
        for (auto& [key, value] :
             conn->rows("SELECT key, num FROM shot_attr WHERE shot_id = ?", {target.id},
                        [](const Statement& row) { return std::pair<std::string, double>(row.text(0), row.real(1)); }))
            values[key] = value;
        return values;
    }
};

TEST(Movement, ShotsWithTooFewStepsAreMarkedReadOnly) {
    MovementBench bench;
    // 0.25 and 0.75 s: one step, too few for a summary; a shot of one frame.
    const ClipID brief = bench.indexedClip("brief.mov", 1.2, {{0, 1.2}});
    const ClipID longer = bench.indexedClip("longer.mov", 6, {{0, 0.5}, {0.5, 6}});
    EXPECT_TRUE(readMovement(bench.studio, brief));
    EXPECT_EQ(bench.attributesOf(brief), (std::map<std::string, double>{{"moved", 1.0}}));
    EXPECT_TRUE(readMovement(bench.studio, longer));
    EXPECT_EQ(bench.attributesOf(longer, 0), (std::map<std::string, double>{{"moved", 1.0}}));
    const std::map<std::string, double> still = bench.attributesOf(longer, 1);
    EXPECT_EQ(still.size(), 11u);
    EXPECT_EQ(still.at("move_steps"), 10);
    EXPECT_NEAR(still.at("pan"), 0, 1e-3);
    // A clip whose row is gone cannot be read.
    EXPECT_FALSE(readMovement(bench.studio, ClipID{999}));
}

TEST(Movement, TheBackfillQueuesProxiedClipsOnceAndWaitsForAQuietIndexer) {
    MovementBench bench;
    setIndexingPaused(*bench.studio.store, true);
    const ClipID a = bench.indexedClip("a.mov", 3, {{0, 3}});
    bench.indexedClip("unproxied.mov", 3, {{0, 3}}, false);
    const ClipID b = bench.indexedClip("b.mov", 3, {{0, 3}});
    backfillMovement(bench.studio);
    enqueueMovement(bench.studio, {a});
    {
        std::lock_guard lock(bench.studio.indexing.movement.mutex);
        EXPECT_EQ(std::vector<ClipID>(bench.studio.indexing.movement.queue.begin(),
                                      bench.studio.indexing.movement.queue.end()),
                  (std::vector<ClipID>{a, b}));
    }
    EXPECT_TRUE(bench.attributesOf(a).empty()); // paused: nothing read yet
    // Searched before the moves are read.
    loadIndex(bench.studio, std::vector{bench.project.id});
    EXPECT_TRUE(bench.moveWords(a).empty());

    setIndexingPaused(*bench.studio.store, false);
    // The pump looks again every five seconds; wait, a minute at most, for
    // its run to end.
    for (const auto givenUp = std::chrono::steady_clock::now() + 1min; std::chrono::steady_clock::now() < givenUp;) {
        {
            std::lock_guard lock(bench.studio.indexing.movement.mutex);
            if (!bench.studio.indexing.movement.running) break;
        }
        std::this_thread::sleep_for(50ms);
    }
    {
        std::lock_guard lock(bench.studio.indexing.movement.mutex);
        EXPECT_FALSE(bench.studio.indexing.movement.running);
    }
    EXPECT_TRUE(testing::logged("movement: read 2 clips"));
    // The search index takes the moves with a fold, without a reload.
    const std::vector<std::string> locked{"locked"};
    EXPECT_TRUE(testing::drainUntil(bench.service.queue,
                                    [&] { return bench.moveWords(a) == locked && bench.moveWords(b) == locked; }));
    EXPECT_FALSE(indexLoader(bench.studio).stale);
}

TEST(Movement, FillingReadsEveryReadyClipAndMarksTheSearchIndexStale) {
    MovementBench bench;
    bench.indexedClip("a.mov", 3, {{0, 3}});
    bench.indexedClip("b.mov", 3, {{0, 3}});
    indexLoader(bench.studio).stale = false;
    EXPECT_EQ(fillMovement(bench.studio), 2);
    EXPECT_TRUE(indexLoader(bench.studio).stale);
    EXPECT_EQ(fillMovement(bench.studio), 0); // every shot has been read
}

// Releases the gate when it goes.
struct ReleasedOnDestruction {
    explicit ReleasedOnDestruction(testing::Gate& gate) : gate(gate) {}
    ReleasedOnDestruction(const ReleasedOnDestruction&) = delete;
    ReleasedOnDestruction& operator=(const ReleasedOnDestruction&) = delete;
    ~ReleasedOnDestruction() { gate.release(); }
    testing::Gate& gate;
};

TEST(Movement, AReadEndingWhileTheStudioIsFreedFindsWhatThePumpUses) {
    testing::Gate reads;
    reads.hold();
    auto bench = std::make_unique<MovementBench>(&reads);
    const ClipID clip = bench->indexedClip("a.mov", 3, {{0, 3}});
    enqueueMovement(bench->studio, {clip});
    ASSERT_TRUE(reads.awaitArrivals(1));
    // The read goes on once the studio is being freed: its callbacks and its
    // handle on its lifetime are gone, its parts, the pump among them, not yet.
    bench->studio.onStacksChanged = [released = std::make_shared<ReleasedOnDestruction>(reads)] {};
    bench.reset();
    EXPECT_TRUE(testing::logged("movement: read 1 clips"));
}

} // namespace
} // namespace tarnix
