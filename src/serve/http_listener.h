#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
// Called on the listener's thread once a request's head has arrived, before
// its body is read: `head` has no body, `bodyLength` is what content-length
// announces. An answer given here is sent at once; the body is then never
// read whole nor handed to the handler.
using HTTPScreen = std::function<std::optional<HTTPResponse>(const HTTPRequest& head, std::size_t bodyLength)>;

// The largest request a connection may send; one byte more is answered 413.
inline constexpr std::size_t maximumRequestBytes = 8'388'608;

struct ListenerLimits {
    // A connection quiet this long is closed without an answer.
    std::chrono::milliseconds readTimeout{10'000};
    // A request still incomplete this long after the connection opened is
    // closed the same way, however slowly its bytes keep arriving.
    std::chrono::milliseconds requestDeadline{30'000};
    // A connection that has not sent its whole request head this long after
    // it opened is closed the same way, however often its bytes come: a
    // client that trickles holds a place no longer than this each time.
    std::chrono::milliseconds headerDeadline{3'000};
    // Connections open at once. A place costs a descriptor and a small
    // buffer, so there are enough for a few hundred clients that trickle or
    // reconnect while staying well inside the usual 1,024 descriptors. With
    // every place taken, newcomers wait unaccepted, in the order they came,
    // until one is free.
    std::size_t maximumConnections = 256;
    // With every place taken, the connection that has gone longest without
    // its whole request gives its place to the next newcomer, once it has
    // had this long to send it: a client trickling its body holds a place
    // no longer than one trickling its head. So a client whose request is
    // on its way, as in a burst, is never cut, nor one whose request is
    // with the handler.
    std::chrono::milliseconds requestGrace{1'000};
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
    std::uint16_t start(std::uint16_t port, HTTPHandler handler, HTTPScreen screen = nullptr);
    // Stops accepting; connections already accepted are still answered.
    void stop();

    // The context, thread and connections; defined with the listener.
    struct Engine;

private:
    std::shared_ptr<Engine> engine_;
};

} // namespace tarnix
