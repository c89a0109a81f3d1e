#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "domain/base/cores.h"
#include "support/logs.h"
#include "support/temp_dir.h"

// The windows need an application object for the whole run, and no display.
int main(int argc, char** argv) {
    // The indexer's and the recogniser's workers keep their priority: beside
    // other test programs, a worker that stepped down would wait behind all
    // of them.
    tarnix::setThreadPriorityLowering(false);
    // Qt reads the user defaults' folder once per process: the run gets one
    // of its own.
    const tarnix::testing::TempDir config;
    // The windows open on a screen of a desktop's size, as on the X server
    // of the look tests, where the platform's own screen would be smaller
    // than a main window.
    const std::filesystem::path screens = config.path() / "screens.json";
    std::ofstream(screens) << R"({"screens": [{"name": "Desktop", "x": 0, "y": 0, "width": 1600, "height": 1000}]})";
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.string()).c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    // The studio's lock and the hand-over's socket lie in the runtime
    // folder, which is the computer's: the run gets one of its own too, or
    // test programs run beside each other would hold each other's studio.
    const tarnix::testing::TempDir runtime;
    std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    tarnix::testing::quietLogs();
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
