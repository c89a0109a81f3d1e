#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarnix::testing {

// Clients on 127.0.0.1 that connect, send nothing and connect again the
// moment they are closed or refused, until the flood is destroyed: what
// holds a server's places without ever asking for anything.
class SilentFlood {
public:
    SilentFlood(std::uint16_t port, int clients) : thread_([this, port, clients] { run(port, clients); }) {}
    ~SilentFlood() {
        stop_ = true;
        thread_.join();
    }
    SilentFlood(const SilentFlood&) = delete;
    SilentFlood& operator=(const SilentFlood&) = delete;

    // Connections made so far, the first of each client included.
    std::int64_t connections() const { return connections_; }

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

    void run(std::uint16_t port, int clients) {
        std::vector<pollfd> fds;
        for (int i = 0; i < clients; ++i) fds.push_back({connect(port), POLLIN, 0});
        while (!stop_) {
            ::poll(fds.data(), fds.size(), 20);
            for (pollfd& client : fds) {
                if (client.fd >= 0 && client.revents == 0) continue;
                if (client.fd >= 0) ::close(client.fd);
                client.fd = connect(port);
                client.revents = 0;
            }
        }
        for (const pollfd& client : fds)
            if (client.fd >= 0) ::close(client.fd);
    }

    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> connections_{0};
    std::thread thread_;
};

} // namespace tarnix::testing
