#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "serve/http_message.h"

namespace tarnix {

// The answer side of one connection, handed to the handler with its request.
class HTTPReply {
public:
    using Send = std::function<void(HTTPResponse)>;
    using Watch = std::function<void(std::function<void()>)>;

    HTTPReply() = default;
    HTTPReply(Send send, Watch watch) : send_(std::move(send)), watch_(std::move(watch)) {}

    // Sends the one answer of the connection; callable from any thread, once.
    void operator()(HTTPResponse response) const {
        if (send_) send_(std::move(response));
    }
    // Calls `then` once, on the listener's thread, when the client closes
    // its side of the connection before the answer is sent (at once when
    // it already has): for a handler whose answer waits on something the
    // client may stop waiting for. Callable from any thread.
    void onHangUp(std::function<void()> then) const {
        if (watch_) watch_(std::move(then));
    }

private:
    Send send_;
    Watch watch_;
};
// Called on the listener's thread for each whole, well-formed request; it
// must return quickly and answer through the reply, now or later.
using HTTPHandler = std::function<void(HTTPRequest, HTTPReply)>;

// The largest request a connection may send; one byte more is answered 413.
inline constexpr std::size_t maximumRequestBytes = 8'388'608;

struct ListenerLimits {
    // A connection quiet this long is closed without an answer.
    std::chrono::milliseconds readTimeout{10'000};
    // A request still incomplete this long after the connection opened is
    // closed the same way, however slowly its bytes keep arriving.
    std::chrono::milliseconds requestDeadline{30'000};
    // A connection that has not sent its whole header block this long after
    // it opened is closed the same way, so clients that send nothing, or
    // trickle, cannot hold every connection for long.
    std::chrono::milliseconds headerDeadline{3'000};
    // Connections open at once. One more closes the open connection that
    // has sent nothing for longest in its favour, or is answered 503 and
    // closed when every open one has sent something.
    std::size_t maximumConnections = 64;
};

// The loopback TCP endpoint of the local server: accepts on 127.0.0.1 only,
// reads one request a connection, hands it to the handler, writes the
// answer and closes. It knows nothing of routes or tokens.
class HTTPListener {
public:
    explicit HTTPListener(ListenerLimits limits = {});
    ~HTTPListener();
    HTTPListener(const HTTPListener&) = delete;
    HTTPListener& operator=(const HTTPListener&) = delete;

    // Port 0 lets the system choose; answers the port bound. Throws
    // HTTPError::bind with the port asked for and the system's reason.
    std::uint16_t start(std::uint16_t port, HTTPHandler handler);
    // Stops accepting; connections already accepted are still answered.
    void stop();

    // The context, thread and connections; defined with the listener.
    struct Engine;

private:
    std::shared_ptr<Engine> engine_;
};

} // namespace tarnix
