/*
 * Tests that a model package answers shape questions from its metadata.json where it can, and
 * loads the model itself no earlier than something needs it. The first test writes small packages
 * into a temporary folder and reads them through the static lookup; the others build CompiledModel
 * objects over a test model or over paths that hold no model. Because loading is put off,
 * constructing an object over such a path succeeds, and the failure comes from the first call that
 * needs the model.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "domain/base/log.h"
#include "model_fixtures.h"
#include "platform/compiled_model.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

using Shape = std::optional<std::vector<std::int64_t>>;

TEST(CompiledModel, ReadsShapesFromTheMetadata) {
    const testing::TempDir dir;
    const std::filesystem::path folder = dir / "M.tsmodel";
    std::filesystem::create_directory(folder);
    std::ofstream(folder / "metadata.json")
        << R"([{"inputSchema":[{"name":"image","shape":"[1, 3, 256, 256]"},{"shape":"[9]"},
        {"name":"tokens","shape":"[1,512]"},{"name":"odd","shape":"[1, x, 3]"},{"name":"signed","shape":"[+2, -1]"},
        {"name":"empty","shape":"[]"},{"name":"words","shape":"[a, b]"},{"name":"number","shape":7}]}])";
    struct Case {
        const char* name;
        Shape shape;
    };
    // A shape is text read number by number: "[1, x, 3]" gives {1, 3}, as x is passed over. Text
    // holding no number, or a shape that is not text, gives none. Names match by case, and the
    // entry without a name must not end the search, since tokens follows it.
    const Case cases[] = {
        {"image", std::vector<std::int64_t>{1, 3, 256, 256}},
        {"tokens", std::vector<std::int64_t>{1, 512}},
        {"odd", std::vector<std::int64_t>{1, 3}},
        {"signed", std::vector<std::int64_t>{2, -1}},
        {"empty", std::nullopt},
        {"words", std::nullopt},
        {"number", std::nullopt},
        {"Image", std::nullopt},
        {"missing", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompiledModel::metadataShape(folder, "inputSchema", c.name), c.shape) << c.name;
    EXPECT_EQ(CompiledModel::metadataShape(folder, "outputSchema", "image"), std::nullopt);

    // The same metadata gives no shape once its folder no longer ends in .tsmodel.
    const std::filesystem::path other = dir / "M.model";
    std::filesystem::copy(folder, other);
    EXPECT_EQ(CompiledModel::metadataShape(other, "inputSchema", "image"), std::nullopt);
    // This replaces the earlier contents. The top level must be a list, so a bare object gives
    // none even where an entry would match.
    std::ofstream(folder / "metadata.json") << R"({"inputSchema":[{"name":"image","shape":"[1]"}]})";
    EXPECT_EQ(CompiledModel::metadataShape(folder, "inputSchema", "image"), std::nullopt);
}

TEST(CompiledModel, LoadsOnceOnFirstUse) {
    const CompiledModel model(testing::testModels() / "ViT-B-16-SigLIP-256-image.tsmodel", nullptr);
    EXPECT_EQ(model.name(), "ViT-B-16-SigLIP-256-image");
    EXPECT_EQ(model.outputShape("embedding"), (std::vector<std::int64_t>{1, 512}));
    EXPECT_FALSE(model.isLoaded()) << "a declared shape needs no model";

    // The metadata does not name this output, so the question falls through to the model, which is
    // loaded for it and has no answer either.
    EXPECT_EQ(model.outputShape("undeclared"), std::nullopt);
    EXPECT_TRUE(model.isLoaded());
    EXPECT_TRUE(model.hasInput("image"));
    EXPECT_FALSE(model.hasInput("tokens"));
    const auto before = recentLogLines().size();
    model.load();
    EXPECT_EQ(recentLogLines().size(), before) << "a second load logs nothing";

    // The output follows the batch of 2 given here, not the declared {1, 512}: 2 × 512 = 1024
    // values.
    const ModelOutputs outputs = model.predict({{"image", {2, 3, 32, 32}, std::vector<float>(10, 0.5f)}});
    ASSERT_EQ(outputs.count("embedding"), 1u);
    EXPECT_EQ(outputs.at("embedding").shape, (std::vector<std::int64_t>{2, 512}));
    EXPECT_EQ(outputs.at("embedding").values.size(), 1024u);
    EXPECT_THROW(model.predict({{"tokens", {1, 4}, std::vector<std::int32_t>{1, 2, 3, 4}}}), std::exception);
}

bool libtorchIsLoaded() {
    std::ifstream maps("/proc/self/maps");
    return std::string(std::istreambuf_iterator<char>(maps), {}).find("libtorch_cpu") != std::string::npos;
}

// A process that runs no model never loads libtorch and the libraries it
// brings; the first model to load does, even one that then fails.
TEST(CompiledModel, LoadsTheModelRuntimeWithTheFirstModel) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a process of its own, which has loaded nothing yet
    const testing::TempDir dir;
    // The child's exit code tells which half failed: 1 if libtorch was there before the load, 2 if
    // the load did not bring it in.
    EXPECT_EXIT(
        {
            const CompiledModel model(dir / "Missing.tsmodel", nullptr);
            if (libtorchIsLoaded()) std::_Exit(1);
            EXPECT_THROW(model.load(), std::exception);
            std::_Exit(libtorchIsLoaded() ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CompiledModel, MissingModelThrowsOnLoad) {
    const testing::TempDir dir;
    std::filesystem::create_directory(dir / "Gone.tsmodel");
    const CompiledModel model(dir / "Gone.tsmodel", nullptr);
    // The folder exists but is empty, so the shape has to come from a load, which throws and must
    // leave the model unloaded.
    EXPECT_THROW(model.outputShape("embedding"), std::exception);
    EXPECT_FALSE(model.isLoaded());
}

} // namespace
} // namespace tarnix
