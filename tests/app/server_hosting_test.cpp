#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/launch_fixture.h"
#include "app/running_app.h"
#include "serve/serve_fixture.h"
#include "store/connection.h"
#include "support/logs.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

nlohmann::json discovery(const fs::path& database) {
    return nlohmann::json::parse(testing::contents(database.parent_path() / "serve.json"));
}

TEST(ServerHosting, TheApplicationServesItsStudioAndASecondCopyRunsWithout) {
    testing::LaunchHome home;
    testing::RunningApp first(home);
    ASSERT_TRUE(first.logged("serving the command layer on http://127.0.0.1:7749"));
    EXPECT_TRUE(first.logged("launched in "));

    const fs::path serveFile = home.database().parent_path() / "serve.json";
    EXPECT_TRUE(fs::exists(home.database()));
    EXPECT_EQ(fs::status(serveFile).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const nlohmann::json found = discovery(home.database());
    EXPECT_EQ(found["url"], "http://127.0.0.1:7749");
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
            testing::roundTrip(AppDelegate::serverPort, testing::requestText("POST", "/mcp", request.dump(), bearer));
        ASSERT_EQ(answer.status, 200) << method;
        EXPECT_TRUE(answer.json().contains("result")) << method << answer.body;
    }

    // A second copy on the same studio finds the port taken and runs on.
    testing::Launch second;
    second.run();
    ASSERT_NE(second.delegate.studio, nullptr);
    EXPECT_EQ(second.delegate.server, nullptr);
    EXPECT_TRUE(testing::loggedStartingWith("not serving: "));
    QGuiApplication::clipboard()->setText("before");
    for (auto copy : {&AppDelegate::copyPanelToken, &AppDelegate::resetPanelToken}) {
        second.alerts.clear();
        (second.delegate.*copy)();
        ASSERT_EQ(second.alerts.size(), 1u);
        EXPECT_EQ(second.alerts[0].message, "Panels Can't Connect");
        EXPECT_EQ(second.alerts[0].informative, "Another copy of Tarnix is open. Quit it, then reopen this one.");
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    }
    EXPECT_FALSE(second.exitCode);
    // Terminated, the first closes its studio and server and ends well.
    EXPECT_EQ(first.terminate(), 0);
}

TEST(ServerHosting, ResettingThePanelTokenKeepsTheAddress) {
    testing::Launch launch;
    launch.run();
    ASSERT_NE(launch.delegate.server, nullptr);
    const std::regex pasted("http://127\\.0\\.0\\.1:7749 ([0-9a-f]{64})");

    launch.delegate.copyPanelToken();
    std::smatch before;
    const std::string first = QGuiApplication::clipboard()->text().toStdString();
    ASSERT_TRUE(std::regex_match(first, before, pasted)) << first;
    EXPECT_EQ(discovery(launch.database())["token"], before[1].str());

    launch.delegate.resetPanelToken();
    std::smatch after;
    const std::string second = QGuiApplication::clipboard()->text().toStdString();
    ASSERT_TRUE(std::regex_match(second, after, pasted)) << second;
    EXPECT_NE(after[1].str(), before[1].str());
    EXPECT_EQ(discovery(launch.database())["token"], after[1].str());
    EXPECT_EQ(discovery(launch.database())["port"], 7749);
    EXPECT_TRUE(launch.alerts.empty());
}

TEST(ServerHosting, APanelPairsOnlyWhenTheUserAllows) {
    testing::Launch launch;
    launch.run();
    ASSERT_NE(launch.delegate.server, nullptr);
    struct Case {
        int answer;
        int status;
    };
    // Allow, Don't Allow, and the alert closed another way.
    for (const Case c : {Case{0, 200}, Case{1, 403}, Case{-1, 403}}) {
        launch.alerts.clear();
        launch.answer = c.answer;
        const testing::Answer answer = launch.serving([] {
            return testing::roundTrip(AppDelegate::serverPort,
                                      testing::requestText("POST", "/pair", R"({"name": "Cutting Room"})"));
        });
        EXPECT_EQ(answer.status, c.status) << c.answer;
        EXPECT_EQ(answer.json().contains("token"), c.status == 200) << answer.body;
        ASSERT_EQ(launch.alerts.size(), 1u);
        EXPECT_EQ(launch.alerts[0].message, "Allow Cutting Room to Use Tarnix?");
        EXPECT_EQ(launch.alerts[0].informative, "It will be able to search, change stacks and export in this studio.");
        EXPECT_EQ(launch.alerts[0].buttons, (QStringList{"Allow", "Don't Allow"}));
    }
}

} // namespace
} // namespace tarnix
