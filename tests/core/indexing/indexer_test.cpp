/*
 * Checks the indexer's shared state and the functions that work on it: lane tuning, pausing, work
 * queues, progress, events and the heartbeat. Most tests build an IndexerBench, which joins an
 * Indexer to a real store in a temporary directory and to a clock the test controls, so long waits
 * pass at once. State is set up and read through withState, while queues, progress and events show
 * what a caller sees. Where a test marks a pump as running, enqueueing starts no pump and the ids
 * stay in the queue to be compared.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/footage/clip_access.h"
#include "core/indexing/heartbeat.h"
#include "core/indexing/indexer.h"
#include "core/indexing/lane_tuning.h"
#include "core/indexing/pausing.h"
#include "core/indexing/progress.h"
#include "core/indexing/work_queues.h"
#include "media/embed/embedder.h"
#include "media/face_analyzer.h"
#include "media/frame_encoder.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/settings.h"
#include "store/studio_store.h"
#include "store/upkeep.h"
#include "store/usage.h"
#include "support/deadline.h"
#include "support/fake_frame_encoder.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;
using testing::ScopedVariable;

// Time that moves only when the test or a sleep moves it; the indexer's
// threads read it at once.
struct SteppedTime {
    // Called after each sleep has been counted, on the thread that slept. Tests use it to change a
    // setting or ask for a stop after a given number of sleeps.
    std::function<void(std::stop_source&)> onSleep;
    // Handed to onSleep. Asking it to stop has an effect only if the test also gave its token to
    // the code that waits.
    std::stop_source stopper;

    LaneTuner::Instant now() const {
        const std::lock_guard lock(lock_);
        return now_;
    }
    void advance(std::chrono::steady_clock::duration duration) {
        const std::lock_guard lock(lock_);
        now_ += duration;
    }
    int sleeps() const {
        const std::lock_guard lock(lock_);
        return sleeps_;
    }

    // The callbacks hold `this`, so the SteppedTime must outlive the indexer that uses them.
    // Sleeping moves the time and returns at once, without looking at the stop token. The date
    // comes from the same counter, so both clocks move together.
    IndexerClock clock() {
        return {[this] { return now(); },
                [this](std::chrono::steady_clock::duration duration, std::stop_token) {
                    {
                        // The lock is given up before onSleep runs: the callback may call
                        // sleeps(), which takes the same mutex, and locking it twice on one thread
                        // would be undefined.
                        const std::lock_guard lock(lock_);
                        now_ += duration;
                        ++sleeps_;
                    }
                    if (onSleep) onSleep(stopper);
                },
                [this] { return Date{std::chrono::duration<double>(now().time_since_epoch()).count()}; }};
    }

private:
    mutable std::mutex lock_;
    LaneTuner::Instant now_{};
    int sleeps_ = 0;
};

// An indexer over a real studio, on stepped time.
struct IndexerBench {
    // With no arguments the bench tunes its lanes freely and has neither faces nor an encoder. A
    // clock passed in replaces `time`, which then stands still unless the test moves it.
    explicit IndexerBench(std::optional<std::int64_t> lanesOverride = std::nullopt,
                          StudioAdapters adapters = testing::plainAdapters(),
                          std::optional<IndexerClock> clock = std::nullopt)
        : indexer(store, adapters, ProxyLayout(dir.path(), "heics", 30, 0.5), std::make_shared<ClipAccess>(),
                  InferenceSettings{},
                  IndexerOptions{.lanesOverride = lanesOverride, .clock = clock ? *clock : time.clock()}) {}

    // A clip whose file does not exist: its volume is "/".
    ClipID addMissingClip() {
        const Project project = createProject(*store, "Shoot", {}, true);
        return addClip(*store, project.id, (dir / "missing.mov").string(), std::nullopt, MediaKind::video, std::nullopt)
            ->id;
    }

    ClipID queueClip() {
        const ClipID id = addMissingClip();
        // Goes straight into the state and past enqueue, so no run is opened, no total is counted
        // and no pump starts.
        indexer.withState([&](Indexer::State& state) { state.queue.push_back(id); });
        return id;
    }

    // One 100-second window at the rate on the tuner's current lanes.
    void measure(double rate) {
        // Both samples carry the generation read here, which ties them to the lanes in use at the
        // start. The first adds nothing and marks the start of the window; the second arrives 100
        // seconds later with rate * 100, so 10.9 becomes 1090 over 100 seconds.
        const std::int64_t generation = indexer.withState([](Indexer::State& state) { return state.tuner.generation; });
        recordLaneSample(indexer, generation, 0);
        time.advance(100s);
        recordLaneSample(indexer, generation, rate * 100);
    }

    LaneTuner tuner() {
        return indexer.withState([](Indexer::State& state) { return state.tuner; });
    }

    // The order of these members matters: each is built from those above it, and they are
    // destroyed in reverse. The indexer goes first, while its clock, its store and the directory
    // are still there.
    testing::TempDir dir;
    std::shared_ptr<StudioStore> store = std::make_shared<StudioStore>(dir / "Studio.sqlite");
    SteppedTime time;
    Indexer indexer;
};

TEST(Indexer, TheServiceBuildsItWithTheEnvironmentItReadOnce) {
    // Set before a service is built, because the values are read while it is being built. "0"
    // threads come out as 1, and "+20" is accepted as 20 milliseconds.
    ScopedVariable threads("TARNIX_INFERENCE_THREADS", "0");
    ScopedVariable linger("TARNIX_INFERENCE_LINGER_MS", "+20");
    testing::StudioService plain;
    StudioAdapters adapters = testing::plainAdapters(8);
    adapters.reranker = std::make_shared<testing::TwoAxisEmbedder>();
    // Shares the store and the queue with `plain`, so what differs below comes from the adapters
    // and the lane override.
    Studio reranking(plain.store, adapters, plain.queue, IndexerOptions{.lanesOverride = 3});

    EXPECT_EQ(plain.studio.indexer.inference.threads(), 1);
    EXPECT_EQ(plain.studio.indexer.inference.linger(), 20ms);
    // The second inference exists just when the adapters bring a reranker, so it has to be tested
    // before use.
    EXPECT_FALSE(plain.studio.indexer.rerankInference);
    // Without an override the tuner starts in its default state and may move; the override of 3
    // gives a fixed one.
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
    // Two indexers in one process share its pid, so the token is what tells their claims apart.
    EXPECT_NE(reranking.indexer.me.token, me.token);
    EXPECT_EQ(me.token.size(), 36u);
    EXPECT_TRUE(std::none_of(me.token.begin(), me.token.end(), [](char c) { return c >= 'a' && c <= 'z'; }));
}

TEST(LaneTuning, TheCountSettledOnIsKeptForTheVolumeAndFollowedNextTime) {
    IndexerBench bench;
    bench.queueClip();
    // The clip queued above supplies the volume to tune for, which is why it has to be queued
    // first.
    tuneForVolume(bench.indexer);
    EXPECT_EQ(bench.indexer.withState([](Indexer::State& state) { return state.volume; }), "/");
    // Three windows are enough for the tuner to settle. It stores the best rate of the three,
    // 10.9, with its 4 lanes, and not the last one, 7.0.
    for (double rate : {10.0, 10.9, 7.0}) bench.measure(rate);
    EXPECT_EQ(bench.tuner().lanes, 4);
    EXPECT_EQ(volumeTuning(*bench.store, "/"), (VolumeTuning{4, 10.9}));

    // The next pump start follows the stored count and measures no more.
    setVolumeTuning(*bench.store, "/", 4, 1.0);
    tuneForVolume(bench.indexer);
    EXPECT_EQ(bench.tuner(), LaneTuner::fixedAt(4));
    // The stored rate was set to 1.0 by hand, so a tuner that still measured would show by
    // replacing it with a rate near 20.
    bench.measure(20);
    EXPECT_EQ(bench.tuner(), LaneTuner::fixedAt(4));
    EXPECT_EQ(volumeTuning(*bench.store, "/"), (VolumeTuning{4, 1.0}));
}

TEST(LaneTuning, ALaneOverrideNeverMovesWhileTheRateFollowsTheRun) {
    IndexerBench bench(3);
    bench.queueClip();
    tuneForVolume(bench.indexer);
    bench.indexer.withState([&](Indexer::State& state) {
        // measure moves the time on by 100 seconds, so 300 seconds of footage since this moment
        // make the rate of 3.0 expected below. The rate passed to measure plays no part in it.
        state.run.workingSince = bench.time.now();
        state.run.footageDecoded = 300;
    });
    bench.measure(10);
    EXPECT_EQ(bench.tuner(), LaneTuner::fixedAt(3));
    // With an override no volume is noted and nothing is stored, so a forced lane count cannot
    // become the one that later runs follow.
    EXPECT_EQ(bench.indexer.withState([](Indexer::State& state) { return state.volume; }), std::nullopt);
    EXPECT_EQ(bench.indexer.withState([](Indexer::State& state) { return state.visualRate; }), 3.0);
    EXPECT_EQ(volumeTuning(*bench.store, "/"), std::nullopt);
}

TEST(LaneTuning, RatesAreSeededOnceFromEarlierRuns) {
    IndexerBench bench;
    // 30 seconds of footage in 2000 ms is a rate of 15, and 5 seconds of sound in 1000 ms is a
    // rate of 5.
    recordTiming(*bench.store, "index_visual", 2000, "dur=30 lanes=2");
    recordTiming(*bench.store, "index_audio", 1000, "dur=5");
    seedRates(bench.indexer);
    // A far faster run, 300 seconds in one, so a second seeding that replaced the first would show
    // in the visual rate.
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
    // The name of the volume depends on the machine that runs the test, so it is only checked not
    // to be empty.
    EXPECT_FALSE(tuningVolume(dir.path()).empty());
}

// Counts log lines that equal the message as a whole. Earlier tests may have logged the same
// words, so callers compare with a count taken beforehand.
std::int64_t linesSaying(const std::string& message) {
    const std::vector<std::string> lines = testing::loggedIn("indexer");
    return std::count(lines.begin(), lines.end(), message);
}

TEST(Pausing, PollingThreadsSeeEachChangeOnce) {
    testing::quietLogs();
    IndexerBench bench;
    const std::int64_t paused = linesSaying("indexing paused");
    const std::int64_t resumed = linesSaying("indexing resumed");
    // In each round three threads check 20 times. All 60 checks must return the new value, yet a
    // single line may be logged, so noticing a change and marking it as seen have to be one step.
    for (bool value : {true, false}) {
        setIndexingPaused(*bench.store, value);
        // The threads are joined when `pumps` goes out of scope at the end of the round. Otherwise
        // the next round would change the setting under threads that still expect the old value.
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
        // An empty stop token can never be stopped. Here the wait ends at once because nothing is
        // paused, and it must not sleep even once.
        EXPECT_EQ(waitWhilePaused(bench.indexer, {}), 0s);
        EXPECT_EQ(bench.time.sleeps(), 0);
    }
    {
        IndexerBench bench;
        setIndexingPaused(*bench.store, true);
        // The setting changes during the 20th sleep and is seen right after it. 10 seconds over 20
        // sleeps is half a second each, the longest a resume can go unnoticed.
        bench.time.onSleep = [&](std::stop_source&) {
            if (bench.time.sleeps() == 20) setIndexingPaused(*bench.store, false);
        };
        EXPECT_EQ(waitWhilePaused(bench.indexer, {}), 10s);
        // The wait updates the shared state itself, so progress no longer shows a pause once it
        // has returned.
        EXPECT_FALSE(bench.indexer.withState([](Indexer::State& state) { return state.paused; }));
    }
    IndexerBench bench;
    setIndexingPaused(*bench.store, true);
    // The setting stays paused, so the stop alone can end this wait: three sleeps of 500 ms are
    // the 1500 ms returned.
    bench.time.onSleep = [&](std::stop_source& stopper) {
        if (bench.time.sleeps() == 3) stopper.request_stop();
    };
    EXPECT_EQ(waitWhilePaused(bench.indexer, bench.time.stopper.get_token()), 1500ms);
}

// Faces and proxies are queued only when the indexer can make them; these
// say it can, and are never asked anything.
class SilentFaces final : public FaceAnalyzer {
public:
    std::string name() const override { return "silent"; }
    double minimumHeight() const override { return 0; }
    double minimumQuality() const override { return 0; }
    std::vector<DetectedFace> faces(const Picture&) const override { return {}; }
    void warmUp() const override {}
};

StudioAdapters facesAndProxies() {
    StudioAdapters adapters = testing::plainAdapters();
    adapters.faces = std::make_shared<SilentFaces>();
    adapters.encoder = std::make_shared<testing::FakeFrameEncoder>("heics", 0);
    return adapters;
}

std::vector<ClipID> ids(std::initializer_list<std::int64_t> raws) {
    std::vector<ClipID> clips;
    for (std::int64_t raw : raws) clips.emplace_back(raw);
    return clips;
}

TEST(WorkQueues, WaitingClipsAreLeftOutAndFrontGoesAheadInOrder) {
    IndexerBench bench(std::nullopt, facesAndProxies());
    Indexer& indexer = bench.indexer;
    // Pumps already at work: the queues keep what they are given.
    indexer.withState([](Indexer::State& state) {
        state.visualRunning = state.audioRunning = state.faceRunning = state.proxyRunning = true;
    });
    enqueue(indexer, ids({1, 2}));
    // Clip 1 is already waiting and keeps its place, so 3 and 4 go in front in the order given: 3,
    // 4, 1, 2.
    enqueue(indexer, ids({3, 1, 4}), true);
    enqueueAudio(indexer, ids({5}));
    enqueueAudio(indexer, ids({5, 7}));
    enqueueAudio(indexer, ids({8}), true);
    enqueueFaces(indexer, ids({1}));
    enqueueFaces(indexer, ids({2, 1}));
    enqueueProxy(indexer, ids({9, 2}));
    enqueueProxy(indexer, ids({9}));

    IndexerQueues expected;
    expected.visual = ids({3, 4, 1, 2});
    expected.audio = ids({8, 5, 7});
    expected.faces = ids({1, 2});
    expected.proxy = ids({9, 2});
    EXPECT_EQ(queues(indexer), expected);
    // The function is qualified because the new variable has the same name and is already in scope
    // in its own initializer.
    const IndexProgress progress = tarnix::progress(indexer);
    // Totals count the clips that were really added. Audio was handed 5 twice but holds 5, 7 and
    // 8, which makes 3.
    EXPECT_EQ(progress.clipsTotal, 4);
    EXPECT_EQ(progress.audioTotal, 3);
    EXPECT_EQ(progress.facesTotal, 2);
    EXPECT_EQ(progress.proxyTotal, 2);
}

TEST(WorkQueues, WorkQueuedWhileIdleOpensARunAndProxiesNeverDo) {
    IndexerBench bench(std::nullopt, facesAndProxies());
    Indexer& indexer = bench.indexer;
    // Leaves the numbers of a completed run behind, 6 of 6 clips, so that a test can see whether
    // new work clears them.
    const auto finishedRun = [](Indexer::State& state) {
        state.run.clipsDone = state.run.clipsTotal = 6;
        state.run.secondsTotal = 60;
    };
    indexer.withState(finishedRun);
    // Proxy work keeps the old numbers and does not stop the indexer from counting as idle.
    enqueueProxy(indexer, ids({1}));
    EXPECT_EQ(tarnix::progress(indexer).clipsTotal, 6);
    EXPECT_TRUE(isIdle(indexer));

    // The indexer is idle, so the old 6 clips and 60 seconds are cleared before the two new clips
    // are counted.
    enqueueAudio(indexer, ids({1, 2}));
    IndexProgress progress = tarnix::progress(indexer);
    EXPECT_EQ(progress.clipsTotal, 0);
    EXPECT_EQ(progress.secondsTotal, 0);
    EXPECT_EQ(progress.audioTotal, 2);

    // Another stage still running keeps the run open.
    indexer.withState([&](Indexer::State& state) {
        finishedRun(state);
        state.audioQueue.clear();
        state.faceRunning = true;
    });
    // The audio total goes from 2 to 3 instead of starting again at 1, and the 6 clips stay,
    // because the run was not opened anew.
    enqueueAudio(indexer, ids({3}));
    progress = tarnix::progress(indexer);
    EXPECT_EQ(progress.clipsTotal, 6);
    EXPECT_EQ(progress.audioTotal, 3);
}

// The window's banner reads the run from progress events: sound queued as
// a clip's pictures end is told at once, or the banner says the run is
// indexed while the clip is still being heard.
TEST(WorkQueues, SoundQueuedAfterTheLastPicturesIsToldAtOnce) {
    IndexerBench bench;
    Indexer& indexer = bench.indexer;
    indexer.withState([](Indexer::State& state) {
        // A pump at work takes the clip up; none starts here.
        state.audioRunning = true;
        state.run.clipsDone = state.run.clipsTotal = 1;
    });
    // The stream is opened before the clip is queued, so that it is there to receive the event.
    IndexEventStream stream = events(indexer);
    enqueueAudio(indexer, ids({1}));
    // Ends the wait after 60 seconds, so a missing event fails the test instead of hanging it.
    const testing::Deadline deadline(std::chrono::seconds(60));
    const std::optional<IndexEvent> told = stream.next(deadline.token());
    ASSERT_TRUE(told && std::holds_alternative<IndexEvent::Progress>(told->value));
    const IndexProgress& progress = std::get<IndexEvent::Progress>(told->value).progress;
    // The finished clip is still counted: the audio pump marked as running keeps the run open.
    EXPECT_EQ(progress.clipsDone, 1);
    EXPECT_EQ(progress.audioTotal, 1);
    EXPECT_EQ(progress.audioDone, 0);
}

TEST(WorkQueues, WithoutFacesOrAnEncoderNothingIsQueued) {
    IndexerBench bench;
    enqueueFaces(bench.indexer, ids({1}));
    enqueueProxy(bench.indexer, ids({1}));
    EXPECT_EQ(queues(bench.indexer), IndexerQueues{});
    // The totals must stay at zero as well, or the run would wait for work that nothing here can
    // do.
    EXPECT_EQ(tarnix::progress(bench.indexer), IndexProgress{});
}

TEST(WorkQueues, SwitchingFacesOffDropsTheFaceAndSpeakerQueues) {
    IndexerBench bench(std::nullopt, facesAndProxies());
    // A face pump at work, so that the queue keeps what it is given.
    bench.indexer.withState([](Indexer::State& state) { state.faceRunning = true; });
    enqueueFaces(bench.indexer, ids({1, 2, 3}));
    bench.indexer.withState([](Indexer::State& state) {
        // Adds two clips as if they had already left the queue, which makes 5 in total. Cancelling
        // takes off the 3 that wait and leaves these 2.
        state.run.facesTotal += 2;
        state.facesCurrent = ClipID(4);
        state.speakerQueue = {ClipID(5)};
    });
    cancelFaces(bench.indexer);
    IndexerQueues expected;
    // The clip being worked on is left alone; cancelling drops what waits.
    expected.facesCurrent = ClipID(4);
    EXPECT_EQ(queues(bench.indexer), expected);
    EXPECT_EQ(tarnix::progress(bench.indexer).facesTotal, 2);
}

Clip clipNumbered(std::int64_t raw) {
    Clip clip;
    clip.id = ClipID(raw);
    return clip;
}

TEST(Progress, TheSnapshotReadsTheRunAndItsBusyLanes) {
    // progressAt takes the time as an argument, so no clock is needed. `start - 5s` as
    // workingSince means that the run has worked for five seconds.
    const LaneTuner::Instant start{};
    struct Case {
        std::string name;
        std::function<void(Indexer::State&)> set;
        double fraction;
        std::optional<double> eta;
    };
    const std::vector<Case> cases{
        {"nothing queued", [](Indexer::State&) {}, 0, std::nullopt},
        {"only clips of unknown length",
         [](Indexer::State& state) {
             // Clips of unknown length add nothing to secondsTotal. With a rate at hand, zero
             // seconds left give an estimate of 0 and not an absent one.
             state.run.clipsTotal = 2;
             state.visualRate = 10;
         },
         0, 0},
        {"more handled than counted",
         [](Indexer::State& state) {
             // 8 seconds done and 5 in flight make 13 of 10, so the fraction is held at 1.
             state.run.secondsTotal = 10;
             state.run.secondsDone = 8;
             state.run.inFlight[ClipID(1)].done = 5;
         },
         1, std::nullopt},
        {"no rate in the first seconds",
         [&](Indexer::State& state) {
             // 30 seconds of footage in 3 would be a rate of 10, but so early in a run its own
             // rate is not used, and there is no stored one to fall back on.
             state.run.secondsTotal = 100;
             state.run.footageDecoded = 30;
             state.run.workingSince = start - 3s;
         },
         0, std::nullopt},
        // 30 seconds in 5 is 6 per second: 100 seconds left take 100 / 6,
        // and 60 audio seconds at twice the rate take 5.
        {"the rate of this run",
         [&](Indexer::State& state) {
             // The two stages run side by side, so the estimate is the longer of 16.7 and 5
             // seconds and not their sum.
             state.run.secondsTotal = 100;
             state.run.footageDecoded = 30;
             state.run.workingSince = start - 5s;
             state.run.audioSecondsTotal = 60;
         },
         0, 100.0 / 6},
        // Earlier runs' rate is a guess about other footage: once this run
        // can tell its own, its own counts, and a long clip still being read
        // counts what it has read (10 of 1800 seconds in 20).
        {"this run's rate over a stored one",
         [&](Indexer::State& state) {
             // The run's own rate is 10 / 20 = 0.5, which puts the 1790 seconds left at 3580. The
             // stored rate of 60 would have promised about 30.
             state.run.secondsTotal = 1800;
             state.run.inFlight[ClipID(1)].done = 10;
             state.run.workingSince = start - 20s;
             state.visualRate = 60;
         },
         10.0 / 1800, 1790 / 0.5},
        {"a stored rate until this run can tell",
         [&](Indexer::State& state) {
             // Two seconds in, the run's own rate would be 1, but it is too early to use it. The
             // stored rate gives 100 / 10 = 10.
             state.run.secondsTotal = 100;
             state.run.footageDecoded = 2;
             state.run.workingSince = start - 2s;
             state.visualRate = 10;
         },
         0, 10},
        {"audio at a stopped rate",
         [](Indexer::State& state) {
             // Pictures need 50 / 10 = 5 seconds. The audio rate is 0, yet 3 seconds of sound
             // count as 30, so the rate is taken as 0.1 and the division stays finite.
             state.run.secondsTotal = 100;
             state.run.secondsDone = 50;
             state.visualRate = 10;
             state.audioRate = 0;
             state.run.audioSecondsTotal = 3;
         },
         0.5, 30},
        {"a stopped visual rate", [](Indexer::State& state) { state.visualRate = 0; }, 0, std::nullopt},
        // Nothing moves until the user frees some space.
        {"a full disk",
         [](Indexer::State& state) {
             state.run.secondsTotal = 100;
             state.visualRate = 10;
             state.hold = StudioHold::diskFull;
         },
         0, std::nullopt},
        // Another process's write lock lets go by itself.
        {"a held write lock",
         [](Indexer::State& state) {
             state.run.secondsTotal = 100;
             state.visualRate = 10;
             // The numbers are those of the full disk above. Only the kind of hold differs, and
             // here the estimate of 100 / 10 = 10 stays.
             state.hold = StudioHold::busy;
         },
         0, 10},
        // Each clip is heard at 2 seconds a second, three at once: 120
        // seconds left take 20, not 60.
        {"clips heard at once",
         [](Indexer::State& state) {
             // The pictures are finished, so the sound alone decides the estimate: 120 / (2 * 3) =
             // 20.
             state.run.secondsTotal = 100;
             state.run.secondsDone = 100;
             state.visualRate = 10;
             state.audioRate = 2;
             state.run.audioSecondsTotal = 120;
             state.audioWorking = {ClipID(1), ClipID(2), ClipID(3)};
         },
         1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Indexer::State state;
        c.set(state);
        const IndexProgress progress = progressAt(state, start);
        EXPECT_DOUBLE_EQ(progress.fraction, c.fraction);
        // Stops the case here on a mismatch, so that the estimate below is read only when there is
        // one.
        ASSERT_EQ(progress.eta.has_value(), c.eta.has_value());
        if (c.eta) {
            EXPECT_NEAR(*progress.eta, *c.eta, 1e-9);
        }
        // The reported rate is the one held in the state, even in the cases where the estimate
        // used the run's own rate.
        EXPECT_EQ(progress.rate, state.visualRate);
    }
}

TEST(Progress, TheCurrentClipIsTheEarliestStartedLane) {
    const LaneTuner::Instant start{};
    Indexer::State state;
    // Clip 1 has the lowest id but started a second after clip 2, so picking the first entry by id
    // would give the wrong clip.
    state.run.inFlight[ClipID(1)] = {clipNumbered(1), start + 2s, 0, 4};
    state.run.inFlight[ClipID(2)] = {clipNumbered(2), start + 1s, 0, 3};
    state.run.inFlight[ClipID(3)] = {clipNumbered(3), start + 3s, 0, 2};
    state.run.secondsDone = 1;
    const IndexProgress progress = progressAt(state, start);
    EXPECT_EQ(progress.current, clipNumbered(2));
    EXPECT_EQ(progress.inFlight, 3);
    // 1 second from finished clips and 4 + 3 + 2 from the lanes in flight make 10.
    EXPECT_EQ(progress.secondsProgressed, 10);
}

// The optional must hold an event, since it is read unchecked. std::get throws if the event is of
// another kind than Progress.
IndexProgress::Stage stageOf(const std::optional<IndexEvent>& event) {
    return std::get<IndexEvent::Progress>(event->value).progress.stage;
}

TEST(Events, EachOpenStreamGetsEveryEventUntilItCloses) {
    IndexerBench bench;
    Indexer& indexer = bench.indexer;
    IndexEventStream kept = events(indexer);
    {
        IndexEventStream closed = events(indexer);
        emit(indexer, IndexEvent{IndexEvent::Failed{ClipID(1), "It broke."}});
        EXPECT_EQ(closed.next(), (IndexEvent{IndexEvent::Failed{ClipID(1), "It broke."}}));
    }
    // Destroying `closed` took it off the list, so later events no longer pile up for a reader
    // that is gone.
    EXPECT_EQ(indexer.withState([](Indexer::State& state) { return state.subscribers.size(); }), 1u);
    emit(indexer, IndexEvent{IndexEvent::ProxyIdle{}});
    // `closed` has read this event already, but `kept` still gets it: reading from one stream
    // takes nothing from another.
    EXPECT_EQ(kept.next(), (IndexEvent{IndexEvent::Failed{ClipID(1), "It broke."}}));
    EXPECT_EQ(kept.next(), IndexEvent{IndexEvent::ProxyIdle{}});

    std::stop_source stop;
    stop.request_stop();
    // Both events have been read, so next would wait for a third. A stopped token makes it return
    // nothing instead.
    EXPECT_EQ(kept.next(stop.get_token()), std::nullopt);
}

TEST(Events, APauseSeenWithWorkPendingSendsOneProgressEvent) {
    IndexerBench bench;
    IndexEventStream stream = events(bench.indexer);
    setIndexingPaused(*bench.store, true);
    // The pause is seen while nothing is queued, so it sends no event. This is why the first event
    // read below is already the one for resuming.
    refreshPaused(bench.indexer);
    bench.queueClip();
    setIndexingPaused(*bench.store, false);
    refreshPaused(bench.indexer);
    // The setting has not changed since the last check, so this one must send nothing.
    refreshPaused(bench.indexer);
    // Marks the end of the sequence: if Idle is the second event read, no further progress event
    // came before it.
    emit(bench.indexer, IndexEvent{IndexEvent::Idle{}});

    const std::optional<IndexEvent> event = stream.next();
    ASSERT_TRUE(std::holds_alternative<IndexEvent::Progress>(event->value));
    EXPECT_FALSE(std::get<IndexEvent::Progress>(event->value).progress.paused);
    EXPECT_EQ(stageOf(event), IndexProgress::Stage::visual);
    EXPECT_EQ(stream.next(), IndexEvent{IndexEvent::Idle{}});
}

// Time that moves only as far as the test lets each sleep go.
struct GatedTime {
    std::mutex mutex;
    std::condition_variable_any changed;
    LaneTuner::Instant now{};
    // The durations asked for, in order. Its length also numbers the sleeps.
    std::vector<std::chrono::steady_clock::duration> slept;
    // How many sleeps may end: the first goes on at 1, the second at 2. A release can therefore
    // come before the sleep it is meant for.
    int released = 0;

    IndexerClock clock() {
        return {[this] {
                    std::lock_guard lock(mutex);
                    return now;
                },
                [this](std::chrono::steady_clock::duration duration, std::stop_token stop) {
                    std::unique_lock lock(mutex);
                    slept.push_back(duration);
                    const int mine = static_cast<int>(slept.size());
                    // Wakes awaitSleeps, which waits on the same condition as the sleepers.
                    changed.notify_all();
                    // The wait returns whether the sleep was released. If a stop ended it first,
                    // the time stays where it was.
                    if (changed.wait(lock, stop, [&] { return released >= mine; })) now += duration;
                },
                [this] {
                    std::lock_guard lock(mutex);
                    // The date begins at 1000, the moment at which the heartbeat test makes its
                    // claim.
                    return Date{1000 + std::chrono::duration<double>(now.time_since_epoch()).count()};
                }};
    }

    // Returns once the given number of sleeps have begun. What the sleeping thread did before the
    // last of them is then finished and can be checked.
    void awaitSleeps(std::size_t count) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return slept.size() >= count; });
    }

    void release() {
        std::lock_guard lock(mutex);
        ++released;
        changed.notify_all();
    }
};

TEST(Heartbeat, KeepsThisProcesssClaimsAliveEveryTwentySeconds) {
    // Declared before the bench so that it is destroyed after it: the heartbeat thread sleeps on
    // this mutex and condition until the indexer is gone.
    GatedTime time;
    IndexerBench bench(std::nullopt, testing::plainAdapters(), time.clock());
    const ClipID clip = bench.addMissingClip();
    ASSERT_TRUE(claimClip(*bench.store, clip, bench.indexer.me, Date{1000}));
    const IndexerID other{"OTHER", bench.indexer.me.pid + 1};

    startHeartbeat(bench.indexer);
    // A second start must not add a second beat, which would show as extra entries in `slept` at
    // the end.
    startHeartbeat(bench.indexer);
    time.awaitSleeps(1);
    time.release();
    // The beat is written before the next sleep begins.
    time.awaitSleeps(2);
    // The beat moved the claim from 1000 to 1020, so at 1075 it is 55 seconds old and still holds.
    // Without the beat it would be 75 seconds old, which is past the age at which the next line
    // takes it over.
    EXPECT_FALSE(claimClip(*bench.store, clip, other, Date{1075}));
    // At 1081 the last beat is 61 seconds old, and another process may take the clip.
    EXPECT_TRUE(claimClip(*bench.store, clip, other, Date{1081}));
    time.release();
    time.awaitSleeps(3);
    // The heartbeat thread adds to `slept` under this mutex, so the test holds it while comparing.
    std::lock_guard lock(time.mutex);
    EXPECT_EQ(time.slept, std::vector<std::chrono::steady_clock::duration>(3, 20s));
}

TEST(Heartbeat, OnlyTheLastPumpToEndStopsItAndSaysIdle) {
    GatedTime time;
    IndexerBench bench(std::nullopt, testing::plainAdapters(), time.clock());
    Indexer& indexer = bench.indexer;
    IndexEventStream stream = events(indexer);
    indexer.withState([](Indexer::State& state) { state.audioRunning = state.faceRunning = true; });
    startHeartbeat(indexer);
    const auto beating = [&] {
        return indexer.withState([](Indexer::State& state) { return state.heartbeat.has_value(); });
    };

    // The member pointer says which pump has ended. Faces are still running, so the heartbeat has
    // to go on for their claims.
    endPump(indexer, &Indexer::State::audioRunning);
    EXPECT_TRUE(beating());
    endPump(indexer, &Indexer::State::faceRunning);
    EXPECT_FALSE(beating());
    // Follows Idle as a marker. Had the first endPump announced Idle too, the second event read
    // would be another Idle and not this one.
    emit(indexer, IndexEvent{IndexEvent::ProxyIdle{}});
    EXPECT_EQ(stream.next(), IndexEvent{IndexEvent::Idle{}});
    EXPECT_EQ(stream.next(), IndexEvent{IndexEvent::ProxyIdle{}});
}

} // namespace
} // namespace tarnix
