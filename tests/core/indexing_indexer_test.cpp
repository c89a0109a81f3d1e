/*
 * Tests lane tuning, rate seeding and pausing on a temporary studio database, with benches whose
 * time moves only when a test moves it. A test puts a clip or a setting in place, calls the
 * functions under test, then reads the outcome from the indexer's state or the store. The tuning
 * tests feed pairs of samples 100 seconds apart, and the pausing tests change things from inside a
 * sleep.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/indexing/lane_tuning.h"
#include "core/indexing/pausing.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/settings.h"
#include "store/upkeep.h"
#include "store/usage.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;
using testing::ScopedVariable;

// Time that moves only when the test or a sleep moves it.
struct SteppedTime {
    LaneTuner::Instant now{};
    int sleeps = 0;
    std::function<void(std::stop_source&)> onSleep;
    std::stop_source stopper;

    // Both functions hold a pointer to this object, so it must stay in place and outlive the
    // indexer that takes the clock. A sleep returns at once, and it moves the time and the count
    // before calling onSleep: during the third sleep the hook reads sleeps as 3.
    IndexerClock clock() {
        return {[this] { return now; },
                [this](std::chrono::steady_clock::duration duration, std::stop_token) {
                    now += duration;
                    ++sleeps;
                    if (onSleep) onSleep(stopper);
                }};
    }
};

// An indexer over a real studio, on stepped time.
struct IndexerBench {
    explicit IndexerBench(std::optional<std::int64_t> lanesOverride = std::nullopt)
        : indexer(store, testing::plainAdapters(), ProxyLayout(dir.path(), "heics", 30, 0.5), InferenceSettings{},
                  IndexerOptions{.lanesOverride = lanesOverride, .clock = time.clock()}) {}

    // Queues a clip whose file does not exist: its volume is "/".
    ClipID queueClip() {
        const Project project = createProject(*store, "Shoot", {}, true);
        const ClipID id =
            addClip(*store, project.id, (dir / "missing.mov").string(), std::nullopt, MediaKind::video, std::nullopt)
                ->id;
        indexer.withState([&](Indexer::State& state) { state.queue.push_back(id); });
        return id;
    }

    // One 100-second window at the rate on the tuner's current lanes.
    void measure(double rate) {
        // Both samples carry the generation read before the first one, so they belong to the same
        // window. The second amount is rate times seconds: 10.9 is passed as 1090 over 100
        // seconds.
        const std::int64_t generation = indexer.withState([](Indexer::State& state) { return state.tuner.generation; });
        recordLaneSample(indexer, generation, 0);
        time.now += 100s;
        recordLaneSample(indexer, generation, rate * 100);
    }

    LaneTuner tuner() {
        return indexer.withState([](Indexer::State& state) { return state.tuner; });
    }

    // Members are built in this order. The indexer takes the store, the directory's path and the
    // clock while it is being built, so it has to come last.
    testing::TempDir dir;
    std::shared_ptr<StudioStore> store = std::make_shared<StudioStore>(dir / "Studio.sqlite");
    SteppedTime time;
    Indexer indexer;
};

TEST(Indexer, TheServiceBuildsItWithTheEnvironmentItReadOnce) {
    // The variables must be set before the service is built, since its indexer takes its settings
    // from them. A thread count of 0 ends up as 1, and a leading plus sign is accepted.
    ScopedVariable threads("TARNIX_INFERENCE_THREADS", "0");
    ScopedVariable linger("TARNIX_INFERENCE_LINGER_MS", "+20");
    testing::StudioService plain;
    StudioAdapters adapters = testing::plainAdapters(8);
    adapters.reranker = std::make_shared<testing::BatchEmbedder>(1);
    Studio reranking(plain.store, adapters, plain.queue, IndexerOptions{.lanesOverride = 3});

    EXPECT_EQ(plain.studio.indexer.inference.threads(), 1);
    EXPECT_EQ(plain.studio.indexer.inference.linger(), 20ms);
    EXPECT_FALSE(plain.studio.indexer.rerankInference);
    EXPECT_EQ(plain.studio.indexer.withState([](Indexer::State& state) { return state.tuner; }), LaneTuner{});
    EXPECT_EQ(plain.studio.indexer.segmentation, Segmentation::pair());
    EXPECT_EQ(plain.studio.indexer.cropSet, std::vector<std::int64_t>{1});

    ASSERT_TRUE(reranking.indexer.rerankInference);
    EXPECT_EQ(reranking.indexer.rerankInference->threads(), 1);
    EXPECT_EQ(reranking.indexer.rerankInference->linger(), 20ms);
    EXPECT_EQ(reranking.indexer.inference.batch(), 8);
    EXPECT_EQ(reranking.indexer.withState([](Indexer::State& state) { return state.tuner; }), LaneTuner::fixedAt(3));

    const IndexerID& me = plain.studio.indexer.me;
    EXPECT_EQ(me.pid, ::getpid());
    EXPECT_EQ(reranking.indexer.me.pid, me.pid);
    EXPECT_NE(reranking.indexer.me.token, me.token);
    EXPECT_EQ(me.token.size(), 36u);
    EXPECT_TRUE(std::none_of(me.token.begin(), me.token.end(), [](char c) { return c >= 'a' && c <= 'z'; }));
}

TEST(LaneTuning, TheCountSettledOnIsKeptForTheVolumeAndFollowedNextTime) {
    IndexerBench bench;
    bench.queueClip();
    tuneForVolume(bench.indexer);
    EXPECT_EQ(bench.indexer.withState([](Indexer::State& state) { return state.volume; }), "/");
    // The second window is 9 percent faster than the first, and the third falls to 7.0. What is
    // kept is 4 lanes with 10.9, the best rate rather than the last.
    for (double rate : {10.0, 10.9, 7.0}) bench.measure(rate);
    EXPECT_EQ(bench.tuner().lanes, 4);
    EXPECT_EQ(volumeTuning(*bench.store, "/"), (VolumeTuning{4, 10.9}));

    // The next pump start follows the stored count and measures no more.
    setVolumeTuning(*bench.store, "/", 4, 1.0);
    tuneForVolume(bench.indexer);
    EXPECT_EQ(bench.tuner(), LaneTuner::fixedAt(4));
    // The stored 1.0 differs from the 10.9 measured above, so a new write would show. A fixed
    // tuner ignores even this faster window.
    bench.measure(20);
    EXPECT_EQ(bench.tuner(), LaneTuner::fixedAt(4));
    EXPECT_EQ(volumeTuning(*bench.store, "/"), (VolumeTuning{4, 1.0}));
}

TEST(LaneTuning, ALaneOverrideNeverMovesWhileTheRateFollowsTheRun) {
    IndexerBench bench(3);
    bench.queueClip();
    tuneForVolume(bench.indexer);
    // The visual rate comes from the run's own totals, not from the lane sample: 300 seconds of
    // footage over the 100 seconds that measure adds gives 3.0, while the sample says 10.
    bench.indexer.withState([&](Indexer::State& state) {
        state.run.workingSince = bench.time.now;
        state.run.footageDecoded = 300;
    });
    bench.measure(10);
    EXPECT_EQ(bench.tuner(), LaneTuner::fixedAt(3));
    EXPECT_EQ(bench.indexer.withState([](Indexer::State& state) { return state.volume; }), std::nullopt);
    EXPECT_EQ(bench.indexer.withState([](Indexer::State& state) { return state.visualRate; }), 3.0);
    EXPECT_EQ(volumeTuning(*bench.store, "/"), std::nullopt);
}

TEST(LaneTuning, RatesAreSeededOnceFromEarlierRuns) {
    IndexerBench bench;
    // A rate is footage over elapsed milliseconds, not multiplied by lanes: 30 over 2 s is 15, and
    // 5 over 1 s is 5. The row added later would give 300 by itself, so an unchanged 15 shows that
    // the second call seeds nothing.
    recordTiming(*bench.store, "index_visual", 2000, "dur=30 lanes=2");
    recordTiming(*bench.store, "index_audio", 1000, "dur=5");
    seedRates(bench.indexer);
    recordTiming(*bench.store, "index_visual", 1000, "dur=300 lanes=4");
    seedRates(bench.indexer);
    const auto rates =
        bench.indexer.withState([](Indexer::State& state) { return std::pair(state.visualRate, state.audioRate); });
    EXPECT_EQ(rates.first, 15.0);
    EXPECT_EQ(rates.second, 5.0);
}

TEST(LaneTuning, AFileThatCannotBeLookedAtIsTunedUnderTheRoot) {
    testing::TempDir dir;
    EXPECT_EQ(tuningVolume(dir / "missing.mov"), "/");
    EXPECT_FALSE(tuningVolume(dir.path()).empty());
}

std::int64_t linesSaying(const std::string& message) {
    const std::vector<std::string> lines = testing::loggedIn("indexer");
    return std::count(lines.begin(), lines.end(), message);
}

TEST(Pausing, PollingThreadsSeeEachChangeOnce) {
    testing::quietLogs();
    IndexerBench bench;
    const std::int64_t paused = linesSaying("indexing paused");
    const std::int64_t resumed = linesSaying("indexing resumed");
    for (bool value : {true, false}) {
        setIndexingPaused(*bench.store, value);
        // Declared inside the loop, so the three threads are joined before the setting changes
        // again and none still expects the old value. Their 60 calls per value must log one line
        // between them.
        std::vector<std::jthread> pumps;
        for (int pump = 0; pump < 3; ++pump)
            pumps.emplace_back([&] {
                for (int check = 0; check < 20; ++check) EXPECT_EQ(refreshPaused(bench.indexer), value);
            });
    }
    EXPECT_EQ(linesSaying("indexing paused"), paused + 1);
    EXPECT_EQ(linesSaying("indexing resumed"), resumed + 1);
}

TEST(Pausing, TheWaitLastsAsLongAsThePauseOrUntilStopped) {
    {
        IndexerBench bench;
        EXPECT_EQ(waitWhilePaused(bench.indexer, {}), 0s);
        EXPECT_EQ(bench.time.sleeps, 0);
    }
    {
        IndexerBench bench;
        setIndexingPaused(*bench.store, true);
        // The pause is lifted during the 20th sleep, and the wait has to read the setting again to
        // notice. Twenty sleeps in 10 seconds make each one 500 ms.
        bench.time.onSleep = [&](std::stop_source&) {
            if (bench.time.sleeps == 20) setIndexingPaused(*bench.store, false);
        };
        EXPECT_EQ(waitWhilePaused(bench.indexer, {}), 10s);
        EXPECT_FALSE(bench.indexer.withState([](Indexer::State& state) { return state.paused; }));
    }
    IndexerBench bench;
    setIndexingPaused(*bench.store, true);
    bench.time.onSleep = [&](std::stop_source& stopper) {
        // Here the pause stays on, so the stop request alone ends the wait. The third sleep still
        // counts in full: 3 times 500 ms.
        if (bench.time.sleeps == 3) stopper.request_stop();
    };
    EXPECT_EQ(waitWhilePaused(bench.indexer, bench.time.stopper.get_token()), 1500ms);
}

} // namespace
} // namespace tarnix
