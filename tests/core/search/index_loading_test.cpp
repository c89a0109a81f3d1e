#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "core/search/index_loader.h"
#include "core/search/index_refresh.h"
#include "core/search/search_index.h"
#include "core/search/search_state.h"
#include "core/search/warm_up.h"
#include "core/studio/index_invalidation.h"
#include "media/embed/text_embedder.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "store/usage.h"
#include "store/vector_models.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

using Projects = std::vector<ProjectID>;

// A loader whose build records what it was asked for.
struct RecordingLoader {
    IndexLoader loader;
    std::vector<Projects> builds;
    bool answer = true;
    std::function<void()> during;

    RecordingLoader() {
        loader.build = [this](const Projects& projects) {
            builds.push_back(projects);
            if (during) std::exchange(during, nullptr)();
            return answer;
        };
    }
};

TEST(IndexLoaderTest, BuildsOnlyWhatIsNotLoadedAndCurrent) {
    RecordingLoader r;
    IndexLoader& loader = r.loader;
    loader.load(Projects{ProjectID{1}, ProjectID{2}});
    loader.load(Projects{ProjectID{1}, ProjectID{2}});
    loader.load();
    EXPECT_EQ(r.builds.size(), 1u);
    EXPECT_FALSE(loader.stale);

    // Another order is another list.
    loader.load(Projects{ProjectID{2}, ProjectID{1}});
    loader.markStale();
    loader.load();
    EXPECT_EQ(r.builds, (std::vector<Projects>{
                            {ProjectID{1}, ProjectID{2}}, {ProjectID{2}, ProjectID{1}}, {ProjectID{2}, ProjectID{1}}}));

    // No projects always build, which empties the index.
    loader.load(Projects{});
    loader.load(Projects{});
    EXPECT_EQ(r.builds.size(), 5u);

    // A failed build changes nothing, so the next load tries again.
    loader.load(Projects{ProjectID{1}});
    r.answer = false;
    loader.markStale();
    const std::int64_t epoch = loader.epoch;
    loader.load(Projects{ProjectID{3}});
    EXPECT_EQ(loader.loaded, Projects{ProjectID{1}});
    EXPECT_TRUE(loader.stale);
    EXPECT_EQ(loader.epoch, epoch);
}

TEST(IndexLoaderTest, AChangeDuringABuildLeavesTheLoaderStale) {
    RecordingLoader r;
    r.during = [&] { r.loader.markStale(); };
    r.loader.load(Projects{ProjectID{1}});
    EXPECT_EQ(r.loader.loaded, Projects{ProjectID{1}});
    EXPECT_TRUE(r.loader.stale);
    EXPECT_EQ(r.loader.epoch, 2);
    r.loader.load(Projects{ProjectID{1}});
    EXPECT_EQ(r.builds.size(), 2u);
    EXPECT_FALSE(r.loader.stale);
}

TEST(IndexLoaderTest, LoadsAskedForDuringABuildJoinItOrFollowIt) {
    RecordingLoader r;
    r.during = [&] {
        r.loader.load(Projects{ProjectID{1}});
        r.loader.load();
        r.loader.load(Projects{ProjectID{2}});
        EXPECT_TRUE(r.loader.running());
    };
    r.loader.load(Projects{ProjectID{1}});
    EXPECT_EQ(r.builds, (std::vector<Projects>{{ProjectID{1}}, {ProjectID{2}}}));
    EXPECT_EQ(r.loader.loaded, Projects{ProjectID{2}});
    EXPECT_FALSE(r.loader.running());

    // After a stale mark the running load is not joined.
    r.during = [&] {
        r.loader.markStale();
        r.loader.load(Projects{ProjectID{3}});
    };
    r.loader.load(Projects{ProjectID{3}});
    EXPECT_EQ(r.builds.size(), 4u);
    EXPECT_FALSE(r.loader.stale);
}

// A sentence model whose name, asked off the test's thread while the gate is
// shut, is given only when the test lets the asker through. With a sentence
// model on record a fold's reads ask for it between their store reads, so
// the test holds them there while it changes the index.
class GatedSentences final : public TextEmbedder {
public:
    std::int64_t dimension() const override { return 4; }
    std::string name() const override {
        if (shut && std::this_thread::get_id() != testThread_) {
            arrived_.release();
            // Bounded, so that a failing test still ends.
            (void)passes_.try_acquire_for(std::chrono::minutes(1));
        }
        return "gated";
    }
    std::optional<std::vector<float>> embed(std::string_view) const override { return std::nullopt; }

    // Whether reads are held at the gate, waiting up to a minute for them.
    bool holdsReads() { return arrived_.try_acquire_for(std::chrono::minutes(1)); }
    // Whether reads have come to the gate by now.
    bool heldReadsNow() { return arrived_.try_acquire(); }
    void letReadsThrough() { passes_.release(); }

    std::atomic<bool> shut = false;

private:
    const std::thread::id testThread_ = std::this_thread::get_id();
    mutable std::counting_semaphore<> arrived_{0};
    mutable std::counting_semaphore<> passes_{0};
};

StudioAdapters gatedAdapters(std::shared_ptr<GatedSentences> sentences) {
    StudioAdapters adapters = testing::plainAdapters();
    adapters.sentences = std::move(sentences);
    return adapters;
}

struct IndexLoadingTest : ::testing::Test {
    std::shared_ptr<GatedSentences> gate = std::make_shared<GatedSentences>();
    testing::StudioService service{gatedAdapters(gate)};
    Studio& studio = service.studio;
    StudioStore& store = *service.store;
    ProjectID project = createProject(store, "Shoot", {}, true).id;
    std::int64_t changes = 0;

    void SetUp() override {
        testing::quietLogs();
        studio.onIndexChanged = [this] { ++changes; };
    }

    // A fold run to its end.
    void fold() {
        bool ended = false;
        foldIndex(studio, [&] { ended = true; });
        ASSERT_TRUE(testing::drainUntil(service.queue, [&] { return ended; }));
    }

    // Lets the reads held at the gate go on and runs the studio's queue until
    // reads are held there again (the fold's next attempt, or the next fold)
    // or `until` holds.
    template <class Until>
    bool passGate(Until until) {
        gate->letReadsThrough();
        bool held = false;
        return testing::drainUntil(service.queue, [&] {
            held = held || gate->heldReadsNow();
            return held || until();
        });
    }

    // One clip in the loaded index, and the reads of folds held at the gate
    // from now on.
    void holdFoldReadsOfOneLoadedClip() {
        indexedClip("/m/a.mov", 1);
        loadIndex(studio, Projects{project});
        // Only with a sentence model on record do the reads ask for its name.
        recordVectorModel(store, VectorFamily::sentence, "gated", 4);
        gate->shut = true;
    }

    // A flag change of the index, made as a command would make it.
    void rejectInIndex(ShotID shot, bool rejected) {
        studio.search.index->setRejected({{shot, rejected}});
        dropSearchCaches(studio);
    }

    ClipID indexedClip(const std::string& path, int shots) {
        const ClipID clip = addClip(store, project, path, std::nullopt, MediaKind::video, std::nullopt)->id;
        reindex(clip, shots);
        return clip;
    }

    std::vector<Shot> reindex(ClipID clip, int count) {
        std::vector<NewShot> shots;
        for (int i = 0; i < count; ++i)
            shots.push_back({{i * 2.0, i * 2.0 + 2}, i * 2.0 + 1, std::vector<float>(768, 0.01f)});
        std::vector<Shot> written = replaceShots(store, clip, shots);
        setIndexState(store, clip, IndexState::indexed, std::nullopt);
        return written;
    }

    std::vector<ShotID> indexedShots() const {
        std::vector<ShotID> ids;
        for (const AttributeValues& values : studio.search.index->allValues()) ids.push_back(values.entry.shot.id);
        std::sort(ids.begin(), ids.end(), [](ShotID a, ShotID b) { return a.raw < b.raw; });
        return ids;
    }

    std::vector<std::string> timings(const std::string& action) {
        std::vector<std::string> details;
        for (const RecentTiming& timing : recentTimings(store, action, 10))
            details.push_back(timing.detail.value_or(""));
        return details;
    }
};

TEST_F(IndexLoadingTest, ReloadAndFoldWriteTheirTimingRows) {
    indexedClip("/m/a.mov", 2);
    EXPECT_EQ(loadedIndex(studio, {project}).size(), 2u);
    EXPECT_EQ(timings("reload_index"), std::vector<std::string>{"shots=2"});
    EXPECT_EQ(studio.work.indexBuilds, 1);
    EXPECT_EQ(changes, 1);

    clipFinished(studio, indexedClip("/m/b.mov", 3));
    fold();
    EXPECT_EQ(studio.search.index->size(), 5u);
    EXPECT_TRUE(studio.search.pendingClips.empty());
    EXPECT_EQ(timings("fold_index"), std::vector<std::string>{"clips=1 shots=3"});
    EXPECT_EQ(studio.work.folds, 1);
    EXPECT_EQ(changes, 2);
    // The fold kept the loader current: no rebuild.
    EXPECT_EQ(studio.work.indexBuilds, 1);

    // An empty list empties the index without counting a build.
    loadIndex(studio, Projects{});
    EXPECT_TRUE(studio.search.index->empty());
    EXPECT_EQ(studio.work.indexBuilds, 1);
    EXPECT_EQ(timings("reload_index").size(), 1u);
}

TEST_F(IndexLoadingTest, AReindexedClipNeverLeavesADeletedShotInTheIndex) {
    const ClipID clip = indexedClip("/m/a.mov", 2);
    loadIndex(studio, Projects{project});

    // New shot ids: the fold cannot merge them and a full reload follows.
    std::vector<ShotID> fresh;
    for (const Shot& shot : reindex(clip, 3)) fresh.push_back(shot.id);
    clipFinished(studio, clip);
    fold();
    EXPECT_EQ(indexedShots(), fresh);
    EXPECT_FALSE(indexLoader(studio).stale);

    // Shots of a clip that is being indexed again are not searchable.
    setIndexState(store, clip, IndexState::pending, std::nullopt);
    clipFinished(studio, clip);
    fold();
    EXPECT_TRUE(studio.search.index->empty());
}

TEST_F(IndexLoadingTest, FoldsWaitForACurrentIndex) {
    indexedClip("/m/a.mov", 1);
    loadIndex(studio, Projects{project});
    const std::int64_t before = changes;
    markIndexStale(studio);
    clipFinished(studio, indexedClip("/m/b.mov", 1));
    fold();
    // Dropped, but the windows hear of it; the next load rebuilds anyway.
    EXPECT_TRUE(studio.search.pendingClips.empty());
    EXPECT_EQ(studio.search.index->size(), 1u);
    EXPECT_EQ(changes, before + 1);

    // A clip of a project that is not loaded folds nothing.
    loadIndex(studio);
    const ProjectID other = createProject(store, "Other", {}, true).id;
    const ClipID elsewhere = addClip(store, other, "/m/c.mov", std::nullopt, MediaKind::video, std::nullopt)->id;
    reindex(elsewhere, 2);
    clipFinished(studio, elsewhere);
    fold();
    EXPECT_EQ(studio.search.index->size(), 2u);
    EXPECT_TRUE(timings("fold_index").empty());
}

TEST_F(IndexLoadingTest, StoredFrameVectorsOfAnotherModelEmptyTheIndexAndAreLoggedOnce) {
    indexedClip("/m/a.mov", 2);
    recordVectorModel(store, VectorFamily::frame, "siglip", 768);
    const std::string line = "frame vectors held siglip (768-d), this build writes batch (2-d)";
    for (int i = 0; i < 2; ++i) {
        markIndexStale(studio);
        loadIndex(studio, Projects{project});
        EXPECT_TRUE(studio.search.index->empty());
        EXPECT_TRUE(studio.search.vectorMismatch);
    }
    const auto lines = testing::loggedIn("commands");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1);
    EXPECT_TRUE(timings("reload_index").empty());

    // Folds are skipped while the models differ.
    clipFinished(studio, indexedClip("/m/b.mov", 1));
    fold();
    EXPECT_TRUE(studio.search.index->empty());
}

TEST_F(IndexLoadingTest, AnIndexInPlaceCountsAsLoadedWhenItsTimingRowFails) {
    indexedClip("/m/a.mov", 2);
    store.connection()->run("DROP TABLE timing");
    EXPECT_TRUE(reloadIndex(studio, {project}));
    EXPECT_EQ(studio.search.index->size(), 2u);
    EXPECT_TRUE(testing::loggedStartingWith("index reload failed: "));
}

TEST_F(IndexLoadingTest, AFoldThatCannotReadLeavesTheLoaderStale) {
    const ClipID clip = indexedClip("/m/a.mov", 1);
    loadIndex(studio, Projects{project});
    store.connection()->run("DROP TABLE sound_event");
    clipFinished(studio, clip);
    fold();
    EXPECT_TRUE(testing::loggedStartingWith("index fold failed: "));
    EXPECT_TRUE(testing::loggedStartingWith("index reload failed: "));
    EXPECT_TRUE(indexLoader(studio).stale);
}

TEST_F(IndexLoadingTest, AFoldReadsAgainWhenTheIndexChangesUnderItsReads) {
    holdFoldReadsOfOneLoadedClip();
    const ShotID shot = indexedShots().front();
    bool ended = false;
    const auto hasEnded = [&] { return ended; };

    // A flag change under the first attempt's reads and a reload under the
    // second's; the third reads undisturbed and folds.
    clipFinished(studio, indexedClip("/m/b.mov", 2));
    foldIndex(studio, [&] { ended = true; });
    ASSERT_TRUE(gate->holdsReads()) << "the reads run off the studio's thread";
    rejectInIndex(shot, true);
    ASSERT_TRUE(passGate(hasEnded));
    markIndexStale(studio);
    loadIndex(studio, Projects{project});
    ASSERT_TRUE(passGate(hasEnded));
    EXPECT_FALSE(ended);
    EXPECT_TRUE(timings("fold_index").empty());
    ASSERT_TRUE(passGate(hasEnded));
    ASSERT_TRUE(ended);
    // The reload had read the clip already: the fold replaced its shots.
    EXPECT_EQ(studio.search.index->size(), 3u);
    EXPECT_EQ(timings("fold_index"), std::vector<std::string>{"clips=1 shots=2"});
    EXPECT_EQ(studio.work.indexBuilds, 2);

    // A change under each of three attempts hands the clip to a reload.
    clipFinished(studio, indexedClip("/m/c.mov", 1));
    ended = false;
    foldIndex(studio, [&] { ended = true; });
    ASSERT_TRUE(gate->holdsReads());
    for (int attempt = 1; attempt <= 3; ++attempt) {
        EXPECT_FALSE(ended) << attempt;
        rejectInIndex(shot, attempt % 2 == 1);
        ASSERT_TRUE(passGate(hasEnded));
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(studio.search.index->size(), 4u);
    EXPECT_EQ(studio.work.indexBuilds, 3);
    EXPECT_EQ(timings("fold_index").size(), 1u);
    EXPECT_EQ(studio.work.folds, 1);
}

TEST_F(IndexLoadingTest, ClipsFinishingWhileAFoldReadsWaitForTheNextFold) {
    holdFoldReadsOfOneLoadedClip();

    clipFinished(studio, indexedClip("/m/b.mov", 2));
    foldIndex(studio);
    ASSERT_TRUE(gate->holdsReads());
    const ClipID later = indexedClip("/m/c.mov", 1);
    clipFinished(studio, later);
    std::optional<std::size_t> sizeAfter;
    foldIndex(studio, [&] { sizeAfter = studio.search.index->size(); });
    EXPECT_EQ(studio.search.pendingClips, std::unordered_set<ClipID>{later}) << "folds never overlap";

    // The first fold lands, and the next one follows at once.
    ASSERT_TRUE(passGate([] { return false; }));
    EXPECT_EQ(studio.search.index->size(), 3u);
    EXPECT_FALSE(sizeAfter) << "what waits for the later clip waits for its fold";
    ASSERT_TRUE(passGate([&] { return sizeAfter.has_value(); }));
    EXPECT_EQ(sizeAfter, 4u);
    EXPECT_EQ(timings("fold_index"), (std::vector<std::string>{"clips=1 shots=1", "clips=1 shots=2"}));
}

// The load a studio starts as it opens reads off the studio's thread, which
// goes on meanwhile; what needs the index then waits for those reads rather
// than reading again, and a studio closed during them drops them.
struct LoadAheadTest : IndexLoadingTest {
    // The reads of loads and folds held at the gate from now on.
    void holdReads() {
        recordVectorModel(store, VectorFamily::sentence, "gated", 4);
        gate->shut = true;
    }
};

TEST_F(LoadAheadTest, ASearchDuringTheLoadWaitsForItsReadsAndAnswersWhenItEnds) {
    indexedClip("/m/a.mov", 2);
    holdReads();
    loadIndexAhead(studio, {project});
    ASSERT_TRUE(gate->holdsReads()) << "the reads run off the studio's thread";
    bool ran = false;
    service.queue.post([&] { ran = true; });
    service.queue.drain();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(studio.search.index->empty());

    // Asked as a search asks, on the studio's thread, before the reads end.
    std::jthread releasing([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate->letReadsThrough();
    });
    EXPECT_EQ(loadedIndex(studio, {project}).size(), 2u);
    EXPECT_EQ(studio.work.indexBuilds, 1) << "joined, not read again";
    EXPECT_EQ(timings("reload_index"), std::vector<std::string>{"shots=2"});
    service.queue.drain();
    EXPECT_TRUE(indexLoader(studio).holds({project}));
    EXPECT_EQ(studio.work.indexBuilds, 1);
}

TEST_F(LoadAheadTest, AStudioClosedDuringTheLoadDropsItAndTheNextStudioLoadsItsOwn) {
    indexedClip("/m/a.mov", 2);
    holdReads();
    auto first = std::make_unique<Studio>(service.store, gatedAdapters(gate), service.queue);
    warmUpIndex(*first);
    ASSERT_TRUE(gate->holdsReads());
    {
        std::jthread releasing([&] { gate->letReadsThrough(); });
        first.reset();
    }
    service.queue.drain();
    EXPECT_TRUE(timings("reload_index").empty());

    // The fixture's studio, opened next on the same store.
    warmUpIndex(studio);
    ASSERT_TRUE(gate->holdsReads());
    gate->letReadsThrough();
    ASSERT_TRUE(testing::drainUntil(service.queue, [&] { return indexLoader(studio).holds({project}); }));
    EXPECT_EQ(studio.search.index->size(), 2u);
    EXPECT_EQ(timings("reload_index"), std::vector<std::string>{"shots=2"});
}

// Clips finished and flags changed during the reads may be missing from
// them: the clips are folded in after, and a change reads again.
TEST_F(LoadAheadTest, WhatChangesDuringTheReadsIsInTheIndexOnceItIsInPlace) {
    indexedClip("/m/a.mov", 1);
    holdReads();
    loadIndexAhead(studio, {project});
    ASSERT_TRUE(gate->holdsReads());
    clipFinished(studio, indexedClip("/m/b.mov", 2));
    bool folded = false;
    foldIndex(studio, [&] { folded = true; });
    EXPECT_TRUE(folded) << "handed over to the load";
    EXPECT_EQ(studio.search.pendingClips.size(), 1u);

    // A flag change of the index in place before the load's.
    rejectInIndex(ShotID{1}, true);
    ASSERT_TRUE(passGate([] { return false; })) << "read again";
    EXPECT_TRUE(studio.search.index->empty());
    ASSERT_TRUE(passGate([&] { return studio.search.pendingClips.empty(); }));
    ASSERT_TRUE(passGate([&] { return studio.search.pendingClips.empty() && !studio.search.runningFold; }));
    EXPECT_EQ(studio.search.index->size(), 3u);
    EXPECT_TRUE(indexLoader(studio).holds({project}));
    EXPECT_EQ(studio.work.indexBuilds, 1);
}

TEST_F(IndexLoadingTest, AFoldWhoseIndexWasEmptiedForAnotherFrameModelMeanwhileFoldsNothing) {
    holdFoldReadsOfOneLoadedClip();

    clipFinished(studio, indexedClip("/m/b.mov", 1));
    bool ended = false;
    foldIndex(studio, [&] { ended = true; });
    ASSERT_TRUE(gate->holdsReads());
    recordVectorModel(store, VectorFamily::frame, "siglip", 768);
    markIndexStale(studio);
    loadIndex(studio, Projects{project});
    ASSERT_TRUE(studio.search.vectorMismatch);
    ASSERT_TRUE(passGate([&] { return ended; }));
    EXPECT_TRUE(ended) << "no attempt reads again";
    EXPECT_TRUE(studio.search.index->empty());
    EXPECT_TRUE(timings("fold_index").empty());
}

} // namespace
} // namespace tarnix
