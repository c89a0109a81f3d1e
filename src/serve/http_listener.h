#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "serve/http_message.h"

namespace tarnix {

// Sends the one answer of a connection; callable from any thread, once.
using HTTPReply = std::function<void(HTTPResponse)>;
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
    // Connections open at once; one more is answered 503 and closed.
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
