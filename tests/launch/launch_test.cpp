/*
 * Checks which models a launch picks for a given models folder and in what order they warm up.
 * Each test has Launch choose the adapters, looks at the choice and at the log line about it, then
 * hands the same adapters to warmUp. The order is read back from the timing table of the launch's
 * own store, so the expected lists hold the rows' detail texts in the order they were inserted.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/search/warm_up.h"
#include "domain/base/log.h"
#include "media/composite_media_source.h"
#include "platform/model_fixtures.h"
#include "platform/platform_adapters.h"
#include "store/studio_store.h"
#include "support/logs.h"
#include "support/scoped_variable.h"
#include "support/studio_fixture.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

// The launch as the application composes it: the platform chooses the
// adapters, the studio service takes them, and the models warm up through
// the command runner.
struct Launch {
    // Declared first because the store's path is built from it; members are destroyed in reverse,
    // so the folder also outlasts the launch's hold on the store.
    testing::TempDir dir;
    LoopMainQueue queue;
    std::shared_ptr<StudioStore> store = std::make_shared<StudioStore>(dir / "Test.tarnixstudio" / "Studio.sqlite");

    // The reranker, faces and speakers may come back null when the folder lacks their files; the
    // embedder falls back to the built-in descriptor instead.
    StudioAdapters adapters(const std::filesystem::path& models) {
        StudioAdapters chosen;
        chosen.embedder = Platform::imageTextEmbedder(models, std::nullopt);
        chosen.reranker = Platform::peCoreEmbedder(models, std::nullopt);
        chosen.media = std::make_shared<CompositeMediaSource>(Platform::mediaSource());
        chosen.frames = Platform::frameAnalyzer();
        chosen.faces = Platform::faceAnalyzer(models, std::nullopt);
        chosen.speakers = Platform::speakerAnalyzer(models, std::nullopt);
        return chosen;
    }

    // The details of the "load_model" timing rows, in the order written,
    // once `count` of them are.
    std::vector<std::string> warmUp(const StudioAdapters& chosen, std::size_t count) {
        // The studio lives only for this call, while the store is shared with it and stays open
        // for the rows to be read.
        Studio studio(store, chosen, queue);
        warmUpModels(studio);
        // Takes the connection guard anew on each call, so it is released between polls and the
        // loading can write its rows.
        const auto rows = [&] {
            StudioStore::Guard conn = store->connection();
            return conn->rows("SELECT detail FROM timing WHERE action = 'load_model' ORDER BY rowid", {},
                              [](const Statement& row) { return row.text(0); });
        };
        // Waits for at least the count, not exactly it: a surplus row already written makes the
        // caller's comparison of the lists fail. A timeout is reported here, and the rows so far
        // are still returned.
        EXPECT_TRUE(testing::drainUntil(queue, [&] { return rows().size() >= count; }));
        return rows();
    }
};

TEST(Launch, WithoutModelFilesTheStudioOpensOnTheBuiltInDescriptor) {
    Launch launch;
    const std::filesystem::path empty = launch.dir / "models";
    std::filesystem::create_directories(empty);
    const StudioAdapters chosen = launch.adapters(empty);
    EXPECT_EQ(chosen.embedder->name(), "tarnix-picture-descriptor-1");
    EXPECT_EQ(chosen.reranker, nullptr);
    EXPECT_EQ(chosen.speakers, nullptr);
    EXPECT_TRUE(testing::loggedStartingWith("image and text embedder: the built-in tarnix-picture-descriptor-1"));
    // With no reranker only the embedder loads, its text half before its image half, which makes
    // two rows.
    const std::vector<std::string> loads{"tarnix-picture-descriptor-1 text", "tarnix-picture-descriptor-1 image"};
    EXPECT_EQ(launch.warmUp(chosen, loads.size()), loads);
}

TEST(Launch, WithTheTestTowersTheModelsWarmUpInOrder) {
    Launch launch;
    // The text towers read their tokenizer files from the resources folder.
    const testing::ScopedVariable resources("TARNIX_RESOURCES", testing::testModels().string());
    const StudioAdapters chosen = launch.adapters(testing::testModels());
    ASSERT_NE(chosen.reranker, nullptr);
    const std::string image = chosen.embedder->name();
    const std::string reranker = chosen.reranker->name();
    EXPECT_NE(image, "tarnix-picture-descriptor-1");
    EXPECT_TRUE(testing::loggedStartingWith("image and text embedder: " + image));
    // Both text halves come before either image half, and within each pair the embedder precedes
    // the reranker.
    const std::vector<std::string> loads{image + " text", reranker + " text", image + " image", reranker + " image"};
    EXPECT_EQ(launch.warmUp(chosen, loads.size()), loads);
}

} // namespace
} // namespace tarnix
