#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stop_token>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "serve_fixture.h"
#include "store/connection.h"
#include "store/sqlite_error.h"
#include "store/studio_fixture.h"
#include "store/studio_store.h"
#include "store/usage.h"
#include "support/logs.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;

// A server whose studio's write lock another process holds, while a thread
// of this process holding the store waits on that lock, again and again, as
// the indexing lanes do.
struct BusyStudio : ::testing::Test {
    void SetUp() override {
        testing::quietLogs();
        // The lane's every wait outlasts the test, and any answer given
        // without waiting for the lane, however loaded the machine.
        server.service.store->connection()->setBusyTimeout(3min);
        other.exec("BEGIN IMMEDIATE");
        lane = std::jthread([store = server.service.store](std::stop_token stop) {
            while (!stop.stop_requested()) {
                try {
                    recordTiming(*store, "lane", 1, std::nullopt);
                } catch (const SQLiteError&) {
                    // Tried again, as a lane does.
                }
            }
        });
        ASSERT_TRUE(testing::awaitWaitingForLock(*server.service.store));
    }
    void TearDown() override { other.exec("ROLLBACK"); }

    testing::ServerFixture server;
    Connection other{(server.folder / "Studio.sqlite").string()};
    std::jthread lane;
};

struct Timed {
    testing::Answer answer;
    std::chrono::steady_clock::duration took{};
};

Timed timedTrip(std::uint16_t port, const std::string& request) {
    const auto start = std::chrono::steady_clock::now();
    testing::Answer answer = testing::roundTrip(port, request);
    return {std::move(answer), std::chrono::steady_clock::now() - start};
}

// Reads answer from the reading connection; only a change says the studio
// is busy. Each is asked several times, as a user asks again.
TEST_F(BusyStudio, ReadsAnswerAndWritesSayTheStudioIsBusyWithoutWaitingForTheLane) {
    struct Case {
        const char* tool;
        nlohmann::json arguments;
        bool busy;
    };
    const Case cases[] = {
        {"status", nlohmann::json::object(), false},       {"indexing", nlohmann::json::object(), false},
        {"search", {{"query", "harbour at dusk"}}, false}, {"search", {{"query", ""}}, false},
        {"set_scope", {{"focus", "everything"}}, true},    {"create_project", {{"name", "Day 2"}}, true},
    };
    for (const Case& c : cases)
        for (int round = 0; round < 3; ++round) {
            const nlohmann::json call{{"jsonrpc", "2.0"},
                                      {"id", 1},
                                      {"method", "tools/call"},
                                      {"params", {{"name", c.tool}, {"arguments", c.arguments}}}};
            const std::string toolRequest = testing::requestText("POST", "/mcp", call.dump(), server.bearer());
            const std::string healthRequest = testing::requestText("GET", "/health");
            // Asked together: the health check waits for the same studio thread.
            const auto [asked, health] = server.serving([&] {
                auto toolTrip = std::async(std::launch::async, timedTrip, server.address.port, toolRequest);
                auto healthTrip = std::async(std::launch::async, timedTrip, server.address.port, healthRequest);
                return std::pair{toolTrip.get(), healthTrip.get()};
            });
            const std::string name = std::string(c.tool) + " " + c.arguments.dump() + " round " + std::to_string(round);
            EXPECT_LT(asked.took, 1min) << name;
            ASSERT_EQ(asked.answer.status, 200) << name;
            const nlohmann::json result = asked.answer.json()["result"];
            EXPECT_EQ(result["isError"], c.busy) << name << ": " << result.dump();
            if (c.busy) {
                EXPECT_EQ(result["content"][0]["text"], "The studio is busy. Try again.") << name;
            }
            EXPECT_LT(health.took, 1min) << name;
            EXPECT_EQ(health.answer.status, 200) << name;
        }
}

} // namespace
} // namespace tarnix
