#pragma once

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <vector>

#include "app/app_delegate.h"
#include "app/qt_main_queue.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace tarnix::testing {

// The environment of a launch in a home of its own, without model files.
struct LaunchHome {
    TempDir home;
    ScopedVariable homeVariable{"HOME", home.path().string()};
    ScopedVariable videos{"XDG_VIDEOS_DIR", std::nullopt};
    ScopedVariable data{"XDG_DATA_HOME", (home / "data").string()};
    ScopedVariable config{"XDG_CONFIG_HOME", (home / "config").string()};
    ScopedVariable resources{"TARNIX_RESOURCES", (home / "resources").string()};

    std::filesystem::path database() const {
        return home / "Videos" / "Tarnix" / "Default.tarnixstudio" / "Studio.sqlite";
    }
};

// The application's launch in this process, its alerts answered by the
// test and its end recorded instead of ending the tests.
struct Launch : LaunchHome {
    QtMainQueue queue;
    std::vector<Alert> alerts;
    std::optional<int> exitCode;
    // Which button each alert is answered with.
    int answer = 0;
    AppDelegate delegate{queue, hooks()};

    AppHooks hooks() {
        AppHooks made;
        made.alert = [this](const Alert& alert) {
            alerts.push_back(alert);
            return answer;
        };
        made.terminate = [this](int code) { exitCode = code; };
        return made;
    }

    // Runs the launch until the main window is made or the application
    // ends.
    void run() {
        delegate.applicationDidFinishLaunching();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!delegate.mainWindowController && !exitCode && std::chrono::steady_clock::now() < deadline)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // What the launch posted for after the window runs too.
        for (int round = 0; round < 10; ++round) QApplication::processEvents();
    }

    // Runs the event loop until the work done on another thread ends.
    template <typename Work>
    auto serving(Work work) {
        auto done = std::async(std::launch::async, std::move(work));
        while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        return done.get();
    }
};

} // namespace tarnix::testing
