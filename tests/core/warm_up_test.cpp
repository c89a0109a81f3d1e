/*
 * Checks the order in which model towers are loaded ahead of use, that each load leaves a timing
 * row, and that a tower that refuses doesn't hold up the rest. The fake embedders append to one
 * shared list, which makes the order across both models visible. The same labels are then expected
 * in the store's "load_model" rows.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/studio/warm_up.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

// A model pair whose towers only note that they were loaded, into a list
// shared with the other pair; one tower may refuse to load.
class TowerEmbedder final : public Embedder {
public:
    // Keeps a reference to the list, so the list must outlive the embedder; the fixture owns it.
    // Without a failing tower the optional is empty and equals no tower, so nothing throws.
    TowerEmbedder(std::string name, std::vector<std::string>& loads,
                  std::optional<EmbedderTower> failing = std::nullopt)
        : name_(std::move(name)), loads_(loads), failing_(failing) {}

    std::int64_t dimension() const override { return 2; }
    std::string name() const override { return name_; }
    std::vector<float> embedPicture(const Picture&) const override { return {0, 1}; }
    std::vector<float> embedText(std::string_view) const override { return {1, 0}; }
    void warmUp(EmbedderTower tower) const override {
        // Noted before the throw, so a refused load still appears in the list.
        loads_.push_back(name_ + " " + std::string(toText(tower)));
        if (tower == failing_) throw std::runtime_error("tower refused");
    }

private:
    std::string name_;
    std::vector<std::string>& loads_;
    std::optional<EmbedderTower> failing_;
};

struct WarmUpTest : ::testing::Test {
    void SetUp() override { testing::quietLogs(); }

    testing::StudioService service;
    std::vector<std::string> loads;

    // The details of the "load_model" rows, in the order they were written.
    std::vector<std::string> loadRows() {
        // Rows may still be waiting in the queue, so it is drained before the table is read.
        service.queue.drain();
        StudioStore::Guard conn = service.store->connection();
        return conn->rows("SELECT detail FROM timing WHERE action = 'load_model' ORDER BY rowid", {},
                          [](const Statement& row) { return row.text(0); });
    }

    // The studio lives just for this call but uses the fixture's store and queue, so its timing
    // rows can still be read afterwards. A null reranker means that there is none.
    void warmUp(std::shared_ptr<const Embedder> embedder, std::shared_ptr<const Embedder> reranker) {
        StudioAdapters adapters = testing::plainAdapters();
        adapters.embedder = std::move(embedder);
        adapters.reranker = std::move(reranker);
        Studio studio(service.store, adapters, service.queue);
        warmUpModels(studio);
    }
};

TEST_F(WarmUpTest, WithoutARerankerTheEmbedderLoadsTextThenImage) {
    warmUp(std::make_shared<TowerEmbedder>("E", loads), nullptr);
    const std::vector<std::string> expected{"E text", "E image"};
    EXPECT_EQ(loads, expected);
    EXPECT_EQ(loadRows(), expected);
}

// Text towers first, so that the first search waits least.
TEST_F(WarmUpTest, WithARerankerBothTextTowersLoadBeforeTheImageTowers) {
    warmUp(std::make_shared<TowerEmbedder>("E", loads), std::make_shared<TowerEmbedder>("R", loads));
    const std::vector<std::string> expected{"E text", "R text", "E image", "R image"};
    EXPECT_EQ(loads, expected);
    EXPECT_EQ(loadRows(), expected);
}

TEST_F(WarmUpTest, AFailedLoadIsTimedAndTheOthersStillRun) {
    EXPECT_NO_THROW(warmUp(std::make_shared<TowerEmbedder>("E", loads, EmbedderTower::text),
                           std::make_shared<TowerEmbedder>("R", loads, EmbedderTower::image)));
    // The refusals hit the very first load and the very last. Both are still listed and timed, and
    // the error of the first doesn't stop the three that follow.
    const std::vector<std::string> expected{"E text", "R text", "E image", "R image"};
    EXPECT_EQ(loads, expected);
    EXPECT_EQ(loadRows(), expected);
}

} // namespace
} // namespace tarnix
