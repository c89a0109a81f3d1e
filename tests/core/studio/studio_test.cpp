/*
 * Checks how inference settings follow from the batch size and two environment variables, that a
 * studio reads them when it is built, and that destroying a studio doesn't wait out a database
 * lock. The settings tests set a variable for one scope and call inferenceSettings afresh, so each
 * call sees the value of that moment. The closing test needs its order: rows first, then the lock,
 * then the studio.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "core/indexing/work_queues.h"
#include "core/search/index_loader.h"
#include "core/studio/inference_settings.h"
#include "store/clips.h"
#include "store/connection.h"
#include "store/projects.h"
#include "store/studio_store.h"
#include "support/footage_fixture.h"
#include "support/logs.h"
#include "support/scoped_variable.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

using testing::ScopedVariable;
using testing::StudioService;

TEST(InferenceSettings, ThreadsTakeOnlyAWholeDecimalInteger) {
    struct Case {
        std::optional<std::string> value;
        std::int64_t threads;
    };
    // A refused text gives 2, the default for batch size 1, so no accepted row uses 2 itself. Zero
    // and negative numbers are accepted and come back unchanged; the long run of nines doesn't fit
    // in 64 bits and is refused, not clamped.
    const Case cases[] = {
        {"+3", 3},         {"3", 3},     {"0", 0}, {"-2", -2}, {"3 ", 2},  {" 3", 2},
        {"abc", 2},        {"three", 2}, {"", 2},  {"+", 2},   {"3.0", 2}, {"99999999999999999999", 2},
        {std::nullopt, 2},
    };
    for (const Case& c : cases) {
        ScopedVariable threads("TARNIX_INFERENCE_THREADS", c.value);
        EXPECT_EQ(inferenceSettings(1).threads, c.threads) << (c.value ? "\"" + *c.value + "\"" : "unset");
        EXPECT_EQ(inferenceSettings(1).rerankThreads, 1);
    }
}

TEST(InferenceSettings, ModelThreadsCountWhatTheQueuesRun) {
    struct Case {
        std::int64_t threads, rerank;
        int model;
    };
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    // Each count is raised to at least 1 before adding: -5 and 1 give 1 + 1 = 2. The huge pair
    // must end one below the largest 32-bit int instead of overflowing.
    for (const Case& c : {Case{2, 1, 3}, Case{0, 1, 2}, Case{-5, 1, 2}, Case{3, 0, 4}, Case{huge, huge, 2147483646}}) {
        InferenceSettings settings;
        settings.threads = c.threads;
        settings.rerankThreads = c.rerank;
        EXPECT_EQ(settings.modelThreads(), c.model) << c.threads << " + " << c.rerank;
    }
}

TEST(InferenceSettings, DefaultsFollowTheBatchSize) {
    struct Case {
        std::int64_t batch;
        std::int64_t threads;
        std::int64_t lingerMs;
    };
    for (const Case& c : {Case{1, 2, 3}, Case{0, 2, 3}, Case{4, 1, 3}, Case{5, 1, 15}, Case{8, 1, 15}}) {
        const InferenceSettings settings = inferenceSettings(c.batch);
        EXPECT_EQ(settings.threads, c.threads) << c.batch;
        EXPECT_EQ(settings.linger.count(), c.lingerMs) << c.batch;
    }
    // Takes precedence over the 15 ms that batch size 8 got above.
    ScopedVariable linger("TARNIX_INFERENCE_LINGER_MS", "40");
    EXPECT_EQ(inferenceSettings(8).linger.count(), 40);
}

TEST(Studio, TheServiceReadsItsSettingsAtConstruction) {
    // Must be set before the service is declared, since its studio reads the variable while being
    // built.
    ScopedVariable threads("TARNIX_INFERENCE_THREADS", "+3");
    StudioService service;
    EXPECT_EQ(service.studio.inference.threads, 3);
    EXPECT_EQ(service.studio.proxy.root, service.dir / "Test.tarnixstudio");
    // Without an encoder the offline copies keep the default extension.
    EXPECT_EQ(service.studio.proxy.sequenceExtension, "heics");
    EXPECT_EQ(&indexLoader(service.studio), &indexLoader(service.studio));
}

TEST(Studio, ClosingTakesMomentsWhileAnotherProcessHoldsTheWriteLock) {
    testing::quietLogs();
    testing::TempDir dir;
    LoopMainQueue queue;
    const std::filesystem::path database = dir / "Test.tarnixstudio" / "Studio.sqlite";
    auto store = std::make_shared<StudioStore>(database);
    const Project project = createProject(*store, "Shoot", {}, true);
    std::vector<ClipID> clips;
    for (const char* name : {"a.mov", "b.mov", "c.mov", "d.mov"}) {
        const std::filesystem::path file = testing::writeFile(dir / name);
        clips.push_back(addClip(*store, project.id, file.string(), std::nullopt, MediaKind::video, std::nullopt)->id);
    }
    // A lane would wait on the lock far longer than closing may take on a
    // loaded machine.
    store->connection()->setBusyTimeout(std::chrono::minutes(3));
    Connection other(database.string());
    // IMMEDIATE takes the write lock now rather than at the first write. The project and clips are
    // added before this, or adding them would wait too.
    other.exec("BEGIN IMMEDIATE");
    auto studio = std::make_unique<Studio>(store, testing::plainAdapters(), queue);
    enqueue(studio->indexer, clips);
    // Its lanes wait on the lock, holding the store.
    const auto givenUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Zero means that nobody waits yet. Closing before a lane is blocked would prove nothing.
    while (store->waitingForLock() == std::chrono::steady_clock::duration::zero() &&
           std::chrono::steady_clock::now() < givenUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(store->waitingForLock(), std::chrono::steady_clock::duration::zero());

    const auto start = std::chrono::steady_clock::now();
    // The lock is still held here. Waiting out the three-minute busy timeout would break the
    // one-minute limit below.
    studio.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(1));
    other.exec("ROLLBACK");
}

} // namespace
} // namespace tarnix
