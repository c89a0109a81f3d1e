#pragma once

#include <QApplication>
#include <cstdlib>

#include "support/temp_dir.h"

namespace tarnix::bench {

// The program's one application object, made on first use: offscreen
// unless the run names another platform (figures of drawing want Xvfb's),
// and with user defaults of the run's own. It is never destroyed: windows
// and studios that benchmarks keep in statics go at exit after it, which
// Qt does not allow.
inline QApplication& application() {
    static const testing::TempDir config;
    static int argc = 1;
    static char name[] = "tarnix_bench";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    static QApplication* const app = new QApplication(argc, argv);
    return *app;
}

} // namespace tarnix::bench
