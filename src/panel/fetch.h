#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tarnix {

// One HTTP request of the panel to the application's server, started at
// once and waited for later. It finishes exactly once, on a thread of its
// own (never the GUI thread, so a drop that waits there cannot stall it),
// with bytes, an error text or neither; any number of waiters read that
// outcome, now or later. Held by shared pointer: the request keeps its
// fetch alive until it completes.
class Fetch {
public:
    using Bytes = std::string;
    // Turns the answer's bytes into the bytes kept; throws a failure whose
    // text becomes the fetch's error.
    using Transform = std::function<Bytes(const Bytes&)>;

    struct Request {
        std::string url;
        std::string method = "GET";
        std::map<std::string, std::string> headers;
        Bytes body;
        std::chrono::milliseconds timeout{60'000};
    };

    // How long a waiter, and a document request, waits.
    static constexpr std::chrono::seconds patience{8};

    // Starts the request and returns without waiting.
    static std::shared_ptr<Fetch> start(Request request, Transform transform);
    // The document request of a page message ("url", "token", "body"), or
    // none when the message holds no valid one.
    static std::shared_ptr<Fetch> post(const nlohmann::json& message);
    // A plain GET of a picture; its bytes as they come.
    static std::shared_ptr<Fetch> picture(const std::string& url);

    // Only http to localhost, 127.0.0.1 or ::1 may be fetched.
    static bool isLoopback(const std::string& url);
    // The document of an "export_ranges" answer: the UTF-8 bytes of "xml".
    static Bytes documentFromAnswer(const Bytes& answer);

    // Blocks the calling thread (never the GUI thread) until the fetch has
    // finished or the time has passed; its bytes, or none.
    std::optional<Bytes> wait(std::chrono::milliseconds longest = patience) const;
    // Whether it has finished, without waiting.
    bool finished() const;
    std::optional<Bytes> data() const;
    std::optional<std::string> error() const;

    // Used by start(): a fetch is only made running.
    Fetch() = default;
    Fetch(const Fetch&) = delete;
    Fetch& operator=(const Fetch&) = delete;

private:
    void finish(std::optional<Bytes> data, std::optional<std::string> error);

    mutable std::mutex lock_;
    mutable std::condition_variable done_;
    bool finished_ = false;
    std::optional<Bytes> data_;
    std::optional<std::string> error_;
};

} // namespace tarnix
