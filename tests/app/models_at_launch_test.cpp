#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "app/launch_fixture.h"
#include "app/running_app.h"
#include "core/studio/studio.h"
#include "domain/base/log.h"
#include "platform/model_fixtures.h"
#include "store/usage.h"
#include "support/patience.h"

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

TEST(ModelsAtLaunch, TheWindowShowsAndAnswersInputWhileTheModelsWarmUp) {
    testing::Launch launch;
    installSigLIP(launch.home / "resources", true);
    Logger("tests").notice("models warming at launch");
    launch.run();
    ASSERT_NE(launch.delegate.windows().main, nullptr);
    MainWindowController& controller = *launch.delegate.windows().main;
    EXPECT_TRUE(controller.window().isVisible());
    controller.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&controller.window(), testing::patienceMs));
    QTest::keyClick(&controller.window(), Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(controller.areas()->area(), Area::library);

    // Both towers warm on the studio thread's background work, started only
    // once the window was up.
    StudioStore& store = *launch.delegate.studio->store;
    ASSERT_TRUE(testing::eventually([&] { return recentTimings(store, "load_model", 5).size() == 2u; }));
    std::vector<std::string> order;
    bool thisLaunch = false;
    for (const LogLine& line : recentLogLines()) {
        thisLaunch = thisLaunch || line.message == "models warming at launch";
        if (thisLaunch && (line.message.starts_with("launched in ") || line.message.starts_with("load_model ")))
            order.push_back(line.message.substr(0, line.message.find(' ')));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"launched", "load_model", "load_model"}));
}

} // namespace
} // namespace tarnix
