#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/launch_fixture.h"
#include "app/running_app.h"
#include "app/studio_on_thread.h"
#include "store/connection.h"
#include "store/usage.h"
#include "support/logs.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

TEST(Launch, OpensTheDefaultStudioAndShowsTheMainWindow) {
    testing::Launch launch;
    launch.run();
    ASSERT_NE(launch.delegate.studio, nullptr);
    EXPECT_TRUE(fs::exists(launch.database()));
    EXPECT_EQ(AppDelegate::studioDatabase, launch.database());
    ASSERT_NE(launch.delegate.windows().main, nullptr);
    const QMainWindow& window = launch.delegate.windows().main->window();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), QSize(1440, 860));
    // The menu bar came first, with the keymap's chords.
    ASSERT_NE(window.menuBar(), nullptr);
    EXPECT_EQ(window.menuBar()->actions().size(), 11);
    EXPECT_EQ(launch.delegate.mainMenu->item("newProject")->shortcut().toString(QKeySequence::NativeText),
              "Ctrl+Shift+N");
    EXPECT_TRUE(testing::loggedStartingWith("launched in "));
    // The studio thread times the launch and warms the models once the
    // window is up; without model files the built-in descriptor stands in.
    StudioStore& store = *launch.delegate.studio->store;
    EXPECT_TRUE(testing::eventually([&] { return recentTimings(store, "load_model", 5).size() == 2u; }));
    EXPECT_EQ(recentTimings(store, "launch", 5).size(), 1u);
    EXPECT_EQ(launch.delegate.studio->adapters.embedder->name(), "tarnix-picture-descriptor-1");
    EXPECT_TRUE(launch.alerts.empty());
    EXPECT_FALSE(launch.exitCode);
}

// A studio database of a later schema than this build knows.
void makeNewerStudio(const fs::path& database) {
    fs::create_directories(database.parent_path());
    Connection newer(database.string());
    newer.exec("CREATE TABLE kept (value TEXT); INSERT INTO kept VALUES ('as it was'); PRAGMA user_version = 37");
}

TEST(Launch, AStudioFromANewerVersionEndsTheLaunchUntouched) {
    testing::Launch launch;
    makeNewerStudio(launch.database());
    const std::string before = testing::contents(launch.database());
    launch.run();
    EXPECT_EQ(launch.delegate.studio, nullptr);
    ASSERT_EQ(launch.alerts.size(), 1u);
    EXPECT_EQ(launch.alerts[0].message, "Tarnix Can't Open");
    EXPECT_EQ(launch.alerts[0].informative,
              "This studio was made by a newer version of Tarnix. Install the latest version to open it.");
    EXPECT_EQ(launch.alerts[0].buttons, QStringList{"Quit"});
    EXPECT_EQ(launch.exitCode, 1);
    EXPECT_EQ(testing::contents(launch.database()), before);

    // Run with no display, the application logs the alert and ends.
    testing::RunningApp app(launch);
    EXPECT_EQ(app.ended(), 1);
    EXPECT_TRUE(app.logged("Tarnix Can't Open This studio was made by a newer version of Tarnix."));
    EXPECT_EQ(testing::contents(launch.database()), before);
}

TEST(Launch, ClosingEveryWindowLeavesTheApplicationRunning) {
    testing::Launch launch;
    launch.run();
    ASSERT_NE(launch.delegate.windows().main, nullptr);
    QTimer::singleShot(0, [&] { launch.delegate.windows().main->window().close(); });
    QTimer::singleShot(300, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QApplication::exec(), 7);
    EXPECT_FALSE(launch.delegate.windows().main->window().isVisible());
}

TEST(Launch, TheBuiltProgramInAnEmptyEnvironmentFindsItsKeymapAndSaysInAWindowWhenThereIsNone) {
    {
        testing::LaunchHome home;
        testing::RunningApp app(home, {}, std::vector<std::string>{});
        ASSERT_TRUE(app.logged("launched in "));
        EXPECT_EQ(app.log().find("no keymap presets"), std::string::npos) << app.log();
        EXPECT_EQ(app.log().find("keyboard shortcuts"), std::string::npos) << app.log();
        EXPECT_EQ(app.terminate(), 0);
    }
    testing::LaunchHome home;
    testing::RunningApp app(home, {}, std::vector<std::string>{"TARNIX_RESOURCES=" + (home.home / "nowhere").string()});
    EXPECT_TRUE(app.logged("alert with nobody to answer it: Tarnix can't find its keyboard shortcuts. No keymap "
                           "presets were found in \u201c" +
                           (home.home / "nowhere" / "Keymaps").string() + "\u201d"));
    EXPECT_TRUE(app.logged("launched in ")) << "the studio opens all the same";
    EXPECT_EQ(app.terminate(), 0);
}

TEST(Launch, ALaterLaunchHandsItsFilesToTheRunningCopyAndEnds) {
    testing::Launch first;
    first.run();
    ASSERT_NE(first.delegate.windows().main, nullptr);
    const fs::path clip = first.home / "A001.mov";
    std::ofstream(clip) << "footage";
    const fs::path openStudio = first.database().parent_path();
    const fs::path otherStudio = first.home / "Other.tarnixstudio";
    fs::create_directories(otherStudio);
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::vector<fs::path>> imported;
        int relaunches;
    };
    const Case cases[] = {
        {{clip.string()}, {{clip}}, 0},
        {{}, {}, 0},
        {{openStudio.string()}, {}, 0},
        {{otherStudio.string()}, {}, 1},
    };
    for (const Case& each : cases) {
        first.imported.clear();
        first.relaunches = 0;
        first.delegate.windows().main->window().showMinimized();
        testing::RunningApp second(first, each.arguments);
        EXPECT_EQ(first.serving([&] { return second.ended(); }), 0) << each.arguments.size();
        EXPECT_TRUE(testing::processEventsUntil([&] { return first.imported == each.imported; }));
        EXPECT_EQ(first.relaunches, each.relaunches);
        EXPECT_FALSE(first.delegate.windows().main->window().isMinimized()) << "brought to the front";
    }
    EXPECT_FALSE(first.exitCode);
}

} // namespace
} // namespace tarnix
