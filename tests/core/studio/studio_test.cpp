#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "core/search/index_loader.h"
#include "core/studio/inference_settings.h"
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
    ScopedVariable linger("TARNIX_INFERENCE_LINGER_MS", "40");
    EXPECT_EQ(inferenceSettings(8).linger.count(), 40);
}

TEST(Studio, TheServiceReadsItsSettingsAtConstruction) {
    ScopedVariable threads("TARNIX_INFERENCE_THREADS", "+3");
    StudioService service;
    EXPECT_EQ(service.studio.inference.threads, 3);
    EXPECT_EQ(service.studio.proxy.root, service.dir / "Test.tarnixstudio");
    // Without an encoder the offline copies keep the default extension.
    EXPECT_EQ(service.studio.proxy.sequenceExtension, "heics");
    EXPECT_EQ(&indexLoader(service.studio), &indexLoader(service.studio));
}

} // namespace
} // namespace tarnix
