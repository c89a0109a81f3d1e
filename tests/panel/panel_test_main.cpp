#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "web_view_run.h"

// The panel's web view needs an application object for the whole run and no
// display.
int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const tarnix::testing::WebViewRun run;
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
