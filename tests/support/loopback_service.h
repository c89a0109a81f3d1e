#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace tarnix::testing {

// A socket listening on 127.0.0.1 at a port the system picks, whose
// connections a thread of its own hands to `handle` one at a time (closing
// each after it) until the listener goes.
class LoopbackListener {
public:
    using Handle = std::function<void(int connection, std::stop_token stop)>;

    explicit LoopbackListener(Handle handle) : handle_(std::move(handle)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(listener_, 16);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        serving_ = std::jthread([this](std::stop_token stop) { serve(stop); });
    }
    ~LoopbackListener() {
        serving_.request_stop();
        serving_.join();
        ::close(listener_);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    void serve(std::stop_token stop) {
        while (!stop.stop_requested()) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) continue;
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) continue;
            handle_(connection, stop);
            ::close(connection);
        }
    }

    Handle handle_;
    int listener_ = -1;
    int port_ = 0;
    std::jthread serving_;
};

// A report service on 127.0.0.1 that answers every request with the status
// and body set last, and keeps what it was sent.
class LoopbackService {
public:
    struct Request {
        std::string head; // request line and headers
        std::string body;
    };

    std::string url() const { return listener_.url(); }

    void answer(int status, std::string body = {}) {
        std::lock_guard lock(mutex_);
        status_ = status;
        body_ = std::move(body);
    }
    // From now on keeps each request it is sent without answering it, the
    // connection open, until the service goes.
    void answerNothing() {
        std::lock_guard lock(mutex_);
        silent_ = true;
    }
    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void handle(int connection, std::stop_token stop) {
        std::string data;
        char buffer[4096];
        std::size_t headEnd = std::string::npos;
        std::size_t wanted = 0;
        while (true) {
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0) return;
            data.append(buffer, static_cast<std::size_t>(got));
            if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
                const auto at = data.find("Content-Length: ");
                wanted = at < headEnd ? std::strtoul(data.c_str() + at + 16, nullptr, 10) : 0;
            }
            if (headEnd != std::string::npos && data.size() >= headEnd + 4 + wanted) break;
        }
        std::string reply;
        bool silent = false;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back({data.substr(0, headEnd), data.substr(headEnd + 4, wanted)});
            silent = silent_;
            reply = "HTTP/1.1 " + std::to_string(status_) + " Answer\r\nConnection: close\r\n";
            if (status_ != 204 && status_ != 304)
                reply += "Content-Length: " + std::to_string(body_.size()) + "\r\n\r\n" + body_;
            else
                reply += "\r\n";
        }
        if (silent) {
            while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return;
        }
        ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    mutable std::mutex mutex_;
    int status_ = 204;
    std::string body_;
    bool silent_ = false;
    std::vector<Request> requests_;
    // Last: it serves until it goes, before what it answers with.
    LoopbackListener listener_{[this](int connection, std::stop_token stop) { handle(connection, stop); }};
};

} // namespace tarnix::testing
