#include "serve/http_listener.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <asio.hpp>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "serve/http_wire.h"

namespace tarnix {

namespace {

class HttpConnection;

constexpr std::chrono::milliseconds acceptRetryPause{100};
// How often a listener with every place taken looks for one freed.
constexpr std::chrono::milliseconds placeCheckPause{10};
// How long an answered connection waits for the client to close.
constexpr std::chrono::milliseconds lingering{1'000};

} // namespace

struct HTTPListener::Engine : std::enable_shared_from_this<HTTPListener::Engine> {
    explicit Engine(ListenerLimits limits) : limits(limits) {}

    const ListenerLimits limits;
    HTTPHandler handler;
    HTTPScreen screen;
    // Connections holding a place. Declared before the context so that
    // connections released while the context shuts down can still count
    // themselves out.
    std::atomic<std::size_t> open{0};
    asio::io_context io;
    // Connections whose request is with the handler: only a reply holds
    // them otherwise, and it holds them weakly. Declared after the context,
    // so they close their sockets while it still stands.
    std::mutex waitingMutex;
    std::set<std::shared_ptr<HttpConnection>> waiting;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::optional<asio::ip::tcp::acceptor> acceptor;
    // Waits out a failed accept: the failure (no descriptors left, say)
    // usually lasts, and retrying at once would spin. Also waits for a
    // place while every one is taken.
    asio::steady_timer acceptPause{io};
    // Connections still without their whole request, oldest first;
    // touched on the context's thread only. Entries that have since sent
    // it or closed are passed over and pruned.
    std::deque<std::weak_ptr<HttpConnection>> unfinished;
    // Where bytes nobody will read go. The context runs on one thread, so
    // two reads into it never overlap.
    std::array<char, 65'536> discard{};
    std::thread thread;

    void accept();
    void awaitPlace();
    // Accepts again after the pause.
    void pauseThen(std::chrono::milliseconds pause);
    // Closes the connection longest without its whole request, if it has
    // had its grace; false when none has.
    bool closeLongestUnfinished();
};

namespace {

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    HttpConnection(HTTPListener::Engine& engine, asio::ip::tcp::socket socket)
        : engine_(engine), socket_(std::move(socket)), quiet_(engine.io), deadline_(engine.io) {
        ++engine_.open;
    }
    ~HttpConnection() { leave(); }

    void start() {
        closeAt(opened_ + std::min(engine_.limits.headerDeadline, engine_.limits.requestDeadline));
        read();
    }

    // Whether the connection is open, unanswered and its request, head or
    // body, not all in.
    bool unfinished() const { return !whole_ && !answered_ && socket_.is_open(); }
    std::chrono::steady_clock::time_point opened() const { return opened_; }

    void close() {
        asio::error_code ignored;
        quiet_.cancel();
        deadline_.cancel();
        socket_.close(ignored);
        leave();
    }

    void write(HTTPResponse response) {
        if (answered_) return;
        answered_ = true;
        quiet_.cancel();
        deadline_.cancel();
        buffer_.clear();
        buffer_.shrink_to_fit();
        auto bytes = std::make_shared<Bytes>(HTTPWire::serialize(response));
        auto self = shared_from_this();
        asio::async_write(socket_, asio::buffer(*bytes), [self, bytes](const asio::error_code&, std::size_t) {
            asio::error_code ignored;
            self->socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
            self->closeAt(std::chrono::steady_clock::now() + lingering);
            if (!self->reading_) self->drain();
            std::lock_guard lock(self->engine_.waitingMutex);
            self->engine_.waiting.erase(self);
        });
    }

private:
    // Reads grow the buffer by what the request can still need, so a
    // connection that trickles holds a few bytes, not a read's worth.
    void read() {
        auto self = shared_from_this();
        quiet_.expires_after(engine_.limits.readTimeout);
        quiet_.async_wait([self](const asio::error_code& error) {
            if (!error) self->close();
        });
        const std::size_t kept = buffer_.size();
        const std::size_t wanted = head_ ? std::min(total_ - kept, chunkBytes) : headChunkBytes;
        buffer_.resize(kept + wanted);
        socket_.async_read_some(asio::buffer(buffer_.data() + kept, wanted),
                                [self, kept](const asio::error_code& error, std::size_t count) {
                                    self->quiet_.cancel();
                                    self->buffer_.resize(kept + (error ? 0 : count));
                                    if (error) return self->close();
                                    self->received();
                                });
    }

    void received() {
        if (buffer_.size() > maximumRequestBytes) return write(HTTPResponse::text("request too large", 413));
        if (!head_) {
            const auto framing = HTTPWire::framing(buffer_);
            if (!framing) return read();
            // A body announced past the cap would be refused once it came.
            if (framing->body > maximumRequestBytes - framing->head)
                return write(HTTPResponse::text("request too large", 413));
            try {
                head_ = HTTPWire::parse(std::string_view(buffer_).substr(0, framing->head));
            } catch (const HTTPError& error) {
                return write(HTTPResponse::text(error.what(), 400));
            }
            headLength_ = framing->head;
            total_ = framing->head + static_cast<std::size_t>(framing->body);
            closeAt(opened_ + engine_.limits.requestDeadline);
            if (engine_.screen)
                if (auto answer = engine_.screen(*head_, static_cast<std::size_t>(framing->body)))
                    return write(std::move(*answer));
        }
        if (buffer_.size() < total_) return read();
        HTTPRequest request = *head_;
        request.body.assign(buffer_.begin() + static_cast<std::ptrdiff_t>(headLength_),
                            buffer_.begin() + static_cast<std::ptrdiff_t>(total_));
        buffer_.clear();
        buffer_.shrink_to_fit();
        whole_ = true;
        deadline_.cancel();
        auto self = shared_from_this();
        {
            std::lock_guard lock(engine_.waitingMutex);
            engine_.waiting.insert(self);
        }
        // The reply may come after the listener is gone: it holds the
        // context and the connection weakly, and a late answer goes nowhere.
        std::weak_ptr<HttpConnection> weak = self;
        std::weak_ptr<HTTPListener::Engine> engine = engine_.weak_from_this();
        HTTPReply reply(
            [weak, engine](HTTPResponse response) {
                auto live = engine.lock();
                if (!live) return;
                asio::post(live->io, [weak, response = std::move(response)]() mutable {
                    if (auto connection = weak.lock()) connection->write(std::move(response));
                });
            },
            [weak, engine](std::function<void()> then) {
                auto live = engine.lock();
                if (!live) return;
                asio::post(live->io, [weak, then = std::move(then)]() mutable {
                    if (auto connection = weak.lock()) connection->onHangUp(std::move(then));
                });
            });
        watch();
        engine_.handler(std::move(request), std::move(reply));
    }

    void onHangUp(std::function<void()> then) {
        if (answered_) return;
        if (hungUp_) return then();
        hangUps_.push_back(std::move(then));
    }

    // A request refused before it was read whole leaves bytes unread, and
    // closing over unread bytes resets the connection, which can throw away
    // the answer before the client reads it. So once the answer is sent,
    // what the client still sends is read and dropped until it closes, for
    // at most `lingering`.
    void drain() {
        reading_ = true;
        auto self = shared_from_this();
        socket_.async_read_some(asio::buffer(engine_.discard), [self](const asio::error_code& error, std::size_t) {
            self->reading_ = false;
            if (error) return self->close();
            self->drain();
        });
    }

    // While the handler works on the request, what the client still sends
    // is dropped, and its end of the connection is noticed: those waiting
    // on a hang-up hear of it. A client that only shut down its sending
    // side still gets its answer.
    void watch() {
        reading_ = true;
        auto self = shared_from_this();
        socket_.async_read_some(asio::buffer(engine_.discard), [self](const asio::error_code& error, std::size_t) {
            self->reading_ = false;
            if (self->answered_) return error ? self->close() : self->drain();
            if (!error) return self->watch();
            self->hungUp_ = true;
            for (auto& then : std::exchange(self->hangUps_, {})) then();
        });
    }

    // Gives up the connection's place, once: at its close, so that a place
    // freed is free at once, or when it goes without one.
    void leave() {
        if (!left_) --engine_.open;
        left_ = true;
    }

    // Setting a new time cancels the wait for the old one.
    void closeAt(std::chrono::steady_clock::time_point when) {
        auto self = shared_from_this();
        deadline_.expires_at(when);
        deadline_.async_wait([self](const asio::error_code& error) {
            if (!error) self->close();
        });
    }

    static constexpr std::size_t headChunkBytes = 4'096;
    static constexpr std::size_t chunkBytes = 65'536;

    HTTPListener::Engine& engine_;
    asio::ip::tcp::socket socket_;
    asio::steady_timer quiet_;
    asio::steady_timer deadline_;
    const std::chrono::steady_clock::time_point opened_ = std::chrono::steady_clock::now();
    std::string buffer_;
    // The request without its body, once its head is in, and where in the
    // buffer its body lies.
    std::optional<HTTPRequest> head_;
    std::size_t headLength_ = 0;
    std::size_t total_ = 0;
    std::vector<std::function<void()>> hangUps_;
    bool whole_ = false;
    bool hungUp_ = false;
    bool reading_ = false;
    bool answered_ = false;
    bool left_ = false;
};

} // namespace

// The listener's sockets are made close-on-exec by the call that makes them,
// never a moment later: a program the application starts from another
// thread in between (an editor, a relaunched copy, a file opener) would hold
// the port or a client's connection after the application has gone. Asio
// opens and accepts without the flag, so the system is called here.
void HTTPListener::Engine::accept() {
    if (!acceptor || !acceptor->is_open()) return;
    if (open >= limits.maximumConnections) return awaitPlace();
    acceptor->async_wait(asio::ip::tcp::acceptor::wait_read, [this](const asio::error_code& error) {
        if (error == asio::error::operation_aborted || !acceptor || !acceptor->is_open()) return;
        if (error) return pauseThen(acceptRetryPause);
        const int descriptor = ::accept4(acceptor->native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
        if (descriptor < 0) {
            // The client hung up before its turn, or nobody was waiting after all.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED || errno == EINTR) return accept();
            return pauseThen(acceptRetryPause);
        }
        asio::ip::tcp::socket socket(io);
        asio::error_code assigned;
        socket.assign(asio::ip::tcp::v4(), descriptor, assigned);
        if (assigned) {
            ::close(descriptor);
            return pauseThen(acceptRetryPause);
        }
        auto connection = std::make_shared<HttpConnection>(*this, std::move(socket));
        connection->start();
        if (unfinished.size() >= 2 * limits.maximumConnections)
            std::erase_if(unfinished, [](const std::weak_ptr<HttpConnection>& entry) {
                const auto live = entry.lock();
                return !live || !live->unfinished();
            });
        unfinished.push_back(connection);
        accept();
    });
}

// With every place taken, newcomers wait in the system's queue of
// connections, in the order they came, until a place is free: so clients
// that trickle their head or body, or say nothing, and come back as soon
// as they are closed cannot jump ahead of anyone with a request. A place
// is taken from a connection only for a newcomer already waiting.
void HTTPListener::Engine::awaitPlace() {
    acceptor->async_wait(asio::ip::tcp::acceptor::wait_read, [this](const asio::error_code& error) {
        if (error == asio::error::operation_aborted || !acceptor || !acceptor->is_open()) return;
        if (error || (open >= limits.maximumConnections && !closeLongestUnfinished()))
            return pauseThen(placeCheckPause);
        accept();
    });
}

void HTTPListener::Engine::pauseThen(std::chrono::milliseconds pause) {
    acceptPause.expires_after(pause);
    acceptPause.async_wait([this](const asio::error_code& waited) {
        if (!waited) accept();
    });
}

bool HTTPListener::Engine::closeLongestUnfinished() {
    const auto graceStart = std::chrono::steady_clock::now() - limits.requestGrace;
    while (!unfinished.empty()) {
        const std::shared_ptr<HttpConnection> oldest = unfinished.front().lock();
        if (!oldest || !oldest->unfinished()) {
            unfinished.pop_front();
            continue;
        }
        // Every later one opened later still.
        if (oldest->opened() > graceStart) return false;
        unfinished.pop_front();
        oldest->close();
        return true;
    }
    return false;
}

HTTPListener::HTTPListener(ListenerLimits limits) : engine_(std::make_shared<Engine>(limits)) {}

HTTPListener::~HTTPListener() {
    engine_->work.reset();
    engine_->io.stop();
    if (engine_->thread.joinable()) engine_->thread.join();
    std::lock_guard lock(engine_->waitingMutex);
    engine_->waiting.clear();
}

std::uint16_t HTTPListener::start(std::uint16_t port, HTTPHandler handler, HTTPScreen screen) {
    auto& engine = *engine_;
    engine.handler = std::move(handler);
    engine.screen = std::move(screen);
    asio::ip::tcp::acceptor acceptor(engine.io);
    const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
    asio::error_code error;
    // Non-blocking, so that an accept after a wait whose client has gone
    // returns rather than waiting for the next one.
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (descriptor < 0) throw HTTPError::bind(port, "socket: " + std::system_category().message(errno));
    acceptor.assign(endpoint.protocol(), descriptor, error);
    if (error) {
        ::close(descriptor);
        throw HTTPError::bind(port, "socket: " + error.message());
    }
    acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), error);
    acceptor.bind(endpoint, error);
    if (error) throw HTTPError::bind(port, "bind: " + error.message());
    // A burst of clients waits in the system's queue for its accept, not
    // in retried handshakes.
    acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) throw HTTPError::bind(port, "listen: " + error.message());
    const std::uint16_t bound = acceptor.local_endpoint().port();
    asio::post(engine.io, [&engine, acceptor = std::move(acceptor)]() mutable {
        engine.acceptor.emplace(std::move(acceptor));
        engine.accept();
    });
    if (!engine.thread.joinable()) {
        engine.work.emplace(engine.io.get_executor());
        engine.thread = std::thread([&engine] { engine.io.run(); });
    }
    return bound;
}

void HTTPListener::stop() {
    auto& engine = *engine_;
    std::promise<void> closed;
    auto done = closed.get_future();
    asio::post(engine.io, [&engine, &closed] {
        if (engine.acceptor) {
            asio::error_code ignored;
            engine.acceptor->close(ignored);
            engine.acceptor.reset();
        }
        closed.set_value();
    });
    // Without a running thread nothing was ever accepted, and the post
    // above is dropped with the context.
    if (engine.thread.joinable() && engine.thread.get_id() != std::this_thread::get_id()) done.wait();
}

} // namespace tarnix
