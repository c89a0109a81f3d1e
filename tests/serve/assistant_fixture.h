#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "serve_fixture.h"

namespace tarnix::testing {

// An assistant's session: every tool is called over the loopback endpoint.
struct Assistant {
    explicit Assistant(StudioAdapters adapters) : server(std::move(adapters)) {}

    ServerFixture server;
    std::int64_t nextID = 1;

    nlohmann::json rpc(const std::string& method, nlohmann::json params = nlohmann::json::object()) {
        return server.rpc({{"jsonrpc", "2.0"}, {"id", nextID++}, {"method", method}, {"params", std::move(params)}});
    }
    // The tool's result: its structured answer, or its error text.
    nlohmann::json tool(const std::string& name, nlohmann::json arguments) {
        nlohmann::json answer = rpc("tools/call", {{"name", name}, {"arguments", std::move(arguments)}});
        if (answer.contains("error")) return answer["error"]["message"];
        const nlohmann::json& result = answer["result"];
        if (result.value("isError", false)) return result["content"][0]["text"];
        return result["structuredContent"];
    }

    // Asks again until the answer satisfies `done`, or gives up after the
    // patience; answers the last answer.
    template <typename Done>
    nlohmann::json until(const std::string& name, const nlohmann::json& arguments, Done done,
                         std::chrono::seconds patience = std::chrono::seconds(60)) {
        const auto giveUp = std::chrono::steady_clock::now() + patience;
        nlohmann::json answer = tool(name, arguments);
        while (!done(answer) && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            answer = tool(name, arguments);
        }
        return answer;
    }

    // Polls "indexing" for the project until it has clips, every one is in
    // the indexed group and none is claimed: a stage writes its last state
    // a moment before it lets go of the clip.
    nlohmann::json untilIndexed(std::int64_t project, std::chrono::seconds patience = std::chrono::seconds(60)) {
        return until(
            "indexing", {{"project", project}},
            [](const nlohmann::json& answer) {
                if (!answer.is_object() || answer["counts"]["clips"] == 0 ||
                    answer["counts"]["indexed"] != answer["counts"]["clips"])
                    return false;
                return std::all_of(answer["clips"].begin(), answer["clips"].end(),
                                   [](const nlohmann::json& clip) { return clip["claim"] == "none"; });
            },
            patience);
    }
};

} // namespace tarnix::testing
