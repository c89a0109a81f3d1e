#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <cstdlib>

#include "support/logs.h"
#include "support/temp_dir.h"

// The panel's web view needs an application object for the whole run, no
// display, and (as root in a container) Chromium's sandbox off. The run gets
// a home of its own, so no studio of the machine's user is found, and a
// runtime folder of its own, so no other run's named pasteboard is met.
int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage", 0);
    const tarnix::testing::TempDir home;
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_VIDEOS_DIR", (home / "Videos").c_str(), 1);
    const tarnix::testing::TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    tarnix::testing::quietLogs();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
