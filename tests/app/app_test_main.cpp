#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "domain/base/cores.h"
#include "support/logs.h"
#include "support/temp_dir.h"

// The windows need an application object for the whole run, and no display.
int main(int argc, char** argv) {
    // The indexer's and the recogniser's workers keep their priority: beside
    // other test programs, a worker that stepped down would wait behind all
    // of them.
    tarnix::setThreadPriorityLowering(false);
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
