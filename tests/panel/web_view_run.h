#pragma once

#include <sys/stat.h>

#include <QCoreApplication>
#include <cstdlib>

#include "support/logs.h"
#include "support/temp_dir.h"

namespace tarnix::testing {

// What a test program of the panel's web view sets up before its
// application object, kept for the whole run. Chromium's sandbox is off (as
// root in a container). The run gets a home of its own, so no studio of the
// machine's user is found, and a runtime folder of its own, so no other
// run's named pasteboard is met; programs it starts inherit both.
class WebViewRun {
public:
    WebViewRun() {
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage", 0);
        ::setenv("HOME", home_.path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
        ::setenv("XDG_VIDEOS_DIR", (home_ / "Videos").c_str(), 1);
        ::chmod(runtime_.path().c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
        quietLogs();
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    }

private:
    const TempDir home_;
    const TempDir runtime_;
};

} // namespace tarnix::testing
