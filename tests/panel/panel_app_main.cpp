#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "app/kit/theme.h"
#include "domain/base/cores.h"
#include "support/logs.h"
#include "support/temp_dir.h"

// The application and the stand-in editor with the panel's plug-in in one
// process: offscreen, or on the X server of xvfb-run for the pictures, with
// the application's style. Chromium's sandbox is off (root in a container).
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") != nullptr ? "xcb" : "offscreen", 1);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage", 0);
    // The indexer's and the recogniser's workers keep their priority: beside
    // other test programs, a worker that stepped down would wait behind all
    // of them.
    tarnix::setThreadPriorityLowering(false);
    const tarnix::testing::TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    tarnix::testing::quietLogs();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setStyle("Fusion");
    QApplication::setPalette(tarnix::Theme::darkPalette());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
