#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "serve/mcp_tools.h"
#include "serve/tarnix_server.h"
#include "support/studio_fixture.h"

namespace tarnix::testing {

// The sentence of what `attempt` throws, or "" when it returns.
template <class Attempt>
std::string failureOf(Attempt&& attempt) {
    try {
        attempt();
        return "";
    } catch (const std::exception& error) {
        return error.what();
    }
}

// A tool called in-process as the server calls it: the object it answers,
// waited for on the studio's own queue when its command finishes off the
// main thread, or the error it fails with, thrown.
inline nlohmann::json callTool(std::string_view name, const nlohmann::json& arguments, Studio& studio) {
    auto outcome = std::make_shared<std::optional<std::future<nlohmann::json>>>();
    MCPTools::call(name, arguments, studio,
                   [outcome](std::future<nlohmann::json> answer) { *outcome = std::move(answer); });
    if (!*outcome && !drainUntil(dynamic_cast<LoopMainQueue&>(studio.mainQueue), [&] { return outcome->has_value(); }))
        throw std::runtime_error("no answer from " + std::string(name) + " within a minute");
    return (*outcome)->get();
}

// The tools called in-process on the fixture's `studio`, as the server calls
// them. A fixture that adds to every call's arguments defines its own `call`;
// `refusal` goes through it.
template <class Fixture>
struct ToolCalls {
    nlohmann::json call(std::string_view name, nlohmann::json arguments = nlohmann::json::object()) {
        return callTool(name, arguments, static_cast<Fixture&>(*this).studio);
    }

    // The sentence the tool fails with, or "" when it answers.
    std::string refusal(std::string_view name, nlohmann::json arguments) {
        return failureOf([&] { static_cast<Fixture&>(*this).call(name, std::move(arguments)); });
    }
};

// What came back on one connection, read until the server closed it.
struct Answer {
    int status = 0; // 0 when the connection closed without an answer
    std::string statusLine;
    std::map<std::string, std::string> headers;
    std::string body;

    nlohmann::json json() const { return nlohmann::json::parse(body); }
};

inline int connectTo(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline void sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        auto sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

inline Answer readAnswer(int fd) {
    std::string raw;
    char chunk[65536];
    for (;;) {
        auto count = ::recv(fd, chunk, sizeof chunk, 0);
        if (count <= 0) break;
        raw.append(chunk, static_cast<std::size_t>(count));
    }
    ::close(fd);
    Answer answer;
    auto end = raw.find("\r\n\r\n");
    if (end == std::string::npos) return answer;
    std::string head = raw.substr(0, end);
    answer.body = raw.substr(end + 4);
    std::size_t lineEnd = head.find("\r\n");
    answer.statusLine = head.substr(0, lineEnd);
    answer.status = std::stoi(answer.statusLine.substr(9, 3));
    while (lineEnd != std::string::npos) {
        std::size_t next = head.find("\r\n", lineEnd + 2);
        std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
        auto colon = line.find(": ");
        answer.headers[line.substr(0, colon)] = line.substr(colon + 2);
        lineEnd = next;
    }
    return answer;
}

// Sends the bytes on a new connection and reads the answer.
inline Answer roundTrip(std::uint16_t port, std::string_view bytes) {
    int fd = connectTo(port);
    if (fd < 0) return {};
    sendAll(fd, bytes);
    return readAnswer(fd);
}

inline std::string requestText(std::string_view method, std::string_view target, std::string_view body = {},
                               const std::map<std::string, std::string>& headers = {}) {
    std::string text = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nhost: 127.0.0.1\r\n";
    for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
    text += "content-length: " + std::to_string(body.size()) + "\r\n\r\n";
    text += body;
    return text;
}

// A server on an ephemeral port over a real studio, its main thread the
// test's own: requests are sent from another thread while the test runs
// the main queue.
struct ServerFixture {
    explicit ServerFixture(StudioAdapters adapters = plainAdapters(), std::shared_ptr<HTTPListener> listener = nullptr)
        : service(std::move(adapters)), listener(std::move(listener)) {}

    StudioService service;
    std::shared_ptr<HTTPListener> listener; // the server's own when none is given
    std::filesystem::path folder = service.dir / "Test.tarnixstudio";
    TarnixServer server{service.studio, folder, 0, service.queue, listener};
    ServerAddress address = server.start();

    // Runs the main queue until the work done on another thread ends.
    template <typename Work>
    auto serving(Work work) {
        auto done = std::async(std::launch::async, std::move(work));
        while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) service.queue.drain();
        return done.get();
    }

    Answer send(std::string_view bytes) {
        std::string copy(bytes);
        return serving([this, copy] { return roundTrip(address.port, copy); });
    }

    std::map<std::string, std::string> bearer() const { return {{"authorization", "Bearer " + address.token}}; }

    Answer call(std::string_view method, std::string_view target, std::string_view body = {},
                std::map<std::string, std::string> headers = {}) {
        return send(requestText(method, target, body, headers));
    }
    Answer authorizedCall(std::string_view method, std::string_view target, std::string_view body = {}) {
        return call(method, target, body, bearer());
    }
    // A JSON-RPC request on "/mcp", its answer's body parsed.
    nlohmann::json rpc(const nlohmann::json& message) {
        return nlohmann::json::parse(authorizedCall("POST", "/mcp", message.dump()).body);
    }
};

} // namespace tarnix::testing
