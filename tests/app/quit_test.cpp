#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/launch_fixture.h"
#include "app/running_app.h"
#include "app/running_copy.h"
#include "core/studio/studio.h"
#include "serve/serve_fixture.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/connection.h"
#include "store/projects.h"
#include "support/scoped_variable.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;

// Work of the studio's that no stop reaches, as a library's model load is,
// until the test lets it end, or a minute passes.
struct UnstoppableWork {
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();

    void startIn(AppDelegate& delegate) {
        delegate.studioThread.run([&] {
            inBackground(
                *delegate.studio,
                [this](std::stop_token) {
                    started.set_value();
                    released.wait_for(1min);
                },
                [](Studio&, std::future<void>) {});
        });
        started.get_future().wait();
    }
};

TEST(Quit, EndsWithoutWaitingForWhatTheClosingStudioCannotStop) {
    testing::Launch launch;
    launch.run();
    ASSERT_NE(launch.delegate.studio, nullptr);
    // A clip this process holds, as a lane stuck in a model load holds it.
    const ClipID held = launch.delegate.studioThread.run([&] {
        Studio& studio = *launch.delegate.studio;
        const Project project = createProject(*studio.store, "Pier", {}, true);
        const ClipID id =
            addClip(*studio.store, project.id, "/footage/A001.mov", std::nullopt, MediaKind::video, std::nullopt)->id;
        EXPECT_TRUE(claimClip(*studio.store, id, studio.indexer.me, Date::now()));
        return id;
    });
    UnstoppableWork work;
    work.startIn(launch.delegate);

    launch.delegate.closePatience = 50ms;
    launch.delegate.applicationWillTerminate();
    EXPECT_TRUE(launch.delegate.closingBehind());
    // The process may end here, before the close does: the next launch must
    // not find the clip held by a process that ended, which it would count
    // against the clip as one that ended the process.
    Connection reading(AppDelegate::studioDatabase->string(), Connection::Access::reading);
    EXPECT_FALSE(reading.value<std::string>("SELECT indexer FROM clip WHERE id = ?", {held.raw}).has_value());
    EXPECT_TRUE(launch.delegate.windows().main) << "the windows are left to the process's end";

    // The delegate, going, waits for the close, then closes the windows.
    work.release.set_value();
    std::future<void> closed = launch.delegate.studioThread.later([] {});
    EXPECT_EQ(closed.wait_for(1min), std::future_status::ready);
    EXPECT_EQ(launch.delegate.studio, nullptr);
}

namespace fs = std::filesystem;

// A drive that stopped answering, for the programs started while it lasts:
// the first time one asks for the status of a path under `folder`, the call
// waits until answer(), for ever without it (hang_on_file.c).
struct DeadDrive {
    explicit DeadDrive(const testing::LaunchHome& home)
        : folder(home.home / "never-answers"), fifo(home.home / "drive") {
        fs::create_directories(folder);
        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    }

    ~DeadDrive() {
        std::error_code gone;
        fs::remove(fifo, gone);
        fs::remove(fs::path(fifo.string() + ".held"), gone);
    }
    DeadDrive(const DeadDrive&) = delete;
    DeadDrive& operator=(const DeadDrive&) = delete;

    // Whether a call waits on the drive now.
    bool held() const { return fs::exists(fs::path(fifo.string() + ".held")); }
    // Lets the waiting call go on.
    void answer() const {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(writer, 0) << "a call waits for the drive";
        ::close(writer);
    }

    const fs::path folder;
    const fs::path fifo;
    const char* preloaded = std::getenv("LD_PRELOAD");
    const testing::ScopedVariable preload{"LD_PRELOAD", (preloaded ? std::string(preloaded) + " " : std::string()) +
                                                            TARNIX_HANG_ON_FILE};
    const testing::ScopedVariable hangOn{"TARNIX_TEST_HANG_ON", folder.string()};
    const testing::ScopedVariable hangFIFO{"TARNIX_TEST_HANG_FIFO", fifo.string()};
};

// A tools/call request over MCP with the studio's token.
std::string toolRequest(const fs::path& database, const std::string& name, const nlohmann::json& arguments) {
    const nlohmann::json request{{"jsonrpc", "2.0"},
                                 {"id", 1},
                                 {"method", "tools/call"},
                                 {"params", {{"name", name}, {"arguments", arguments}}}};
    return testing::requestText(
        "POST", "/mcp", request.dump(),
        {{"authorization", "Bearer " + testing::discovery(database)["token"].get<std::string>()}});
}

// Sent now, answered later.
struct Asked {
    int connection = -1;
    testing::Answer answer() const { return testing::readAnswer(connection); }
};

Asked ask(std::uint16_t port, const std::string& request) {
    Asked asked{testing::connectTo(port)};
    EXPECT_GE(asked.connection, 0);
    testing::sendAll(asked.connection, request);
    return asked;
}

// A clip of pictures made by the ffmpeg command, one second long.
void writeClip(const fs::path& file) {
    ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=s=160x90:r=5:d=1 -c:v libx264 "
                           "-preset ultrafast -pix_fmt yuv420p '" +
                           file.string() + "'")
                              .c_str()),
              0);
}

// The tester's quit behind many whole-studio reads, with the studio thread
// held by a change on a drive that is slow to answer: the change and the
// stack given before the quit are kept, and every read is answered as gone
// rather than run.
TEST(Quit, BehindAHeldChangeAndManyReadsKeepsTheChangesAndAnswersTheReadsUnrun) {
    testing::LaunchHome home;
    const DeadDrive drive(home);
    const fs::path clip = drive.folder / "A001.mov";
    writeClip(clip);
    testing::RunningApp app(home);
    const std::optional<std::uint16_t> port = testing::servedPort(app);
    ASSERT_TRUE(port) << app.log();
    const nlohmann::json project = testing::callTool(*port, home.database(), "create_project", {{"name", "Pier"}});
    ASSERT_TRUE(project.contains("id")) << project;

    const Asked adding =
        ask(*port, toolRequest(home.database(), "add_media", {{"paths", {clip.string()}}, {"project", project["id"]}}));
    ASSERT_TRUE(testing::eventually([&] { return drive.held(); })) << app.log();
    const Asked stacking =
        ask(*port, toolRequest(home.database(), "create_stack", {{"project", project["id"]}, {"name", "Keeper"}}));
    std::vector<Asked> reads;
    for (int read = 0; read < 100; ++read)
        reads.push_back(
            ask(*port, toolRequest(home.database(), read % 2 ? "studio_summary" : "search", {{"query", "harbour"}})));
    ::kill(app.pid(), SIGTERM);
    // The quit has begun once the copy stops taking later launches.
    ASSERT_TRUE(testing::eventually([] { return !fs::exists(RunningCopy::address().toStdString()); }));
    drive.answer();
    const auto answered = std::chrono::steady_clock::now();
    ASSERT_EQ(app.ended(), 0) << app.log();
    RecordProperty("quit_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now() - answered)
                                                   .count()));

    EXPECT_EQ(adding.answer().json()["result"]["isError"], false);
    EXPECT_EQ(stacking.answer().json()["result"]["isError"], false);
    int unread = 0;
    for (const Asked& read : reads) {
        const testing::Answer answer = read.answer();
        // Queued after the close began, a request finds the server gone;
        // before it, the read is refused unrun. None is run.
        if (answer.status != 200) continue;
        const nlohmann::json result = answer.json()["result"];
        EXPECT_EQ(result["isError"], true) << result;
        if (result["content"][0]["text"] == "Tarnix is quitting, so this was not read.") ++unread;
    }
    EXPECT_GT(unread, 0);
    Connection studio(home.database().string(), Connection::Access::reading);
    EXPECT_EQ(studio.int64Column("SELECT count(*) FROM stack WHERE name = 'Keeper'"), std::vector<std::int64_t>{1});
    EXPECT_EQ(studio.int64Column("SELECT count(*) FROM clip WHERE filename = 'A001.mov'"),
              std::vector<std::int64_t>{1});
}

// The studio thread held for ever by a call on a drive that stopped
// answering: the quit waits for the change it is inside, and a second
// request, by a signal or by the Quit of a later launch's alert, ends the
// process at once, keeping what was written, so that the next launch opens
// the studio.
TEST(Quit, HeldForEverByADriveASecondRequestEndsItAtOnceAndTheNextLaunchOpensTheStudio) {
    testing::LaunchHome home;
    enum class Again { signal, laterLaunch };
    std::size_t made = 0;
    for (const Again again : {Again::signal, Again::laterLaunch}) {
        SCOPED_TRACE(again == Again::signal ? "a second signal" : "the later launch's Quit");
        {
            const DeadDrive drive(home);
            testing::RunningApp app(home);
            const std::optional<std::uint16_t> port = testing::servedPort(app);
            ASSERT_TRUE(port) << app.log();
            const nlohmann::json project =
                testing::callTool(*port, home.database(), "create_project", {{"name", "Pier"}});
            ++made;
            const Asked adding = ask(
                *port, toolRequest(home.database(), "add_media",
                                   {{"paths", {(drive.folder / "A001.mov").string()}}, {"project", project["id"]}}));
            ASSERT_TRUE(testing::eventually([&] { return drive.held(); })) << app.log();

            ::kill(app.pid(), SIGTERM);
            // The quit has begun once the copy stops taking later launches.
            ASSERT_TRUE(testing::eventually([] { return !fs::exists(RunningCopy::address().toStdString()); }));
            ASSERT_FALSE(app.ended(std::chrono::seconds(1))) << "the first request waits for the change";
            if (again == Again::signal) {
                ::kill(app.pid(), SIGINT);
                ASSERT_EQ(app.ended(std::chrono::seconds(20)), 128 + SIGINT) << app.log();
            } else {
                // The later launch says that the studio is still closing.
                QTimer press;
                QObject::connect(&press, &QTimer::timeout, [] {
                    for (QWidget* shown : QApplication::topLevelWidgets())
                        if (auto* box = qobject_cast<QMessageBox*>(shown);
                            box && box->isVisible() && box->text() == "Tarnix is still closing the studio.")
                            box->buttons().front()->click();
                });
                press.start(50);
                EXPECT_EQ(RunningCopy::handOver({}), RunningCopy::Turn::givenUp);
                ASSERT_EQ(app.ended(std::chrono::seconds(20)), 128 + SIGTERM) << app.log();
            }
            EXPECT_EQ(adding.answer().status, 0) << "cut short unanswered";
        }
        // The next launch's log alone says where it serves.
        fs::remove(home.home / "tarnix.log");
        testing::RunningApp next(home);
        const std::optional<std::uint16_t> port = testing::servedPort(next);
        ASSERT_TRUE(port) << next.log();
        EXPECT_EQ(testing::callTool(*port, home.database(), "projects", nlohmann::json::object())["projects"].size(),
                  made);
        EXPECT_EQ(next.terminate(), 0) << next.log();
        fs::remove(home.home / "tarnix.log");
    }
}

} // namespace
} // namespace tarnix
