#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>
#include <atomic>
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
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/desktop_schemas.h"
#include "app/kit/theme.h"
#include "app/kit/user_defaults.h"
#include "app/launch_fixture.h"
#include "app/running_app.h"
#include "app/running_copy.h"
#include "app/studio_on_thread.h"
#include "core/stacks/stack_commands.h"
#include "core/studio/backups.h"
#include "core/studio/studio.h"
#include "domain/reports/crash_record.h"
#include "platform/crash_capture.h"
#include "serve/serve_fixture.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/connection.h"
#include "store/files.h"
#include "store/projects.h"
#include "store/sqlite_error.h"
#include "store/usage.h"
#include "support/held_copy.h"
#include "support/logs.h"
#include "support/scoped_variable.h"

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
    newer.exec("CREATE TABLE kept (value TEXT); INSERT INTO kept VALUES ('as it was'); PRAGMA user_version = 1000");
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

    // Run with no display, the application logs the alert and ends; the
    // launch above holds the studio no more than its ended process would.
    StudioFiles::letGoOfStudio();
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

// The home's default studio with two clips, remembered, to be moved into
// the folder at the next launch.
void scheduleMoveOfTwoClips(const testing::LaunchHome& home, const fs::path& folder) {
    fs::create_directories(folder);
    {
        StudioStore store(home.database());
        StudioStore::Guard conn = store.connection();
        conn->run("INSERT INTO project (name, created_at) VALUES ('Day 1', 0)");
        const ProjectID project(conn->lastInsertRowId());
        for (const char* file : {"/footage/A001.mov", "/footage/A002.mov"})
            addClip(store, project, file, std::nullopt, MediaKind::video, std::nullopt);
    }
    StudioFiles::remember(home.database().parent_path());
    StudioFiles::scheduleMove(folder);
}

// The moved studio whole at its new place, remembered there, nothing hidden
// beside it and no package left at its old place.
void expectMovedWhole(const testing::LaunchHome& home, const fs::path& folder, const std::string& log) {
    const fs::path moved = folder / "Default.tarnixstudio";
    std::vector<fs::path> beside;
    for (const auto& entry : fs::directory_iterator(folder)) beside.push_back(entry.path());
    EXPECT_EQ(beside, std::vector<fs::path>{moved});
    ASSERT_TRUE(fs::exists(moved / "Studio.sqlite")) << log;
    EXPECT_EQ(clipCount(moved / "Studio.sqlite"), 2);
    EXPECT_EQ(StudioFiles::rememberedPackage(), moved);
    EXPECT_FALSE(fs::exists(home.database().parent_path())) << "the old package stayed";
}

// A move of the studio, killed as soon as it can be seen under way, on one
// file system and onto another: the next launch opens the studio whole at
// the new place and says in its window what became of the move that was
// cut short.
TEST(Launch, AMoveKilledUnderWayEndsWholeAtTheNextLaunch) {
    testing::TempDir memory("/dev/shm");
    for (const bool otherDrive : {false, true}) {
        SCOPED_TRACE(otherDrive ? "onto another drive" : "on one drive");
        testing::LaunchHome home;
        const fs::path elsewhere = (otherDrive ? memory.path() : home.home.path()) / "Elsewhere";
        scheduleMoveOfTwoClips(home, elsewhere);
        const std::vector<std::string> settings{"XDG_CONFIG_HOME=" + (home.home / "config").string()};
        {
            testing::RunningApp moving(home, {}, settings);
            ASSERT_TRUE(testing::eventually([&] { return !fs::is_empty(elsewhere); }, std::chrono::seconds(60)));
            ::kill(moving.pid(), SIGKILL);
        }
        // A kill that came once the records named the new place leaves no
        // move to speak of.
        const bool cutShort = StudioFiles::pendingMove().has_value();
        fs::remove(home.home / "tarnix.log");
        std::string log;
        {
            testing::RunningApp next(home, {}, settings);
            EXPECT_TRUE(next.logged("launched in ")) << next.log();
            EXPECT_EQ(next.terminate(), 0);
            log = next.log();
        }
        const std::string said = "alert with nobody to answer it: Tarnix ";
        const bool finished =
            log.find(said + "finished moving Default to Elsewhere. Tarnix stopped before the move "
                            "was done; it finished the move as it opened again.") != std::string::npos;
        const bool madeAgain =
            log.find(said + "moved Default to Elsewhere again. Tarnix stopped before the move was "
                            "done; the move was undone and made again from the start.") != std::string::npos;
        EXPECT_EQ(finished || madeAgain, cutShort) << log;
        // Said to nobody off screen, the note waits for a launch someone sees.
        EXPECT_EQ(userDefaults()->contains("studioMoveNote"), cutShort);
        expectMovedWhole(home, elsewhere, log);
    }
}

// A second launch while the first copy moves the studio to another drive,
// its window thread busy with the copy (held up here by a stop): it says
// why it waits and waits, neither undoing the move nor opening the studio;
// once the move has ended it hands over to the first copy, which opens the
// studio whole at its new place.
TEST(Launch, ASecondLaunchWhileTheStudioMovesWaitsForTheMoveAndHandsOver) {
    testing::TempDir memory("/dev/shm");
    testing::LaunchHome home;
    const fs::path elsewhere = memory / "Elsewhere";
    scheduleMoveOfTwoClips(home, elsewhere);
    // Enough to copy that the move is caught under way.
    const fs::path proxies = home.database().parent_path() / "Proxy";
    fs::create_directories(proxies);
    std::ofstream(proxies / "large.bin").close();
    fs::resize_file(proxies / "large.bin", std::uintmax_t(512) << 20);
    const std::vector<std::string> settings{"XDG_CONFIG_HOME=" + (home.home / "config").string()};

    testing::RunningApp moving(home, {}, settings);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fs::is_empty(elsewhere) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(moving.pid(), SIGSTOP);
    const QVariant record = userDefaults()->value("studioMoveTo");
    ASSERT_TRUE(StudioFiles::pendingMove()) << "the move ended before it was caught";

    testing::RunningApp second(home, {}, settings);
    EXPECT_TRUE(testing::eventually([&] {
        return second.log().find(
                   "waiting for the copy of Tarnix that holds the studio: Tarnix is moving the studio.") !=
               std::string::npos;
    })) << second.log();
    EXPECT_EQ(second.ended(std::chrono::milliseconds(0)), std::nullopt);
    EXPECT_EQ(userDefaults()->value("studioMoveTo"), record) << "the move's record was changed under it";
    EXPECT_TRUE(fs::exists(home.database())) << "the database it copies was removed";

    ::kill(moving.pid(), SIGCONT);
    EXPECT_EQ(second.ended(), 0) << second.log();
    EXPECT_EQ(launchOutcome(moving), "launched");
    EXPECT_EQ(moving.terminate(), 0);
    expectMovedWhole(home, elsewhere, moving.log());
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

// A command given through a window right before the quit, behind a long
// read still running on the studio thread (as the project page's and the
// Indexing page's reports of a large studio are): the quit runs it and lets
// go of the clips this process holds before the process may end, however
// short the patience for the rest.
TEST(Launch, AQuitBehindALongReadKeepsTheCommandGivenBeforeItAndLetsGoOfTheClaims) {
    testing::Launch launch;
    launch.run();
    ASSERT_NE(launch.delegate.studio, nullptr);
    ASSERT_NE(launch.delegate.windows().main, nullptr);
    launch.delegate.closePatience = std::chrono::milliseconds(0);
    const ProjectID project = launch.delegate.studioThread.run([&] {
        Studio& studio = *launch.delegate.studio;
        const ProjectID day = createProject(*studio.store, "Day 1", {}, true).id;
        const ClipID clip =
            addClip(*studio.store, day, (launch.home / "A001.mov").string(), std::nullopt, MediaKind::video, 30)->id;
        setIndexState(*studio.store, clip, IndexState::indexed, std::nullopt);
        EXPECT_TRUE(claimClip(*studio.store, clip, studio.indexer.me, Date::now()));
        return day;
    });

    std::atomic<bool> made = false;
    std::promise<void> readEnds;
    launch.delegate.studioThread.queue().post([read = readEnds.get_future().share()] { read.wait(); });
    launch.delegate.link->call(
        launch.delegate.windows().main->window(),
        [project, &made](Studio& studio) {
            const StackID id = createStack(studio, project, "Keeper").id;
            made = true;
            return id;
        },
        [](StackID) {});
    // The read ends once the quit has begun, which gives up the running
    // copy's socket first.
    const fs::path socket = RunningCopy::address().toStdString();
    std::jthread reader([&] {
        testing::eventually([&] { return !fs::exists(socket); });
        readEnds.set_value();
    });
    launch.delegate.applicationWillTerminate();
    EXPECT_TRUE(made) << "the command ran before the quit let the process end";
    reader.join();

    Connection studio(launch.database().string(), Connection::Access::reading);
    EXPECT_EQ(studio.int64Column("SELECT count(*) FROM stack WHERE name = 'Keeper'"), std::vector<std::int64_t>{1});
    EXPECT_EQ(studio.int64Column("SELECT count(*) FROM clip WHERE indexer IS NOT NULL"), std::vector<std::int64_t>{0});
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

// The visual state of the studio's clip of that name (or the state of
// another stage, by its column); nothing while the studio is not made yet
// or the clip is not there.
std::optional<Visual> visualState(const testing::LaunchHome& home, const std::string& name,
                                  const std::string& column = "index_state") {
    if (!fs::exists(home.database())) return std::nullopt;
    try {
        Connection studio(home.database().string(), Connection::Access::reading);
        return studio.row("SELECT " + column + ", IFNULL(indexer_pid, 0) FROM clip WHERE filename = ?", {name},
                          [](const Statement& row) { return Visual(row.text(0), row.int64(1)); });
    } catch (const SQLiteError&) {
        return std::nullopt;
    }
}

// Whether that process indexes the clip's pictures now.
bool indexing(const testing::LaunchHome& home, const std::string& name, const testing::RunningApp& app) {
    return visualState(home, name) == Visual("indexing", app.pid());
}

// A clip of pictures made by the ffmpeg command, `seconds` long.
void writeClip(const fs::path& file, int seconds) {
    ASSERT_EQ(std::system(
                  ("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=s=160x90:r=5:d=" + std::to_string(seconds) +
                   " -c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + file.string() + "'")
                      .c_str()),
              0);
}

// The clips the studio holds failed, as the tool answers; nothing while the
// program does not answer.
nlohmann::json failedClipsOf(const testing::LaunchHome& home, std::uint16_t port) {
    return testing::callTool(port, home.database(), "failed_clips", nlohmann::json::object());
}

// A kill from outside says nothing of the clips under way. Killed five
// times, three of them while one clip indexes (beside another at first) and
// two at a random moment of the launch, the program opens its studio with
// nothing failed, takes that clip up again and has indexed the other.
TEST(Launch, AClipUnderWayWhenTheProgramWasKilledAgainAndAgainIsTakenUpAgainNotFailed) {
    testing::LaunchHome home;
    const fs::path other = home.home / "A001.mov";
    // Ten minutes: each launch is killed as it takes the clip up again.
    const fs::path endless = home.home / "A002.mov";
    writeClip(other, 20);
    writeClip(endless, 600);

    std::mt19937 random{std::random_device{}()};
    for (int launch = 1; launch <= 5; ++launch) {
        const bool whileLaunching = launch % 2 == 0;
        const auto moment = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 3000)(random));
        SCOPED_TRACE("launch " + std::to_string(launch) +
                     (whileLaunching ? ", killed " + std::to_string(moment.count()) + " ms after it started"
                                     : ", killed while it indexes"));
        testing::RunningApp app(home, launch == 1 ? std::vector<std::string>{other.string(), endless.string()}
                                                  : std::vector<std::string>{});
        if (whileLaunching)
            // The moment of the kill, chosen at random: no state to wait for.
            std::this_thread::sleep_for(moment);
        else
            ASSERT_TRUE(testing::eventually([&] { return indexing(home, "A002.mov", app); })) << app.log();
        ::kill(app.pid(), SIGKILL);
        ASSERT_FALSE(app.ended()) << "ended by the kill";
        // Each launch's log on its own: the next one's port is read there.
        fs::remove(home.home / "tarnix.log");
    }

    testing::RunningApp app(home);
    const std::optional<std::uint16_t> port = testing::servedPort(app);
    ASSERT_TRUE(port) << app.log();
    EXPECT_TRUE(testing::eventually([&] { return indexing(home, "A002.mov", app); })) << app.log();
    EXPECT_TRUE(testing::eventually([&] {
        return visualState(home, "A001.mov").value_or(Visual()).first == "indexed";
    })) << app.log();
    const nlohmann::json failed = failedClipsOf(home, *port);
    ASSERT_TRUE(failed.is_object()) << app.log();
    EXPECT_TRUE(failed["clips"].empty()) << failed;
    EXPECT_EQ(Connection(home.database().string(), Connection::Access::reading)
                  .int64Column("SELECT failed_attempts FROM clip WHERE filename = 'A002.mov'", {}),
              std::vector<std::int64_t>{0})
        << "no kill counted against it";
    EXPECT_EQ(app.terminate(), 0) << app.log();
}

// The home's default studio holding clips of those names and lengths, in
// one project, none of them indexed yet.
void studioWithClips(const testing::LaunchHome& home, const std::vector<std::pair<std::string, int>>& clips) {
    StudioStore store(home.database());
    const ProjectID day = createProject(store, "Day 1", {}, true).id;
    for (const auto& [name, seconds] : clips) {
        writeClip(home.home / name, seconds);
        addClip(store, day, (home.home / name).string(), std::nullopt, MediaKind::video, std::nullopt);
    }
}

// The test decoder that ends the program on the file of that name, as the
// variables of crash_on_file.c say, preloaded into the launches while this
// lives.
struct CrashingDecoder {
    CrashingDecoder(const std::string& file, const char* how = "segv", const char* in = "read")
        : preload{"LD_PRELOAD",
                  (std::getenv("LD_PRELOAD") ? std::string(std::getenv("LD_PRELOAD")) + " " : std::string()) +
                      TARNIX_CRASH_ON_FILE},
          on{"TARNIX_TEST_CRASH_ON", file}, how{"TARNIX_TEST_CRASH_HOW", how}, in{"TARNIX_TEST_CRASH_IN", in} {}

    testing::ScopedVariable preload, on, how, in;
};

// Whether that process left a crash record.
bool recorded(const testing::RunningApp& app) {
    const std::vector<CrashRecord> records = CrashCapture::records(CrashCapture::folders());
    return std::any_of(records.begin(), records.end(),
                       [&](const CrashRecord& record) { return record.pid == app.pid(); });
}

// A launch with this build's own decoder opens the studio on the clip of
// that name failed with its sentence and every other clip indexed, and
// Retry takes it up and indexes it.
void expectFailedThenRetried(const testing::LaunchHome& home, const std::string& name) {
    testing::RunningApp app(home);
    const std::optional<std::uint16_t> port = testing::servedPort(app);
    ASSERT_TRUE(port) << app.log();
    nlohmann::json failed;
    ASSERT_TRUE(testing::eventually([&] {
        failed = failedClipsOf(home, *port);
        return failed.is_object() && !failed["clips"].empty();
    })) << app.log();
    ASSERT_EQ(failed["clips"].size(), 1u) << failed;
    EXPECT_EQ(failed["clips"][0]["filename"], name);
    EXPECT_EQ(failed["clips"][0]["stages"], nlohmann::json::array({"visual"}));
    EXPECT_EQ(failed["clips"][0]["reason"], "Tarnix stopped while reading " + name + ".");
    EXPECT_TRUE(testing::eventually([&] {
        Connection studio(home.database().string(), Connection::Access::reading);
        return studio.int64Column("SELECT count(*) FROM clip WHERE index_state != 'indexed' AND filename != ?",
                                  {name}) == std::vector<std::int64_t>{0};
    })) << app.log();

    EXPECT_EQ(testing::callTool(*port, home.database(), "retry_failed", nlohmann::json::object())["queued"], 1);
    EXPECT_TRUE(testing::eventually([&] { return visualState(home, name).value_or(Visual()).first == "indexed"; }))
        << app.log();
    EXPECT_TRUE(failedClipsOf(home, *port)["clips"].empty());
    EXPECT_EQ(app.terminate(), 0) << app.log();
}

// A clip that brings the program down by a fatal signal (a decoder that
// crashes on it) is counted at each launch after: after its third crash the
// program opens its studio on that clip failed with its sentence and the
// other indexed, and Retry takes it up again.
TEST(Launch, AClipThatCrashesTheProgramThreeTimesOpensFailedAndTheRestIndexed) {
    testing::LaunchHome home;
    const testing::ScopedVariable state{"XDG_STATE_HOME", (home.home / "state").string()};
    const fs::path other = home.home / "A001.mov";
    const fs::path crashing = home.home / "B002.mov";
    writeClip(other, 20);
    writeClip(crashing, 20);

    {
        const CrashingDecoder decoder("B002.mov");
        for (int launch = 1; launch <= 3; ++launch) {
            SCOPED_TRACE("launch " + std::to_string(launch));
            testing::RunningApp app(home, launch == 1 ? std::vector<std::string>{other.string(), crashing.string()}
                                                      : std::vector<std::string>{});
            app.ended(std::chrono::minutes(2));
            ASSERT_NE(::kill(app.pid(), 0), 0) << "ended by the crash\n" << app.log();
            EXPECT_TRUE(recorded(app)) << "its crash handler left its record";
            fs::remove(home.home / "tarnix.log");
        }
    }
    expectFailedThenRetried(home, "B002.mov");
}

// However a clip ends the program at every launch that reads it, with a
// crash record or without, and whether that comes as its pictures are read
// or as it is probed, it ends a bounded number of launches: then the
// program opens its studio on that clip failed and the other clip indexed.
// An end without a record counts only from the second in a row, and only
// while the clip reads alone, six in all, so that kills from outside fail
// no readable clip; a crash with its record counts at once, three in all.
TEST(Launch, AClipThatEndsTheProgramEveryTimeEndsABoundedNumberOfLaunches) {
    const struct Case {
        const char* name;
        const char* how;
        const char* in;
        // A file where the crash folder's parent should be.
        bool crashFolderBlocked;
        int launchesEnded;
    } cases[] = {
        {"killed as its pictures are read, as the out-of-memory killer does", "kill", "read", false, 6},
        {"its thread's stack used up as its pictures are read", "overflow", "read", false, 3},
        {"a fault as its pictures are read, the crash folder unwritable", "segv", "read", true, 3},
        {"a fault as it is probed", "segv", "open", false, 3},
        {"killed as it is probed", "kill", "open", false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::LaunchHome home;
        const testing::ScopedVariable state{"XDG_STATE_HOME", (home.home / "state").string()};
        if (c.crashFolderBlocked) {
            fs::create_directories(home.home / "state");
            std::ofstream(home.home / "state" / "tarnix") << "not a folder";
        }
        // In the studio already: adding them would probe them first.
        studioWithClips(home, {{"A001.mov", 20}, {"B002.mov", 20}});
        {
            const CrashingDecoder decoder("B002.mov", c.how, c.in);
            for (int launch = 1; launch <= c.launchesEnded; ++launch) {
                SCOPED_TRACE("launch " + std::to_string(launch));
                testing::RunningApp app(home);
                app.ended(std::chrono::minutes(2));
                ASSERT_NE(::kill(app.pid(), 0), 0) << "ended by the decoder\n" << app.log();
                EXPECT_EQ(recorded(app), std::string_view(c.how) != "kill");
                fs::remove(home.home / "tarnix.log");
            }
        }
        expectFailedThenRetried(home, "B002.mov");
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// Launches the program that many times, each killed from outside (as the
// user force-quits) at a random moment up to `spread` after it served; then
// a launch does the work, as `done` says, and fails no clip.
void expectForceQuitsFailNothing(const testing::LaunchHome& home, int launches, std::chrono::milliseconds spread,
                                 const std::function<bool()>& done) {
    std::mt19937 random{std::random_device{}()};
    for (int launch = 1; launch <= launches; ++launch) {
        const auto moment =
            std::chrono::milliseconds(std::uniform_int_distribution<std::int64_t>(0, spread.count())(random));
        SCOPED_TRACE("launch " + std::to_string(launch) + ", killed " + std::to_string(moment.count()) +
                     " ms after it served");
        testing::RunningApp app(home);
        // From when it serves, as indexing resumes, however slowly the
        // machine starts it: the moment itself is the random part.
        ASSERT_TRUE(testing::servedPort(app)) << app.log();
        std::this_thread::sleep_for(moment);
        ::kill(app.pid(), SIGKILL);
        ASSERT_FALSE(app.ended()) << "ended by the kill";
        fs::remove(home.home / "tarnix.log");
    }

    testing::RunningApp app(home);
    const std::optional<std::uint16_t> port = testing::servedPort(app);
    ASSERT_TRUE(port) << app.log();
    EXPECT_TRUE(testing::eventually(done, std::chrono::minutes(3))) << app.log();
    const nlohmann::json failed = failedClipsOf(home, *port);
    ASSERT_TRUE(failed.is_object()) << app.log();
    EXPECT_TRUE(failed["clips"].empty()) << failed;
    EXPECT_EQ(app.terminate(), 0) << app.log();
}

// Kills from outside at random moments of ordinary indexing (the user's
// force-quits) say nothing of the clips under way: after five, the program
// indexes every clip and fails none.
TEST(Launch, ForceQuitsAtRandomMomentsOfIndexingFailNoReadableClip) {
    testing::LaunchHome home;
    studioWithClips(home, {{"A001.mov", 20}, {"A002.mov", 60}, {"A003.mov", 120}});
    expectForceQuitsFailNothing(home, 5, std::chrono::milliseconds(4000), [&] {
        Connection studio(home.database().string(), Connection::Access::reading);
        return studio.int64Column("SELECT count(*) FROM clip WHERE index_state = 'indexed'") ==
               std::vector<std::int64_t>{3};
    });
}

// The home's default studio holding sound clips of those names, in one
// project, none of them indexed yet: ten seconds of speech each.
void studioWithSpeech(const testing::LaunchHome& home, const std::vector<std::string>& names) {
    const fs::path speech = home.home / "speech.wav";
    ASSERT_EQ(std::system(("espeak-ng -s 150 -w '" + speech.string() +
                           "' 'We walked along the river and talked about the film we want to make next summer with "
                           "our friends, and every take needs a slate.'")
                              .c_str()),
              0);
    StudioStore store(home.database());
    const ProjectID day = createProject(store, "Day 1", {}, true).id;
    for (const std::string& name : names) {
        fs::copy_file(speech, home.home / name);
        addClip(store, day, (home.home / name).string(), std::nullopt, MediaKind::audio, std::nullopt);
    }
}

// The clips of the studio whose sound is not heard yet, but that one.
std::int64_t unheardBesides(const testing::LaunchHome& home, const std::string& name) {
    Connection studio(home.database().string(), Connection::Access::reading);
    return studio.int64Column("SELECT count(*) FROM clip WHERE audio_state != 'indexed' AND filename != ?", {name})
        .front();
}

// A clip whose sound ends the program at every launch that reads it,
// without a crash record (as the system's out-of-memory killer ends it),
// whether as its speech is heard or as the sync pass reads it, ends six
// launches: the seventh opens with the other clips heard, those heard
// beside it at first among them, and the clip failed with its sentence
// (its speech) or left out of the sync passes with its sound kept (the
// sync pass); Retry takes it up.
TEST(Launch, AClipWhoseSoundIsKilledAtEveryLaunchFailsWithinSevenLaunchesAndTheOthersAreHeard) {
    const struct Case {
        const char* name;
        // The test decoder's file, ending the program as the sync pass
        // opens the clip's sound; without one the clip is killed from
        // outside once its speech is heard.
        const char* endsOn;
    } cases[] = {
        {"killed as its speech is heard", nullptr},
        {"killed as the sync pass reads its sound", "Proxy/2/audio.m4a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::LaunchHome home;
        // The clip is the second: its sound's copy lies in Proxy/2.
        studioWithSpeech(home, {"A001.wav", "B002.wav", "A003.wav", "A004.wav"});
        {
            std::optional<CrashingDecoder> decoder;
            if (c.endsOn) decoder.emplace(c.endsOn, "kill", "open");
            for (int launch = 1; launch <= 6; ++launch) {
                SCOPED_TRACE("launch " + std::to_string(launch));
                testing::RunningApp app(home);
                if (c.endsOn) {
                    app.ended(std::chrono::minutes(3));
                    ASSERT_NE(::kill(app.pid(), 0), 0) << "ended as its sound was read\n" << app.log();
                } else {
                    ASSERT_TRUE(testing::eventually(
                        [&] { return visualState(home, "B002.wav", "audio_state") == Visual("indexing", app.pid()); },
                        std::chrono::minutes(3)))
                        << app.log();
                    ::kill(app.pid(), SIGKILL);
                    ASSERT_FALSE(app.ended()) << "ended by the kill";
                }
                fs::remove(home.home / "tarnix.log");
            }
        }
        testing::RunningApp app(home);
        const std::optional<std::uint16_t> port = testing::servedPort(app);
        ASSERT_TRUE(port) << app.log();
        if (c.endsOn) {
            EXPECT_TRUE(testing::eventually(
                [&] { return visualState(home, "B002.wav", "sync_state").value_or(Visual()).first == "failed"; },
                std::chrono::minutes(3)))
                << app.log();
            EXPECT_EQ(visualState(home, "B002.wav", "audio_state").value_or(Visual()).first, "indexed");
            EXPECT_TRUE(failedClipsOf(home, *port)["clips"].empty());
            EXPECT_EQ(unheardBesides(home, "B002.wav"), 0);
            const std::int64_t id = Connection(home.database().string(), Connection::Access::reading)
                                        .int64Column("SELECT id FROM clip WHERE filename = 'B002.wav'")
                                        .front();
            testing::callTool(*port, home.database(), "retry_failed", {{"clips", {id}}});
            EXPECT_EQ(Connection(home.database().string(), Connection::Access::reading)
                          .int64Column("SELECT count(*) FROM read_end WHERE path LIKE '%B002.wav'")
                          .front(),
                      0)
                << "Retry starts its count again";
            EXPECT_EQ(app.terminate(), 0) << app.log();
            continue;
        }
        nlohmann::json failed;
        ASSERT_TRUE(testing::eventually([&] {
            failed = failedClipsOf(home, *port);
            return failed.is_object() && !failed["clips"].empty();
        })) << app.log();
        ASSERT_EQ(failed["clips"].size(), 1u) << failed;
        EXPECT_EQ(failed["clips"][0]["filename"], "B002.wav");
        EXPECT_EQ(failed["clips"][0]["stages"], nlohmann::json::array({"audio"}));
        EXPECT_EQ(failed["clips"][0]["reason"], "Tarnix stopped while reading B002.wav.");
        EXPECT_TRUE(testing::eventually([&] { return unheardBesides(home, "B002.wav") == 0; }, std::chrono::minutes(3)))
            << app.log();

        EXPECT_EQ(testing::callTool(*port, home.database(), "retry_failed", nlohmann::json::object())["queued"], 1);
        EXPECT_TRUE(testing::eventually(
            [&] { return visualState(home, "B002.wav", "audio_state").value_or(Visual()).first == "indexed"; },
            std::chrono::minutes(3)))
            << app.log();
        EXPECT_TRUE(failedClipsOf(home, *port)["clips"].empty());
        EXPECT_EQ(app.terminate(), 0) << app.log();
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// How long this machine takes to hear one of those clips, as its timing
// row says.
std::chrono::milliseconds hearingTime() {
    testing::LaunchHome home;
    studioWithSpeech(home, {"A001.wav"});
    testing::RunningApp app(home);
    EXPECT_TRUE(testing::eventually([&] { return unheardBesides(home, "") == 0; }, std::chrono::minutes(3)))
        << app.log();
    EXPECT_EQ(app.terminate(), 0) << app.log();
    Connection studio(home.database().string(), Connection::Access::reading);
    const std::vector<std::int64_t> ms =
        studio.int64Column("SELECT CAST(ms AS INTEGER) FROM timing WHERE action = ?", {std::string("index_audio")});
    return std::chrono::milliseconds(ms.empty() ? 0 : ms.front());
}

// Kills from outside at random moments of the launches while good clips'
// sound is heard (the user's force-quits) fail no clip: after eight the
// program hears every clip and fails none. The sound keeps no progress
// short of being heard whole, so a clip killed as it is heard at six
// launches in a row is taken for one that ends the program: the moments
// spread over the time the launch takes to hear both clips and more, as
// force-quits at random do, however fast this machine hears.
TEST(Launch, ForceQuitsAtRandomMomentsOfHearingFailNoClip) {
    const std::chrono::milliseconds hearing = hearingTime();
    ASSERT_GT(hearing.count(), 0);
    testing::LaunchHome home;
    studioWithSpeech(home, {"A001.wav", "A002.wav"});
    expectForceQuitsFailNothing(home, 8, 3 * hearing + std::chrono::seconds(2),
                                [&] { return unheardBesides(home, "") == 0; });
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
