/*
 * Prepares a launched application for the panel tests by talking to its server as a client would.
 * StudioWithAClip reads the token from the discovery file, makes a clip with ffmpeg, and then uses
 * callTool to create a project, add the clip and search until it turns up. The work is done in the
 * constructor, which asserts nothing: a test checks results first and prints failure when it is
 * false.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/launch_fixture.h"
#include "serve/serve_fixture.h"

namespace tarnix::testing {

// One call of a tool on the application's server, as an assistant makes it;
// the answer's JSON, null when the server did not answer.
inline nlohmann::json callTool(std::uint16_t port, const std::string& token, const std::string& tool,
                               const nlohmann::json& arguments) {
    // The request asks the server to close the connection after its answer.
    const Answer answer = roundTrip(port, requestText("POST", "/call/" + tool, arguments.dump(),
                                                      {{"authorization", "Bearer " + token},
                                                       {"content-type", "application/json"},
                                                       {"connection", "close"}}));
    if (answer.status == 0) return nullptr;
    // Text that is no JSON gives a discarded value instead of an exception. is_object() is false
    // for that and for null, so one check covers both.
    return nlohmann::json::parse(answer.body, nullptr, false);
}

// The launched application's studio with one short clip, indexed, in the
// current project and in search.
struct StudioWithAClip {
    explicit StudioWithAClip(Launch& launch) {
        // The file lies beside the database. If it is missing, the text is empty, does not parse,
        // and ends in "no serve.json" below.
        std::ifstream discovery(launch.database().parent_path() / "serve.json");
        const auto served =
            nlohmann::json::parse(std::string{std::istreambuf_iterator<char>(discovery), {}}, nullptr, false);
        if (!served.is_object()) {
            failure = "no serve.json";
            return;
        }
        token = served.value("token", "");
        const std::filesystem::path clip = launch.home / "Harbour.mp4";
        // Three seconds of test picture and tone, made on the spot. The single quotes keep a path
        // with spaces one argument for the shell.
        const std::string make = "ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=320x180:rate=25:duration=3 -f "
                                 "lavfi -i sine=frequency=440:duration=3 -c:v libx264 -pix_fmt yuv420p -c:a aac "
                                 "-shortest '" +
                                 clip.string() + "'";
        if (std::system(make.c_str()) != 0) {
            failure = "no clip";
            return;
        }
        const std::uint16_t port = launch.port();
        results = launch.serving([&] {
            const auto project = callTool(port, token, "create_project", {{"name", "Harbour"}});
            if (!project.is_object() || !project.contains("id")) return false;
            callTool(port, token, "set_current_project", {{"project", project["id"]}});
            callTool(port, token, "set_scope", {{"focus", "everything"}});
            callTool(port, token, "add_media", {{"project", project["id"]}, {"paths", {clip.string()}}});
            // The search is asked again every 200 ms for up to 90 seconds, because the clip is
            // found there some time after add_media was called.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
            while (std::chrono::steady_clock::now() < deadline) {
                const auto found = callTool(port, token, "search", {{"query", ""}});
                if (found.is_object() && found.contains("results") && !found["results"].empty()) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            return false;
        });
        // Also the message when create_project gave no id, since the function returns false there
        // too.
        if (!results) failure = "the clip was not indexed in time";
    }

    std::string token;
    bool results = false;
    std::string failure;
};

} // namespace tarnix::testing
