/*
 * Plays Tarnix's HTTP server on loopback: it reads one raw request from a connection, records it
 * and picks a reply by how its head begins. The constructor paints a JPEG and only then opens the
 * listener, whose callback runs answer(). That method reads until the head and the body length it
 * names are in, adds the request to a list under a mutex and sends one reply. Tests look at the
 * list through requests() and can change document to alter what an export returns; that string has
 * no lock, so set it before a request can be under way.
 */
#pragma once

#include <sys/socket.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/loopback_service.h"

namespace tarnix::testing {

// Tarnix's server as the page sees it: shots for any search, a picture for
// any shot, one document for any export, and the CORS answers a page loaded
// from a file needs.
class FakeTarnix {
public:
    struct Request {
        // The request line and headers as they were sent, without the blank line that ends them.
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
        // Ends painting before the image is saved; the painter would otherwise stay active on it
        // until the constructor returns.
        painter.end();
        QBuffer jpeg(&picture_);
        jpeg.open(QIODevice::WriteOnly);
        picture.save(&jpeg, "JPEG");

        listener_.emplace([this](int connection, std::stop_token) { answer(connection); });
    }

    std::string url() const { return listener_->url(); }
    // The document every export answers with.
    std::string document = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                           R"(<fcpxml version="1.11"><resources/><library><event name="Tarnix"><project name="Tarnix">)"
                           R"(<sequence><spine><asset-clip name="Harbour.mov" offset="0s" start="3/2s" duration="2s"/>)"
                           R"(</spine></sequence></project></event></library></fcpxml>)";
    std::vector<Request> requests() const {
        // Returns a copy made under the lock, because answer() may be adding to the list at the
        // same time.
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void answer(int connection) {
        std::string data;
        char buffer[8192];
        std::size_t headEnd = std::string::npos;
        std::size_t wanted = 0;
        // wanted stays 0 until the head is complete. With the blank line at byte 100 and a content
        // length of 40, reading goes on until 100 + 4 + 40 = 144 bytes are in.
        while (headEnd == std::string::npos || data.size() < headEnd + 4 + wanted) {
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            // A connection that ends early is neither recorded nor answered.
            if (got <= 0) return;
            data.append(buffer, static_cast<std::size_t>(got));
            if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
                std::string head = data.substr(0, headEnd);
                // Header names may come in any case, so the search runs on a lowered copy. The
                // cast to unsigned char is needed because tolower is undefined for negative
                // values.
                for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                const auto at = head.find("content-length: ");
                // 16 is the length of "content-length: ", and strtoul stops at the line's end.
                // Without the header the body counts as empty.
                wanted = at != std::string::npos ? std::strtoul(head.c_str() + at + 16, nullptr, 10) : 0;
            }
        }
        const std::string head = data.substr(0, headEnd);
        {
            std::lock_guard lock(mutex_);
            // Recorded before the reply goes out, so a test that has seen the answer also finds
            // the request. The block ends the lock before anything is sent.
            requests_.push_back({head, data.substr(headEnd + 4, wanted)});
        }
        std::string type = "application/json";
        std::string body;
        int status = 200;
        // A browser asks with OPTIONS before a cross-origin POST that carries an authorization
        // header. These requests are in requests() too.
        if (head.starts_with("OPTIONS")) {
            status = 204;
        } else if (head.starts_with("POST /call/search")) {
            // The first shot has in and out points within its range, 1.5 to 3.5 of 1.0 to 4.0; the
            // second has none, so the page meets both shapes.
            body = R"({"matching":2,"offset":0,"results":[)"
                   R"({"shot":7,"clip":"Harbour.mov","clipID":3,"start":1.0,"end":4.0,"in":1.5,"out":3.5},)"
                   R"({"shot":9,"clip":"Pier at dusk.mov","clipID":4,"start":0.0,"end":6.2}]})";
        } else if (head.starts_with("POST /call/export_ranges")) {
            // dump() escapes the quotes in the document, which pasted text would not.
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
    // Mutable so that requests(), which is const, can lock it.
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    // Last, and opened once the picture is made: it serves until it goes.
    std::optional<LoopbackListener> listener_;
};

} // namespace tarnix::testing
