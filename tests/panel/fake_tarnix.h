#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarnix::testing {

// Tarnix's server as the page sees it: shots for any search, a picture for
// any shot, one document for any export, and the CORS answers a page loaded
// from a file needs.
class FakeTarnix {
public:
    struct Request {
        std::string head;
        std::string body;
    };

    FakeTarnix() {
        QImage picture(320, 180, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient sky(0, 0, 320, 180);
        sky.setColorAt(0, QColor(40, 90, 160));
        sky.setColorAt(1, QColor(230, 160, 80));
        painter.fillRect(picture.rect(), sky);
        painter.fillRect(QRect(0, 130, 320, 50), QColor(30, 50, 60));
        painter.end();
        QBuffer jpeg(&picture_);
        jpeg.open(QIODevice::WriteOnly);
        picture.save(&jpeg, "JPEG");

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
    ~FakeTarnix() {
        serving_.request_stop();
        serving_.join();
        ::close(listener_);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // The document every export answers with.
    std::string document = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                           R"(<fcpxml version="1.11"><resources/><library><event name="Tarnix"><project name="Tarnix">)"
                           R"(<sequence><spine><asset-clip name="Harbour.mov" offset="0s" start="3/2s" duration="2s"/>)"
                           R"(</spine></sequence></project></event></library></fcpxml>)";
    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve(std::stop_token stop) {
        while (!stop.stop_requested()) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) continue;
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) continue;
            answer(connection);
            ::close(connection);
        }
    }

    void answer(int connection) {
        std::string data;
        char buffer[8192];
        std::size_t headEnd = std::string::npos;
        std::size_t wanted = 0;
        while (headEnd == std::string::npos || data.size() < headEnd + 4 + wanted) {
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0) return;
            data.append(buffer, static_cast<std::size_t>(got));
            if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
                std::string head = data.substr(0, headEnd);
                for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                const auto at = head.find("content-length: ");
                wanted = at != std::string::npos ? std::strtoul(head.c_str() + at + 16, nullptr, 10) : 0;
            }
        }
        const std::string head = data.substr(0, headEnd);
        {
            std::lock_guard lock(mutex_);
            requests_.push_back({head, data.substr(headEnd + 4, wanted)});
        }
        std::string type = "application/json";
        std::string body;
        int status = 200;
        if (head.starts_with("OPTIONS")) {
            status = 204;
        } else if (head.starts_with("POST /call/search")) {
            body = R"({"matching":2,"offset":0,"results":[)"
                   R"({"shot":7,"clip":"Harbour.mov","clipID":3,"start":1.0,"end":4.0,"in":1.5,"out":3.5},)"
                   R"({"shot":9,"clip":"Pier at dusk.mov","clipID":4,"start":0.0,"end":6.2}]})";
        } else if (head.starts_with("POST /call/export_ranges")) {
            body = nlohmann::json{{"xml", document}}.dump();
        } else if (head.starts_with("GET /thumb")) {
            type = "image/jpeg";
            body = picture_.toStdString();
        } else {
            status = 404;
            body = R"({"error":"no such route"})";
        }
        std::string reply = "HTTP/1.1 " + std::to_string(status) + (status == 204 ? " No Content" : " OK") +
                            "\r\nConnection: close\r\nAccess-Control-Allow-Origin: *\r\n"
                            "Access-Control-Allow-Headers: authorization, content-type\r\n"
                            "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
                            "Access-Control-Allow-Private-Network: true\r\nContent-Type: " +
                            type + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    QByteArray picture_;
    int listener_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::jthread serving_;
};

} // namespace tarnix::testing
