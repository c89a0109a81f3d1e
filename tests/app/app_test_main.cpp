#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "support/logs.h"
#include "support/temp_dir.h"

// The windows need an application object for the whole run, and no display.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt reads the user defaults' folder once per process: the run gets one
    // of its own.
    const tarnix::testing::TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    tarnix::testing::quietLogs();
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
