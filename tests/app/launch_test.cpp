#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/launch_fixture.h"
#include "store/connection.h"
#include "store/usage.h"
#include "support/logs.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Launch, OpensTheDefaultStudioAndShowsTheMainWindow) {
    testing::Launch launch;
    launch.run();
    ASSERT_NE(launch.delegate.studio, nullptr);
    EXPECT_TRUE(fs::exists(launch.database()));
    EXPECT_EQ(AppDelegate::studioDatabase, launch.database());
    ASSERT_NE(launch.delegate.mainWindowController, nullptr);
    const QMainWindow& window = launch.delegate.mainWindowController->window();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), QSize(1440, 860));
    EXPECT_TRUE(testing::loggedStartingWith("launched in "));
    EXPECT_EQ(recentTimings(*launch.delegate.studio->store, "launch", 5).size(), 1u);
    // Without model files the built-in descriptor stands in and warms up.
    EXPECT_EQ(launch.delegate.studio->adapters.embedder->name(), "tarnix-picture-descriptor-1");
    EXPECT_EQ(recentTimings(*launch.delegate.studio->store, "load_model", 5).size(), 2u);
    EXPECT_TRUE(launch.alerts.empty());
    EXPECT_FALSE(launch.exitCode);
}

TEST(Launch, AStudioFromANewerVersionEndsTheLaunchUntouched) {
    testing::Launch launch;
    fs::create_directories(launch.database().parent_path());
    {
        Connection newer(launch.database().string());
        newer.exec("CREATE TABLE kept (value TEXT); INSERT INTO kept VALUES ('as it was'); PRAGMA user_version = 37");
    }
    const std::string before = contents(launch.database());
    launch.run();
    EXPECT_EQ(launch.delegate.studio, nullptr);
    ASSERT_EQ(launch.alerts.size(), 1u);
    EXPECT_EQ(launch.alerts[0].message, "Tarnix Can't Open");
    EXPECT_EQ(launch.alerts[0].informative,
              "This studio was made by a newer version of Tarnix. Install the latest version to open it.");
    EXPECT_EQ(launch.alerts[0].buttons, QStringList{"Quit"});
    EXPECT_EQ(launch.exitCode, 1);
    EXPECT_EQ(contents(launch.database()), before);
}

TEST(Launch, ClosingEveryWindowLeavesTheApplicationRunning) {
    testing::Launch launch;
    launch.run();
    ASSERT_NE(launch.delegate.mainWindowController, nullptr);
    QTimer::singleShot(0, [&] { launch.delegate.mainWindowController->window().close(); });
    QTimer::singleShot(300, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QApplication::exec(), 7);
    EXPECT_FALSE(launch.delegate.mainWindowController->window().isVisible());
}

} // namespace
} // namespace tarnix
