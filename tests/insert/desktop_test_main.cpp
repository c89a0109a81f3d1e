#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <cstdlib>

#include "support/logs.h"
#include "support/temp_dir.h"

// The stand-in editor, the panel's plug-in and the insert helper on a real
// X server with accessibility on (with_accessibility.sh): drags and menu
// presses need both. The run gets a home and a runtime folder of its own,
// so no studio and no named pasteboard of another run is met; the helper
// inherits both.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") != nullptr ? "xcb" : "offscreen", 1);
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
    QApplication::setStyle("Fusion");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
