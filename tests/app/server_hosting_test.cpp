#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/launch_fixture.h"
#include "app/link/qt_main_queue.h"
#include "app/running_app.h"
#include "app/studio_on_thread.h"
#include "serve/serve_fixture.h"
#include "store/connection.h"
#include "store/projects.h"
#include "store/studio_store.h"
#include "support/logs.h"
#include "support/scoped_variable.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

using testing::callTool;
using testing::discovery;
using testing::servedPort;

// A port that nothing listens on now, for a test that must hand one port
// to two programs in turn; the system keeps it from others only while the
// probe holds it.
std::uint16_t freePort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

// Made as the program makes it, the delegate serves on the one port panels
// and assistant programs look for; only tests give it another.
TEST(ServerHosting, TheProgramListensOnThePortPanelsLookFor) {
    testing::LaunchHome home;
    QtMainQueue queue;
    AppDelegate delegate(queue);
    EXPECT_EQ(delegate.hosting().listeningPort, 7749);
}

TEST(ServerHosting, TheApplicationServesItsStudioAndASecondCopyRunsWithout) {
    testing::LaunchHome home;
    testing::RunningApp first(home);
    const std::optional<std::uint16_t> port = servedPort(first);
    ASSERT_TRUE(port) << first.log();
    EXPECT_TRUE(first.logged("launched in "));

    const fs::path serveFile = home.database().parent_path() / "serve.json";
    EXPECT_TRUE(fs::exists(home.database()));
    EXPECT_EQ(fs::status(serveFile).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const nlohmann::json found = discovery(home.database());
    const std::string url = "http://127.0.0.1:" + std::to_string(*port);
    EXPECT_EQ(found["url"], url);
    EXPECT_EQ(found["mcp"], url + "/mcp");
    EXPECT_EQ(found["port"], *port);
    // The timing row is written once the window is up, soon after.
    EXPECT_TRUE(testing::eventually([&] {
        Connection studio(home.database().string());
        return studio.rows("SELECT count(*) FROM timing WHERE action = 'launch'", {},
                           [](const Statement& row) { return row.int64(0); }) == std::vector<std::int64_t>{1};
    }));
    const std::map<std::string, std::string> bearer{{"authorization", "Bearer " + found["token"].get<std::string>()}};
    for (const char* method : {"initialize", "tools/list"}) {
        const nlohmann::json request{
            {"jsonrpc", "2.0"}, {"id", 1}, {"method", method}, {"params", nlohmann::json::object()}};
        const testing::Answer answer =
            testing::roundTrip(*port, testing::requestText("POST", "/mcp", request.dump(), bearer));
        ASSERT_EQ(answer.status, 200) << method;
        EXPECT_TRUE(answer.json().contains("result")) << method << answer.body;
    }

    // A second copy on the same studio finds the port taken and runs on.
    testing::Launch second;
    second.delegate.hosting().listeningPort = *port;
    second.run();
    ASSERT_NE(second.delegate.studio, nullptr);
    EXPECT_EQ(second.delegate.hosting().server, nullptr);
    EXPECT_TRUE(testing::loggedStartingWith("not serving: "));
    QGuiApplication::clipboard()->setText("before");
    for (auto copy : {&ServerHosting::copyPanelToken, &ServerHosting::resetPanelToken}) {
        second.alerts.clear();
        (second.delegate.hosting().*copy)();
        ASSERT_TRUE(testing::processEventsUntil([&] { return !second.alerts.empty(); }));
        ASSERT_EQ(second.alerts.size(), 1u);
        EXPECT_EQ(second.alerts[0].message, "Panels Can't Connect");
        EXPECT_EQ(second.alerts[0].informative, "Another copy of Tarnix is open. Quit it, then reopen this one.");
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    }
    EXPECT_FALSE(second.exitCode);
    // Terminated, the first closes its studio and server and ends well.
    EXPECT_EQ(first.terminate(), 0);
}

// A studio's discovery file as a copy serving it on `port` writes it.
void writeDiscoveryOf(const fs::path& database, std::uint16_t port, const std::string& token) {
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    fs::create_directories(database.parent_path());
    const fs::path file = database.parent_path() / "serve.json";
    std::ofstream(file) << nlohmann::json{{"mcp", url + "/mcp"}, {"port", port}, {"token", token}, {"url", url}};
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
}

// A copy that finds its port held leaves no address in its studio's
// discovery file that sends panels to whatever holds the port, unless that
// is a copy serving this same studio (it takes the studio's token); the
// token stays for the next copy that serves the studio.
TEST(ServerHosting, ACopyThatCannotServeLeavesNoAddressOfAnother) {
    testing::ServerFixture peer;
    // Listens and never answers, as a program not ours may.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof bound;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&bound), length), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&bound), &length);
    const std::uint16_t silentPort = ntohs(bound.sin_port);
    const std::string ours(64, 'a');

    struct Case {
        const char* holder;
        std::uint16_t port;
        std::string token;
        bool kept;
    };
    const Case cases[] = {
        {"a copy serving another studio", peer.address.port, ours, false},
        {"a program not ours", silentPort, ours, false},
        {"a copy serving this studio", peer.address.port, peer.address.token, true},
    };
    for (const Case& at : cases) {
        SCOPED_TRACE(at.holder);
        testing::Launch launch;
        writeDiscoveryOf(launch.database(), at.port, at.token);
        const nlohmann::json before = discovery(launch.database());
        launch.delegate.hosting().listeningPort = at.port;
        launch.run();
        ASSERT_NE(launch.delegate.studio, nullptr);
        ASSERT_EQ(launch.delegate.hosting().server, nullptr);
        const nlohmann::json tokenOnly{{"token", at.token}};
        EXPECT_EQ(discovery(launch.database()), at.kept ? before : tokenOnly);
        EXPECT_EQ(fs::status(launch.database().parent_path() / "serve.json").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        if (at.kept) continue;
        // The next copy, on a port of its own, serves the studio with the
        // token panels paired with.
        const std::unique_ptr<AppDelegate> next = launch.relaunched();
        ASSERT_NE(next->studio, nullptr);
        const nlohmann::json served = discovery(launch.database());
        EXPECT_EQ(served["token"], at.token);
        EXPECT_NE(served["port"], at.port);
    }
    ::close(silent);
}

// Opening another studio relaunches: the new copy must not inherit the old
// one's listening socket, which would keep the port from it for good.
TEST(ServerHosting, ACopyRelaunchedIntoAnotherStudioServesIt) {
    testing::LaunchHome home;
    testing::adoptOrphans();
    // The copy the first one starts in its place listens where it did.
    const std::uint16_t port = freePort();
    const testing::ScopedVariable listening("TARNIX_TEST_PORT", std::to_string(port));
    testing::RunningApp first(home);
    ASSERT_EQ(servedPort(first), port) << first.log();
    const pid_t replaced = first.pid();

    // Opened from the desktop, the package reaches the running copy, which
    // relaunches into its studio and ends.
    const fs::path other = home.home / "Other.tarnixstudio";
    { StudioStore made(other / "Studio.sqlite"); }
    testing::RunningApp opener(home, {other.string()});
    EXPECT_EQ(opener.ended(), 0);
    EXPECT_EQ(first.ended(), 0);
    const std::unique_ptr<testing::RunningApp> relaunched =
        testing::RunningApp::relaunchOf(replaced, home.home / "tarnix.log");
    ASSERT_NE(relaunched, nullptr);

    const fs::path database = other / "Studio.sqlite";
    ASSERT_TRUE(testing::eventually([&] { return fs::exists(other / "serve.json"); })) << relaunched->log();
    const std::map<std::string, std::string> bearer{
        {"authorization", "Bearer " + discovery(database)["token"].get<std::string>()}};
    const nlohmann::json request{
        {"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/list"}, {"params", nlohmann::json::object()}};
    const testing::Answer answer =
        testing::roundTrip(port, testing::requestText("POST", "/mcp", request.dump(), bearer));
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.json().contains("result")) << answer.body;
    EXPECT_EQ(relaunched->log().find("not serving"), std::string::npos) << relaunched->log();

    // It is the running copy now: a later launch hands over to it and ends.
    testing::RunningApp later(home);
    EXPECT_EQ(later.ended(), 0);
    EXPECT_EQ(relaunched->terminate(), 0);
}

TEST(ServerHosting, AssistantsAreAnsweredWhileTheWindowsAreBusyAndWindowsWhileAnAssistantIsServed) {
    testing::Launch launch;
    launch.run();
    ASSERT_NE(launch.delegate.hosting().server, nullptr);
    const std::uint16_t port = launch.port();
    const nlohmann::json created = launch.serving([&] {
        return callTool(port, launch.database(), "create_project", {{"name", "Harbour"}});
    });
    ASSERT_TRUE(created.contains("id")) << created;

    // The GUI thread does nothing else until the assistant is answered.
    auto clips = std::async(std::launch::async, [&] {
        return callTool(port, launch.database(), "clips", {{"project", created["id"]}});
    });
    ASSERT_EQ(clips.wait_for(testing::patience), std::future_status::ready) << "the assistant waited for the windows";
    const nlohmann::json answer = clips.get();
    EXPECT_TRUE(answer.is_object() || answer.is_array()) << answer;

    // A request the server is still reading leaves a window's command to be
    // answered meanwhile, and is answered itself once whole.
    const std::string token = discovery(launch.database())["token"].get<std::string>();
    const std::string request = testing::requestText(
        "POST", "/mcp", R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})", {{"authorization", "Bearer " + token}});
    const int connection = testing::connectTo(port);
    ASSERT_GE(connection, 0);
    testing::sendAll(connection, std::string_view(request).substr(0, request.size() - 8));
    std::optional<std::size_t> projects;
    launch.delegate.link->call(
        launch.delegate.windows().main->window(), [](Studio& studio) { return tarnix::projects(*studio.store).size(); },
        [&projects](std::size_t count) { projects = count; });
    ASSERT_TRUE(testing::processEventsUntil([&] { return projects.has_value(); }));
    EXPECT_EQ(projects, 1u);
    testing::sendAll(connection, std::string_view(request).substr(request.size() - 8));
    EXPECT_EQ(testing::readAnswer(connection).status, 200);
}

TEST(ServerHosting, ResettingThePanelTokenKeepsTheAddress) {
    testing::Launch launch;
    launch.run();
    ASSERT_NE(launch.delegate.hosting().server, nullptr);
    const std::uint16_t port = launch.port();
    const std::regex pasted("http://127\\.0\\.0\\.1:" + std::to_string(port) + " ([0-9a-f]{64})");

    // Chosen from the menu bar, the item reaches the application delegate.
    QGuiApplication::clipboard()->clear();
    launch.delegate.mainMenu->item("copyPanelToken")->trigger();
    ASSERT_TRUE(testing::processEventsUntil([] { return !QGuiApplication::clipboard()->text().isEmpty(); }));
    std::smatch before;
    const std::string first = QGuiApplication::clipboard()->text().toStdString();
    ASSERT_TRUE(std::regex_match(first, before, pasted)) << first;
    EXPECT_EQ(discovery(launch.database())["token"], before[1].str());

    launch.delegate.mainMenu->item("resetPanelToken")->trigger();
    ASSERT_TRUE(
        testing::processEventsUntil([&] { return QGuiApplication::clipboard()->text().toStdString() != first; }));
    std::smatch after;
    const std::string second = QGuiApplication::clipboard()->text().toStdString();
    ASSERT_TRUE(std::regex_match(second, after, pasted)) << second;
    EXPECT_NE(after[1].str(), before[1].str());
    EXPECT_EQ(discovery(launch.database())["token"], after[1].str());
    EXPECT_EQ(discovery(launch.database())["port"], port);
    EXPECT_TRUE(launch.alerts.empty());
}

TEST(ServerHosting, APanelPairsOnlyWhenTheUserAllows) {
    testing::Launch launch;
    launch.run();
    ASSERT_NE(launch.delegate.hosting().server, nullptr);
    const std::uint16_t port = launch.port();
    struct Case {
        int answer;
        int status;
    };
    // Allow, Don't Allow, and the alert closed another way.
    for (const Case c : {Case{0, 200}, Case{1, 403}, Case{-1, 403}}) {
        launch.alerts.clear();
        launch.answer = c.answer;
        const testing::Answer answer = launch.serving([port] {
            return testing::roundTrip(port, testing::requestText("POST", "/pair", R"({"name": "Cutting Room"})"));
        });
        EXPECT_EQ(answer.status, c.status) << c.answer;
        EXPECT_EQ(answer.json().contains("token"), c.status == 200) << answer.body;
        ASSERT_EQ(launch.alerts.size(), 1u);
        EXPECT_EQ(launch.alerts[0].message, "Allow Cutting Room to Use Tarnix?");
        EXPECT_EQ(launch.alerts[0].informative, "It will be able to search, change stacks and export in this studio.");
        EXPECT_EQ(launch.alerts[0].buttons, (QStringList{"Allow", "Don't Allow"}));
    }
}

// Any page can ask to pair, so a key pressed by habit must not hand the
// studio over: Return and Escape both answer "Don't Allow".
TEST(ServerHosting, KeysOnThePairingQuestionDoNotAllow) {
    testing::Launch launch;
    launch.run();
    launch.answer = 1;
    const std::uint16_t port = launch.port();
    launch.serving([port] {
        return testing::roundTrip(port, testing::requestText("POST", "/pair", R"({"name": "Cutting Room"})"));
    });
    ASSERT_EQ(launch.alerts.size(), 1u);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        const std::unique_ptr<QMessageBox> box = alertBox(launch.alerts[0]);
        box->show();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(box.get(), &press);
        EXPECT_EQ(alertAnswer(*box), 1) << key;
    }
}

// A question closes unanswered, as "Don't Allow", when the page that asked
// goes away or when nobody answers it in time; either way the next page to
// ask is asked.
TEST(ServerHosting, APairingQuestionEndsWhenItsPageHangsUpOrNobodyAnswers) {
    struct Case {
        bool hangsUp;
        std::chrono::milliseconds patience;
    };
    // Hanging up ends the question long before its patience runs out.
    for (const Case c : {Case{true, std::chrono::minutes(10)}, Case{false, std::chrono::milliseconds(200)}}) {
        testing::Launch launch;
        launch.run();
        launch.delegate.hosting().pairingPatience = c.patience;
        const std::uint16_t port = launch.port();
        std::atomic<bool> shown = false;
        bool closedFromOutside = false;
        launch.answering = [&](const Alert& alert) {
            if (launch.alerts.size() > 1) return 1;
            if (alert.onShown) alert.onShown([&] { closedFromOutside = true; });
            shown = true;
            testing::processEventsUntil([&] { return closedFromOutside; });
            return -1;
        };
        const auto [first, next] = launch.serving([&] {
            const int asking = testing::connectTo(port);
            testing::sendAll(asking, testing::requestText("POST", "/pair", R"({"name": "Cutting Room"})"));
            std::optional<int> answered;
            if (c.hangsUp) {
                const auto giveUp = std::chrono::steady_clock::now() + testing::patience;
                while (!shown && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ::close(asking);
            } else {
                answered = testing::readAnswer(asking).status;
            }
            return std::pair(answered,
                             testing::roundTrip(port, testing::requestText("POST", "/pair", R"({"name": "Grading"})")));
        });
        EXPECT_TRUE(closedFromOutside) << c.hangsUp;
        if (!c.hangsUp) {
            EXPECT_EQ(first, 403);
        }
        EXPECT_EQ(next.status, 403) << c.hangsUp;
        ASSERT_EQ(launch.alerts.size(), 2u) << c.hangsUp;
        EXPECT_EQ(launch.alerts[1].message, "Allow Grading to Use Tarnix?");
    }
}

} // namespace
} // namespace tarnix
