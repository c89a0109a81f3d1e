#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/desktop_schemas.h"
#include "app/kit/theme.h"
#include "app/launch_fixture.h"
#include "app/running_app.h"
#include "app/running_copy.h"
#include "app/studio_on_thread.h"
#include "core/studio/backups.h"
#include "core/studio/studio.h"
#include "serve/serve_fixture.h"
#include "store/clips.h"
#include "store/connection.h"
#include "store/files.h"
#include "store/projects.h"
#include "store/sqlite_error.h"
#include "store/usage.h"
#include "support/held_copy.h"
#include "support/logs.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

TEST(Launch, OpensTheDefaultStudioAndShowsTheMainWindow) {
    testing::Launch launch;
    const Date started = Date::now();
    launch.run();
    ASSERT_NE(launch.delegate.studio, nullptr);
    EXPECT_TRUE(fs::exists(launch.database()));
    EXPECT_EQ(AppDelegate::studioDatabase, launch.database());
    ASSERT_NE(launch.delegate.windows().main, nullptr);
    const QMainWindow& window = launch.delegate.windows().main->window();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), QSize(1440, 860));
    // The menu bar came first, with the keymap's chords.
    ASSERT_NE(window.menuBar(), nullptr);
    EXPECT_EQ(window.menuBar()->actions().size(), 11);
    EXPECT_EQ(launch.delegate.mainMenu->item("newProject")->shortcut().toString(QKeySequence::NativeText),
              "Ctrl+Shift+N");
    EXPECT_TRUE(testing::loggedStartingWith("launched in "));
    // The studio thread times the launch and warms the models once the
    // window is up; without model files the built-in descriptor stands in.
    StudioStore& store = *launch.delegate.studio->store;
    EXPECT_TRUE(testing::eventually([&] { return recentTimings(store, "load_model", 5).size() == 2u; }));
    EXPECT_EQ(recentTimings(store, "launch", 5).size(), 1u);
    EXPECT_EQ(launch.delegate.studio->adapters.embedder->name(), "tarnix-picture-descriptor-1");
    EXPECT_TRUE(launch.alerts.empty());
    EXPECT_FALSE(launch.exitCode);
    // The day's backup is made at launch, not once the folder loop has
    // waited its first minute.
    std::vector<Backup> written;
    EXPECT_TRUE(testing::eventually([&] {
        written = launch.delegate.studioThread.run([&] { return backups(*launch.delegate.studio); });
        return !written.empty();
    }));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].file.filename(), "Studio " + backupStamp(written[0].modified) + ".sqlite");
    EXPECT_GE(written[0].modified.secondsSince1970, started.secondsSince1970 - 1);
}

TEST(Launch, TheDaysBackupHoldsUpNeitherTheServerNorTheWindowsNorTheQuit) {
    testing::HeldCopy held;
    testing::Launch launch;
    launch.run();
    ASSERT_NE(launch.delegate.studio, nullptr);
    ASSERT_TRUE(held.underWay());

    // Asked while the copy is under way.
    const std::uint16_t port = launch.port();
    const testing::Answer health =
        launch.serving([&] { return testing::roundTrip(port, testing::requestText("GET", "/health")); });
    EXPECT_EQ(health.status, 200);
    const std::string token =
        nlohmann::json::parse(testing::contents(launch.database().parent_path() / "serve.json"))["token"];
    const nlohmann::json call{{"jsonrpc", "2.0"},
                              {"id", 1},
                              {"method", "tools/call"},
                              {"params", {{"name", "studio_summary"}, {"arguments", nlohmann::json::object()}}}};
    const testing::Answer summary = launch.serving([&] {
        return testing::roundTrip(
            port, testing::requestText("POST", "/mcp", call.dump(), {{"authorization", "Bearer " + token}}));
    });
    ASSERT_EQ(summary.status, 200);
    EXPECT_EQ(summary.json()["result"]["structuredContent"]["backups"], nlohmann::json::array()) << summary.body;
    std::optional<std::size_t> projects;
    launch.delegate.link->call(
        launch.delegate.windows().main->window(), [](Studio& studio) { return tarnix::projects(*studio.store).size(); },
        [&projects](std::size_t count) { projects = count; });
    EXPECT_TRUE(testing::processEventsUntil([&] { return projects.has_value(); }));

    // The quit gives the copy up and leaves no partial file; the next launch
    // makes the backup.
    launch.delegate.applicationWillTerminate();
    EXPECT_TRUE(held.wasStopped());
    const fs::path folder = launch.database().parent_path() / "Backups";
    std::error_code none;
    EXPECT_TRUE(!fs::exists(folder) || fs::is_empty(folder, none)) << "neither a backup nor a partial copy";
    held.release();
    const std::unique_ptr<AppDelegate> next = launch.relaunched();
    ASSERT_NE(next->studio, nullptr);
    EXPECT_TRUE(testing::eventually(
        [&] { return next->studioThread.run([&] { return backups(*next->studio).size(); }) == 1u; }));
}

// Holds the studio thread from the moment the main window shows, before the
// launch queues what runs after the window, until the gate opens.
class StudioThreadHeldAtTheWindow : public QObject {
public:
    StudioThreadHeldAtTheWindow(AppDelegate& delegate, std::shared_future<void> gate)
        : delegate_(delegate), gate_(std::move(gate)) {
        qApp->installEventFilter(this);
    }
    ~StudioThreadHeldAtTheWindow() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* object, QEvent* event) override {
        if (!held_ && event->type() == QEvent::Show && qobject_cast<QMainWindow*>(object) != nullptr) {
            held_ = true;
            delegate_.studioThread.queue().post([gate = gate_] { gate.wait(); });
        }
        return false;
    }

private:
    AppDelegate& delegate_;
    std::shared_future<void> gate_;
    bool held_ = false;
};

TEST(Launch, AQuitSkipsWhatTheLaunchHasNotBegunAfterTheWindow) {
    testing::Launch launch;
    std::promise<void> gate;
    const StudioThreadHeldAtTheWindow held(launch.delegate, gate.get_future().share());
    launch.run();
    ASSERT_NE(launch.delegate.windows().main, nullptr);
    // The studio thread goes on once the quit has begun, which gives up the
    // running copy's socket first.
    const fs::path socket = RunningCopy::address().toStdString();
    ASSERT_TRUE(fs::exists(socket));
    std::jthread opener([&] {
        testing::eventually([&] { return !fs::exists(socket); });
        gate.set_value();
    });
    launch.delegate.applicationWillTerminate();
    opener.join();

    // Neither timed, nor warmed, nor backed up.
    Connection studio(launch.database().string());
    EXPECT_EQ(studio.rows("SELECT count(*) FROM timing", {}, [](const Statement& row) { return row.int64(0); }),
              std::vector<std::int64_t>{0});
    EXPECT_FALSE(fs::exists(launch.database().parent_path() / "Backups"));
}

// A studio database of a later schema than this build knows.
void makeNewerStudio(const fs::path& database) {
    fs::create_directories(database.parent_path());
    Connection newer(database.string());
    newer.exec("CREATE TABLE kept (value TEXT); INSERT INTO kept VALUES ('as it was'); PRAGMA user_version = 37");
}

TEST(Launch, AStudioFromANewerVersionEndsTheLaunchUntouched) {
    testing::Launch launch;
    makeNewerStudio(launch.database());
    const std::string before = testing::contents(launch.database());
    launch.run();
    EXPECT_EQ(launch.delegate.studio, nullptr);
    ASSERT_EQ(launch.alerts.size(), 1u);
    EXPECT_EQ(launch.alerts[0].message, "Tarnix Can't Open");
    EXPECT_EQ(launch.alerts[0].informative,
              "This studio was made by a newer version of Tarnix. Install the latest version to open it.");
    EXPECT_EQ(launch.alerts[0].buttons, QStringList{"Quit"});
    EXPECT_EQ(launch.exitCode, 1);
    EXPECT_EQ(testing::contents(launch.database()), before);

    // Run with no display, the application logs the alert and ends.
    testing::RunningApp app(launch);
    EXPECT_EQ(app.ended(), 1);
    EXPECT_TRUE(app.logged("Tarnix Can't Open This studio was made by a newer version of Tarnix."));
    EXPECT_EQ(testing::contents(launch.database()), before);
}

// What a launch of the built program said: that it launched, or the alert
// it ended with. Its log is the home's, which a launch before it must not
// have written.
std::string launchOutcome(testing::RunningApp& app) {
    std::string outcome;
    testing::eventually([&] {
        const std::string log = app.log();
        if (const std::size_t alert = log.find("alert with nobody to answer it: "); alert != std::string::npos)
            outcome = log.substr(alert, log.find('\n', alert) - alert);
        else if (log.find("launched in ") != std::string::npos)
            outcome = "launched";
        return !outcome.empty();
    });
    return outcome;
}

// Killed at each moment a first launch can be seen to reach, the program
// opens the default studio at its next launch.
TEST(Launch, AFirstLaunchKilledAnywhereOpensTheDefaultStudioNextTime) {
    const struct Case {
        const char* moment;
        std::function<bool(const testing::LaunchHome&)> reached;
    } cases[] = {
        {"as it starts", [](const testing::LaunchHome&) { return true; }},
        {"once its package is made",
         [](const testing::LaunchHome& home) { return fs::exists(home.database().parent_path()); }},
        {"once its database is made", [](const testing::LaunchHome& home) { return fs::exists(home.database()); }},
        {"once its settings are written",
         [](const testing::LaunchHome& home) { return fs::exists(home.home / ".config" / "tarnix" / "Tarnix.ini"); }},
    };
    for (const Case& c : cases) {
        testing::LaunchHome home;
        {
            testing::RunningApp first(home, {}, std::vector<std::string>{});
            ASSERT_TRUE(testing::eventually([&] { return c.reached(home); }, std::chrono::seconds(60))) << c.moment;
            ::kill(first.pid(), SIGKILL);
        }
        fs::remove(home.home / "tarnix.log");
        testing::RunningApp next(home, {}, std::vector<std::string>{});
        EXPECT_EQ(launchOutcome(next), "launched") << c.moment;
        EXPECT_TRUE(fs::exists(home.database())) << c.moment;
    }
}

// A move of the studio, killed as soon as it can be seen under way, on one
// file system and onto another: the next launch opens the studio whole at
// the new place, remembers it there and leaves nothing hidden beside it.
TEST(Launch, AMoveKilledUnderWayEndsWholeAtTheNextLaunch) {
    testing::TempDir memory("/dev/shm");
    for (const bool otherDrive : {false, true}) {
        testing::LaunchHome home;
        const fs::path elsewhere = (otherDrive ? memory.path() : home.home.path()) / "Elsewhere";
        fs::create_directories(elsewhere);
        {
            StudioStore store(home.database());
            StudioStore::Guard conn = store.connection();
            conn->run("INSERT INTO project (name, created_at) VALUES ('Day 1', 0)");
            const ProjectID project(conn->lastInsertRowId());
            for (const char* file : {"/footage/A001.mov", "/footage/A002.mov"})
                addClip(store, project, file, std::nullopt, MediaKind::video, std::nullopt);
        }
        StudioFiles::remember(home.database().parent_path());
        StudioFiles::scheduleMove(elsewhere);
        const std::vector<std::string> settings{"XDG_CONFIG_HOME=" + (home.home / "config").string()};
        {
            testing::RunningApp moving(home, {}, settings);
            ASSERT_TRUE(testing::eventually([&] { return !fs::is_empty(elsewhere); }, std::chrono::seconds(60)));
            ::kill(moving.pid(), SIGKILL);
        }
        fs::remove(home.home / "tarnix.log");
        const fs::path moved = elsewhere / "Default.tarnixstudio";
        std::string log;
        {
            testing::RunningApp next(home, {}, settings);
            EXPECT_EQ(launchOutcome(next), "launched") << otherDrive;
            log = next.log();
        }
        std::vector<fs::path> beside;
        for (const auto& entry : fs::directory_iterator(elsewhere)) beside.push_back(entry.path());
        EXPECT_EQ(beside, std::vector<fs::path>{moved}) << otherDrive;
        ASSERT_TRUE(fs::exists(moved / "Studio.sqlite")) << otherDrive << log;
        EXPECT_EQ(clipCount(moved / "Studio.sqlite"), 2) << otherDrive;
        EXPECT_EQ(StudioFiles::rememberedPackage(), moved) << otherDrive;
    }
}

TEST(Launch, ClosingEveryWindowLeavesTheApplicationRunning) {
    testing::Launch launch;
    launch.run();
    ASSERT_NE(launch.delegate.windows().main, nullptr);
    QTimer::singleShot(0, [&] { launch.delegate.windows().main->window().close(); });
    QTimer::singleShot(300, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QApplication::exec(), 7);
    EXPECT_FALSE(launch.delegate.windows().main->window().isVisible());
}

// The desktop's high contrast and its animations turned off, as its settings
// keep them, hold from the launch on.
TEST(Launch, TheThemeTakesTheDesktopsContrastAndMotion) {
    testing::Launch launch;
    testing::DesktopSchemas schemas;
    testing::ScopedVariable backend{"GSETTINGS_BACKEND", "keyfile"};
    const std::filesystem::path keyfile = launch.home / "config" / "glib-2.0" / "settings" / "keyfile";
    std::filesystem::create_directories(keyfile.parent_path());
    std::ofstream(keyfile) << "[org/gnome/desktop/a11y/interface]\nhigh-contrast=true\n\n"
                              "[org/gnome/desktop/interface]\nenable-animations=false\n";
    launch.run();
    EXPECT_TRUE(Theme::increaseContrast());
    EXPECT_TRUE(Theme::reduceMotion());
    Theme::setIncreaseContrast(false);
    Theme::setReduceMotion(false);
}

TEST(Launch, TheBuiltProgramInAnEmptyEnvironmentFindsItsKeymapAndSaysInAWindowWhenThereIsNone) {
    {
        testing::LaunchHome home;
        testing::RunningApp app(home, {}, std::vector<std::string>{});
        ASSERT_TRUE(app.logged("launched in "));
        EXPECT_EQ(app.log().find("no keymap presets"), std::string::npos) << app.log();
        EXPECT_EQ(app.log().find("keyboard shortcuts"), std::string::npos) << app.log();
        EXPECT_EQ(app.terminate(), 0);
    }
    testing::LaunchHome home;
    testing::RunningApp app(home, {}, std::vector<std::string>{"TARNIX_RESOURCES=" + (home.home / "nowhere").string()});
    EXPECT_TRUE(app.logged("alert with nobody to answer it: Tarnix can't find its keyboard shortcuts. No keymap "
                           "presets were found in \u201c" +
                           (home.home / "nowhere" / "Keymaps").string() + "\u201d"));
    EXPECT_TRUE(app.logged("launched in ")) << "the studio opens all the same";
    EXPECT_EQ(app.terminate(), 0);
}

// Whether some clip's sound is decoded whole for analysis (16 kHz, 16 bits)
// from footage of that many seconds: its hearing comes next.
bool someSoundDecoded(const fs::path& audioFolder, double seconds) {
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(audioFolder, missing))
        if (fs::file_size(entry.path(), missing) >= static_cast<std::uintmax_t>(seconds * 16000 * 2)) return true;
    return false;
}

TEST(Launch, QuittingWhileClipsAreHeardDoesNotWaitForTheirHearing) {
    testing::LaunchHome home;
    // Half a minute of speech, which takes the recogniser many seconds a clip.
    const fs::path speech = home.home / "speech.wav";
    const std::string words =
        "The quick brown fox jumps over the lazy dog while the camera keeps rolling through the whole afternoon. We "
        "walked along the river and talked about the film we want to make next summer with our friends from the "
        "north. Every scene needs light and sound and a clear idea of where the story goes, and every take needs a "
        "slate, a mark and a moment of quiet before the action starts again.";
    ASSERT_EQ(std::system(("espeak-ng -s 150 -w '" + speech.string() + "' '" + words + "'").c_str()), 0);
    // espeak-ng writes 22050 Hz 16-bit mono after a 44-byte header.
    const double seconds = static_cast<double>(fs::file_size(speech) - 44) / 2 / 22050;
    std::vector<std::string> clips;
    for (const char* name : {"A001.wav", "A002.wav", "A003.wav", "A004.wav"}) {
        fs::copy_file(speech, home.home / name);
        clips.push_back((home.home / name).string());
    }

    testing::RunningApp app(home, clips);
    ASSERT_TRUE(testing::eventually([&] { return someSoundDecoded(home.database().parent_path() / "Audio", seconds); }))
        << app.log();
    const auto asked = std::chrono::steady_clock::now();
    // Far less than one clip's hearing; the quit itself takes a second or two.
    EXPECT_EQ(app.terminate(std::chrono::seconds(10)), 0) << app.log();
    RecordProperty(
        "quit_ms",
        static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count()));
    // Cut short, the clips wait for the next run; none is failed.
    Connection studio(home.database().string());
    EXPECT_EQ(studio.rows("SELECT count(*) FROM clip WHERE audio_state = 'failed'", {},
                          [](const Statement& row) { return row.int64(0); }),
              std::vector<std::int64_t>{0});
    EXPECT_GT(studio
                  .rows("SELECT count(*) FROM clip WHERE audio_state = 'indexing'", {},
                        [](const Statement& row) { return row.int64(0); })
                  .front(),
              0);
    EXPECT_EQ(studio.int64Column("SELECT count(*) FROM clip WHERE indexer IS NOT NULL"), std::vector<std::int64_t>{0})
        << "a quit frees its claims: the next launch counts no failed attempt";
}

// The visual state of a clip and the process that holds it (0 for none).
using Visual = std::pair<std::string, std::int64_t>;

// The visual state of the studio's clip of that name; nothing while the
// studio is not made yet or the clip is not there.
std::optional<Visual> visualState(const testing::LaunchHome& home, const std::string& name) {
    if (!fs::exists(home.database())) return std::nullopt;
    try {
        Connection studio(home.database().string(), Connection::Access::reading);
        return studio.row("SELECT index_state, IFNULL(indexer_pid, 0) FROM clip WHERE filename = ?", {name},
                          [](const Statement& row) { return Visual(row.text(0), row.int64(1)); });
    } catch (const SQLiteError&) {
        return std::nullopt;
    }
}

// Whether that process indexes the clip's pictures now.
bool indexing(const testing::LaunchHome& home, const std::string& name, const testing::RunningApp& app) {
    return visualState(home, name) == Visual("indexing", app.pid());
}

// A clip under way in a process that ends without quitting (a clip that
// brings it down, or a kill) counts a failed attempt. Killed three times
// while one clip indexes, beside another at first, the program opens its
// studio on that clip failed with its sentence and the rest indexed; Retry
// takes the clip up again.
TEST(Launch, AClipUnderWayWhenTheProgramWasKilledThreeTimesOpensFailedAndTheRestIndexed) {
    testing::LaunchHome home;
    const fs::path other = home.home / "A001.mov";
    // Ten minutes: each launch is killed as it takes the clip up again.
    const fs::path endless = home.home / "A002.mov";
    for (const auto& [file, seconds] : {std::pair{other, 20}, std::pair{endless, 600}})
        ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=s=160x90:r=5:d=" +
                               std::to_string(seconds) + " -c:v libx264 -preset ultrafast -pix_fmt yuv420p '" +
                               file.string() + "'")
                                  .c_str()),
                  0);

    for (int launch = 1; launch <= 3; ++launch) {
        SCOPED_TRACE("launch " + std::to_string(launch));
        testing::RunningApp app(home, launch == 1 ? std::vector<std::string>{other.string(), endless.string()}
                                                  : std::vector<std::string>{});
        ASSERT_TRUE(testing::eventually([&] { return indexing(home, "A002.mov", app); })) << app.log();
        ::kill(app.pid(), SIGKILL);
        ASSERT_FALSE(app.ended()) << "ended by the kill";
        // Each launch's log on its own: the next one's port is read there.
        fs::remove(home.home / "tarnix.log");
    }

    testing::RunningApp app(home);
    const std::optional<std::uint16_t> port = testing::servedPort(app);
    ASSERT_TRUE(port) << app.log();
    nlohmann::json failed;
    ASSERT_TRUE(testing::eventually([&] {
        failed = testing::callTool(*port, home.database(), "failed_clips", nlohmann::json::object());
        return failed.is_object() && !failed["clips"].empty();
    })) << app.log();
    ASSERT_EQ(failed["clips"].size(), 1u) << failed;
    EXPECT_EQ(failed["clips"][0]["filename"], "A002.mov");
    EXPECT_EQ(failed["clips"][0]["stages"], nlohmann::json::array({"visual"}));
    EXPECT_EQ(failed["clips"][0]["reason"], "Tarnix stopped while reading A002.mov.");
    EXPECT_EQ(visualState(home, "A001.mov").value_or(Visual()).first, "indexed");

    EXPECT_EQ(testing::callTool(*port, home.database(), "retry_failed", nlohmann::json::object())["queued"], 1);
    EXPECT_TRUE(testing::eventually([&] { return indexing(home, "A002.mov", app); })) << app.log();
    EXPECT_EQ(app.terminate(), 0) << app.log();
}

TEST(Launch, ALaterLaunchHandsItsFilesToTheRunningCopyAndEnds) {
    testing::Launch first;
    first.run();
    ASSERT_NE(first.delegate.windows().main, nullptr);
    const fs::path clip = first.home / "A001.mov";
    std::ofstream(clip) << "footage";
    const fs::path openStudio = first.database().parent_path();
    const fs::path otherStudio = first.home / "Other.tarnixstudio";
    fs::create_directories(otherStudio);
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::vector<fs::path>> imported;
        int relaunches;
    };
    const Case cases[] = {
        {{clip.string()}, {{clip}}, 0},
        {{}, {}, 0},
        {{openStudio.string()}, {}, 0},
        {{otherStudio.string()}, {}, 1},
    };
    for (const Case& each : cases) {
        first.imported.clear();
        first.relaunches = 0;
        first.delegate.windows().main->window().showMinimized();
        testing::RunningApp second(first, each.arguments);
        EXPECT_EQ(first.serving([&] { return second.ended(); }), 0) << each.arguments.size();
        EXPECT_TRUE(testing::processEventsUntil([&] { return first.imported == each.imported; }));
        EXPECT_EQ(first.relaunches, each.relaunches);
        EXPECT_FALSE(first.delegate.windows().main->window().isMinimized()) << "brought to the front";
    }
    EXPECT_FALSE(first.exitCode);
}

} // namespace
} // namespace tarnix
