#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/launch_fixture.h"

namespace tarnix::testing {

// One call of a tool on the application's server, as an assistant makes it;
// the answer's JSON, null when the server did not answer.
inline nlohmann::json callTool(std::uint16_t port, const std::string& token, const std::string& tool,
                               const nlohmann::json& arguments) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return nullptr;
    }
    const std::string body = arguments.dump();
    std::string request = "POST /call/";
    request += tool;
    request += " HTTP/1.1\r\nhost: 127.0.0.1\r\nauthorization: Bearer ";
    request += token;
    request += "\r\ncontent-type: application/json\r\ncontent-length: ";
    request += std::to_string(body.size());
    request += "\r\nconnection: close\r\n\r\n";
    request += body;
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char chunk[65536];
    for (ssize_t got; (got = ::recv(fd, chunk, sizeof chunk, 0)) > 0;)
        answer.append(chunk, static_cast<std::size_t>(got));
    ::close(fd);
    const auto start = answer.find("\r\n\r\n");
    if (start == std::string::npos) return nullptr;
    return nlohmann::json::parse(answer.substr(start + 4), nullptr, false);
}

// The launched application's studio with one short clip, indexed, in the
// current project and in search.
struct StudioWithAClip {
    explicit StudioWithAClip(Launch& launch) {
        std::ifstream discovery(launch.database().parent_path() / "serve.json");
        const auto served =
            nlohmann::json::parse(std::string{std::istreambuf_iterator<char>(discovery), {}}, nullptr, false);
        if (!served.is_object()) {
            failure = "no serve.json";
            return;
        }
        token = served.value("token", "");
        const std::filesystem::path clip = launch.home / "Harbour.mp4";
        const std::string make = "ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=320x180:rate=25:duration=3 -f "
                                 "lavfi -i sine=frequency=440:duration=3 -c:v libx264 -pix_fmt yuv420p -c:a aac "
                                 "-shortest '" +
                                 clip.string() + "'";
        if (std::system(make.c_str()) != 0) {
            failure = "no clip";
            return;
        }
        results = launch.serving([&] {
            const auto project = callTool(AppDelegate::serverPort, token, "create_project", {{"name", "Harbour"}});
            if (!project.is_object() || !project.contains("id")) return false;
            callTool(AppDelegate::serverPort, token, "set_current_project", {{"project", project["id"]}});
            callTool(AppDelegate::serverPort, token, "set_scope", {{"focus", "everything"}});
            callTool(AppDelegate::serverPort, token, "add_media",
                     {{"project", project["id"]}, {"paths", {clip.string()}}});
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
            while (std::chrono::steady_clock::now() < deadline) {
                const auto found = callTool(AppDelegate::serverPort, token, "search", {{"query", ""}});
                if (found.is_object() && found.contains("results") && !found["results"].empty()) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            return false;
        });
        if (!results) failure = "the clip was not indexed in time";
    }

    std::string token;
    bool results = false;
    std::string failure;
};

} // namespace tarnix::testing
