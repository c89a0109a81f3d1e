#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/search/index_loader.h"
#include "core/search/search_index.h"
#include "core/search/search_state.h"
#include "core/search/warm_up.h"
#include "media/embed/embedder.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "support/fake_embedder.h"
#include "support/gate.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

// The tower loads of every model, in the order they began; each load then
// passes `gate`, where the test may keep it as a real model's load takes
// long.
class Loads {
public:
    testing::Gate gate;

    void load(std::string tower) {
        {
            std::lock_guard lock(mutex_);
            begun_.push_back(std::move(tower));
        }
        gate.pass();
    }
    std::vector<std::string> begun() {
        std::lock_guard lock(mutex_);
        return begun_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> begun_;
};

// A model pair whose towers only note their loads; one tower may refuse to
// load.
class TowerEmbedder final : public testing::TwoAxisEmbedder {
public:
    TowerEmbedder(std::string name, Loads& loads, std::optional<EmbedderTower> failing = std::nullopt)
        : TwoAxisEmbedder(std::move(name)), loads_(loads), failing_(failing) {}

    void warmUp(EmbedderTower tower) const override {
        loads_.load(name() + " " + std::string(toText(tower)));
        if (tower == failing_) throw std::runtime_error("tower refused");
    }

private:
    Loads& loads_;
    std::optional<EmbedderTower> failing_;
};

struct WarmUpTest : ::testing::Test {
    void SetUp() override { testing::quietLogs(); }
    // A failed test must not leave the studio's close waiting for a load.
    void TearDown() override { loads.gate.release(); }

    testing::StudioService service;
    Loads loads;
    std::unique_ptr<Studio> studio;

    void warmUp(std::shared_ptr<const Embedder> embedder, std::shared_ptr<const Embedder> reranker = nullptr) {
        StudioAdapters adapters = testing::plainAdapters();
        adapters.embedder = std::move(embedder);
        adapters.reranker = std::move(reranker);
        studio = std::make_unique<Studio>(service.store, adapters, service.queue);
        warmUpModels(*studio);
    }

    // The details of the "load_model" rows, in the order they were written.
    std::vector<std::string> rows() {
        StudioStore::Guard conn = service.store->connection();
        return conn->rows("SELECT detail FROM timing WHERE action = 'load_model' ORDER BY rowid", {},
                          [](const Statement& row) { return row.text(0); });
    }
    // The rows once `count` of them are written.
    std::vector<std::string> rowsOnce(std::size_t count) {
        EXPECT_TRUE(testing::drainUntil(service.queue, [&] { return rows().size() >= count; }));
        return rows();
    }
};

// Text towers first, so that the first search waits least; a failed load is
// timed like the others and the rest still run.
TEST_F(WarmUpTest, TheTowersLoadInTurnEachTimed) {
    struct Case {
        const char* name;
        bool reranker;
        std::optional<EmbedderTower> embedderFails, rerankerFails;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"embedder alone", false, std::nullopt, std::nullopt, {"E text", "E image"}},
        {"with a reranker", true, std::nullopt, std::nullopt, {"E text", "R text", "E image", "R image"}},
        {"failing loads", true, EmbedderTower::text, EmbedderTower::image, {"E text", "R text", "E image", "R image"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loads caseLoads;
        service.store->connection()->exec("DELETE FROM timing");
        warmUp(std::make_shared<TowerEmbedder>("E", caseLoads, c.embedderFails),
               c.reranker ? std::make_shared<TowerEmbedder>("R", caseLoads, c.rerankerFails) : nullptr);
        EXPECT_EQ(rowsOnce(c.expected.size()), c.expected);
        EXPECT_EQ(caseLoads.begun(), c.expected);
        studio.reset();
    }
}

TEST_F(WarmUpTest, TheQueueRunsOtherWorkWhileATowerLoads) {
    loads.gate.hold();
    warmUp(std::make_shared<TowerEmbedder>("E", loads));
    ASSERT_TRUE(loads.gate.awaitArrivals(1));
    bool ran = false;
    service.queue.post([&] { ran = true; });
    service.queue.drain();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(rows().empty());

    loads.gate.release();
    EXPECT_EQ(rowsOnce(2), (std::vector<std::string>{"E text", "E image"}));
}

// The load under way ends, unrecorded, and no other begins.
TEST_F(WarmUpTest, AStudioClosedDuringTheWarmUpStopsIt) {
    loads.gate.hold();
    warmUp(std::make_shared<TowerEmbedder>("E", loads), std::make_shared<TowerEmbedder>("R", loads));
    ASSERT_TRUE(loads.gate.awaitArrivals(1));
    {
        // Lets the load end while the studio closes, or just before.
        std::jthread releasing([&] { loads.gate.release(); });
        studio.reset();
    }
    service.queue.drain();
    EXPECT_EQ(loads.begun(), std::vector<std::string>{"E text"});
    EXPECT_TRUE(rows().empty());
}

// The studio's opening leaves the index of the search scope loaded, so that
// the first search or export does not load it cold.
TEST_F(WarmUpTest, TheIndexOfTheSearchScopeIsLoadedAhead) {
    StudioStore& store = *service.store;
    const ProjectID project = createProject(store, "shoot", {}, true).id;
    const ClipID clip = addClip(store, project, "/footage/a.mov", std::nullopt, MediaKind::video, 10)->id;
    std::vector<float> vector(StudioStore::vectorValues, 0.0f);
    vector[0] = 1;
    replaceShots(store, clip, {{{0, 5}, 2, vector}, {{5, 10}, 7, vector}});
    updateClipProbe(store, clip, 10, 25, 1920, 1080, MediaKind::video, true, std::nullopt, std::nullopt);
    setIndexState(store, clip, IndexState::indexed, std::nullopt);

    studio = std::make_unique<Studio>(service.store, testing::plainAdapters(), service.queue);
    warmUpIndex(*studio);
    EXPECT_TRUE(indexLoader(*studio).loadingAhead());
    EXPECT_TRUE(testing::drainUntil(service.queue, [&] { return indexLoader(*studio).holds({project}); }));
    EXPECT_EQ(studio->search.index->size(), 2u);
    const std::int64_t changes = studio->search.indexChanges;
    ensureIndexLoaded(*studio, project);
    EXPECT_EQ(studio->search.indexChanges, changes);
}

} // namespace
} // namespace tarnix
