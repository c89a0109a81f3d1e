#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/launch_fixture.h"
#include "platform/model_fixtures.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

// The resources folder of a launch: the image/text pair of the test towers
// in its models folder, and the SigLIP vocabulary only when asked.
void installSigLIP(const fs::path& resources, bool withVocabulary) {
    fs::create_directories(resources / "models");
    for (const char* tower : {"ViT-B-16-SigLIP-256-image.tsmodel", "ViT-B-16-SigLIP-256-text.tsmodel"})
        fs::create_directory_symlink(testing::testModels() / tower, resources / "models" / tower);
    if (withVocabulary) fs::copy_file(testing::testModels() / "siglip_vocab.txt", resources / "siglip_vocab.txt");
}

TEST(ModelsAtLaunch, TheSigLIPPairAloneLaunchesWithoutAReranker) {
    testing::Launch launch;
    installSigLIP(launch.home / "resources", true);
    launch.run();
    ASSERT_NE(launch.delegate.studio, nullptr);
    EXPECT_EQ(launch.delegate.studio->adapters.embedder->name(), "ViT-B-16-SigLIP-256");
    EXPECT_EQ(launch.delegate.studio->adapters.reranker, nullptr);
    EXPECT_TRUE(launch.alerts.empty());
}

TEST(ModelsAtLaunch, AMissingPartOfTheModelsEndsTheLaunch) {
    testing::Launch launch;
    installSigLIP(launch.home / "resources", false);
    launch.run();
    EXPECT_EQ(launch.delegate.studio, nullptr);
    ASSERT_EQ(launch.alerts.size(), 1u);
    EXPECT_EQ(launch.alerts[0].message, "Tarnix Can't Open");
    EXPECT_EQ(launch.alerts[0].informative, "Part of the app is missing. Download Tarnix again and replace this copy.");
    EXPECT_EQ(launch.alerts[0].buttons, QStringList{"Quit"});
    EXPECT_EQ(launch.exitCode, 1);
}

} // namespace
} // namespace tarnix
