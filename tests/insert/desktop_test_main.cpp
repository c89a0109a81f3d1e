#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "web_view_run.h"

// The stand-in editor, the panel's plug-in and the insert helper on a real
// X server with accessibility on (with_accessibility.sh): drags and menu
// presses need both. The helper inherits the run's home and runtime folder.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") != nullptr ? "xcb" : "offscreen", 1);
    const tarnix::testing::WebViewRun run;
    QApplication application(argc, argv);
    QApplication::setStyle("Fusion");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
