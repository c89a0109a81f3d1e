#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarnix::testing {

// Clients on 127.0.0.1 that connect, send nothing and connect again the
// moment they are closed or answered, until the flood is destroyed: what
// holds a server's places without ever asking for anything. With a
// `trickle` they are nearly as silent: every client sends the next byte of
// a request head that never ends once a `trickle`, so none is ever without
// a byte for long. With a `head` as well, every client sends that whole
// head at its first `trickle` and then the next byte of its body once a
// `trickle`, a body the head announces longer than the flood lasts.
class SilentFlood {
public:
    SilentFlood(std::uint16_t port, int clients, std::chrono::milliseconds trickle = {}, std::string head = {})
        : thread_([this, port, clients, trickle, head = std::move(head)] { run(port, clients, trickle, head); }) {}
    ~SilentFlood() {
        stop_ = true;
        thread_.join();
    }
    SilentFlood(const SilentFlood&) = delete;
    SilentFlood& operator=(const SilentFlood&) = delete;

    // Connections made so far, the first of each client included.
    std::int64_t connections() const { return connections_; }
    // Bytes trickled so far.
    std::int64_t bytesSent() const { return bytesSent_; }

private:
    int connect(std::uint16_t port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Pending (EINPROGRESS) is as good as made: the server's closing or
        // refusing shows as readable either way.
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ++connections_;
        return fd;
    }

    void run(std::uint16_t port, int clients, std::chrono::milliseconds trickle, std::string_view head) {
        constexpr std::string_view endlessHead = "GET /never HTTP/1.1\r\nx-pad: ";
        std::vector<pollfd> fds;
        std::vector<std::size_t> sent(static_cast<std::size_t>(clients), 0);
        for (int i = 0; i < clients; ++i) fds.push_back({connect(port), POLLIN, 0});
        auto nextByte = std::chrono::steady_clock::now();
        while (!stop_) {
            ::poll(fds.data(), fds.size(), 5);
            for (std::size_t i = 0; i < fds.size(); ++i) {
                pollfd& client = fds[i];
                if (client.fd >= 0 && client.revents == 0) continue;
                if (client.fd >= 0) ::close(client.fd);
                client.fd = connect(port);
                client.revents = 0;
                sent[i] = 0;
            }
            if (trickle == std::chrono::milliseconds{} || std::chrono::steady_clock::now() < nextByte) continue;
            nextByte += trickle;
            for (std::size_t i = 0; i < fds.size(); ++i) {
                std::string_view next = "x";
                if (!head.empty() && sent[i] < head.size()) next = head.substr(sent[i]);
                if (head.empty() && sent[i] < endlessHead.size()) next = endlessHead.substr(sent[i], 1);
                const ssize_t count = ::send(fds[i].fd, next.data(), next.size(), MSG_NOSIGNAL);
                if (count > 0) {
                    sent[i] += static_cast<std::size_t>(count);
                    bytesSent_ += count;
                }
            }
        }
        for (const pollfd& client : fds)
            if (client.fd >= 0) ::close(client.fd);
    }

    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> connections_{0};
    std::atomic<std::int64_t> bytesSent_{0};
    std::thread thread_;
};

} // namespace tarnix::testing
