#pragma once

#include <QApplication>
#include <QSettings>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "app/kit/user_defaults.h"
#include "app/launch/app_delegate.h"
#include "app/library/studio_files.h"
#include "app/link/qt_main_queue.h"
#include "app/studio_on_thread.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace tarnix::testing {

// The user defaults kept in the folder while this lives, emptied after.
struct UserDefaultsIn {
    explicit UserDefaultsIn(const std::filesystem::path& folder) {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(folder.string()));
        userDefaults()->clear();
    }
    ~UserDefaultsIn() { userDefaults()->clear(); }
};

// A folder only its owner may enter, made when missing.
inline std::filesystem::path privateFolder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    return folder;
}

// The environment of a launch in a home of its own, without model files.
struct LaunchHome {
    TempDir home;
    ScopedVariable homeVariable{"HOME", home.path().string()};
    ScopedVariable videos{"XDG_VIDEOS_DIR", std::nullopt};
    ScopedVariable data{"XDG_DATA_HOME", (home / "data").string()};
    ScopedVariable config{"XDG_CONFIG_HOME", (home / "config").string()};
    ScopedVariable resources{"TARNIX_RESOURCES", (home / "resources").string()};
    // The one running copy is one per runtime folder: each home has its own.
    ScopedVariable runtime{"XDG_RUNTIME_DIR", privateFolder(home / "runtime").string()};
    // Qt keeps the first user settings folder it finds for the process:
    // each home gets its own defaults, and leaves none behind.
    UserDefaultsIn defaults{home / "config"};

    std::filesystem::path database() const {
        return home / "Videos" / "Tarnix" / "Default.tarnixstudio" / "Studio.sqlite";
    }
};

// Counts relaunches instead of starting the program again, while it lives.
struct RelaunchRecorder {
    explicit RelaunchRecorder(int& count) {
        StudioFiles::relaunchHook() = [&count] { ++count; };
    }
    ~RelaunchRecorder() { StudioFiles::relaunchHook() = nullptr; }
};

// The application's launch in this process, its alerts answered by the
// test and its end recorded instead of ending the tests.
struct Launch : LaunchHome {
    QtMainQueue queue;
    std::vector<Alert> alerts;
    std::optional<int> exitCode;
    // Which button each alert is answered with, unless `answering` is set
    // and answers it.
    int answer = 0;
    std::function<int(const Alert&)> answering;
    // The relaunches asked for, in place of starting the program again.
    int relaunches = 0;
    // What reached the main window's import, one list a hand-over.
    std::vector<std::vector<std::filesystem::path>> imported;
    // Set before the delegate is made: where notifications go.
    std::optional<QDBusConnection> notificationBus;
    RelaunchRecorder recorder{relaunches};
    AppDelegate delegate{queue, hooks()};

    // Serving on a port the system chooses, never on the one a running
    // Tarnix or another test holds; a test may set another before run().
    Launch() { prepare(delegate); }
    // With notifications going to that bus.
    explicit Launch(QDBusConnection bus) : notificationBus(std::move(bus)) { prepare(delegate); }

    // A quit waits for the studio to close, so that a test finds it closed
    // however loaded the machine is.
    static void prepare(AppDelegate& made) {
        made.hosting().listeningPort = 0;
        made.closePatience = std::chrono::minutes(1);
    }

    AppHooks hooks() {
        AppHooks made;
        made.alert = [this](const Alert& alert) {
            alerts.push_back(alert);
            return answering ? answering(alert) : answer;
        };
        made.terminate = [this](int code) { exitCode = code; };
        made.addMediaURLs = [this](const std::vector<std::filesystem::path>& urls) { imported.push_back(urls); };
        made.notificationBus = notificationBus;
        return made;
    }

    // Runs the launch until the main window is made or the application
    // ends.
    void run() {
        delegate.applicationDidFinishLaunching();
        processEventsUntil([&] { return delegate.windows().main || exitCode || relaunches > 0; },
                           std::chrono::seconds(60));
        // What the launch posted for after the window runs too.
        for (int round = 0; round < 10; ++round) QApplication::processEvents();
    }

    // The instance a relaunch starts: this one quits, and another launches
    // in the same home, its alerts and its end recorded here. Runs until
    // its main window is made or it ends.
    std::unique_ptr<AppDelegate> relaunched() {
        delegate.applicationWillTerminate();
        const int before = relaunches;
        auto next = std::make_unique<AppDelegate>(queue, hooks());
        prepare(*next);
        next->applicationDidFinishLaunching();
        processEventsUntil([&] { return next->windows().main || exitCode || relaunches > before; },
                           std::chrono::seconds(60));
        for (int round = 0; round < 10; ++round) QApplication::processEvents();
        return next;
    }

    // The port the launch's server listens on, asked on the studio thread;
    // 0 when it serves nothing.
    std::uint16_t port() {
        return delegate.studioThread.run([this]() -> std::uint16_t {
            const std::unique_ptr<TarnixServer>& server = delegate.hosting().server;
            const std::optional<ServerAddress> address = server ? server->address() : std::nullopt;
            return address ? address->port : 0;
        });
    }

    // Runs the event loop until the work done on another thread ends.
    template <typename Work>
    auto serving(Work work) {
        auto done = std::async(std::launch::async, std::move(work));
        while (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) processEventsOnce();
        return done.get();
    }
};

} // namespace tarnix::testing
