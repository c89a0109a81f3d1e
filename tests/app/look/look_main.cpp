#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/english_locale.h"
#include "app/kit/theme.h"
#include "domain/base/cores.h"
#include "support/logs.h"
#include "support/temp_dir.h"

// A real X display, the application's style and palette, user defaults and
// resources of the run's own, and English numbers and dates whatever the
// machine's locale: no picture may change it.
int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
        return 1;
    }
    // The indexer's and the recogniser's workers keep their priority: beside
    // other test programs, a worker that stepped down would wait behind all
    // of them.
    tarnix::setThreadPriorityLowering(false);
    const tarnix::testing::TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    ::setenv("TARNIX_RESOURCES", TARNIX_SOURCE_RESOURCES, 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    tarnix::testing::quietLogs();
    // As the application does: the viewer draws through OpenGL.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setStyle("Fusion");
    QApplication::setPalette(tarnix::Theme::darkPalette());
    const tarnix::testing::English english;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
