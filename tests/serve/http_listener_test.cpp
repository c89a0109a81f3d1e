#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "serve/http_listener.h"
#include "serve_fixture.h"

namespace tarnix::testing {
namespace {

// A listener that answers 200 with what it was asked, and keeps the
// requests it saw.
struct EchoListener {
    explicit EchoListener(ListenerLimits limits = {}) : listener(limits) {
        port = listener.start(0, [this](HTTPRequest request, HTTPReply reply) {
            std::string body = request.method + " " + request.path + " " + request.bodyText();
            {
                std::lock_guard lock(mutex);
                seen.push_back(std::move(request));
            }
            reply(HTTPResponse::text(body));
        });
    }

    std::size_t requestsSeen() {
        std::lock_guard lock(mutex);
        return seen.size();
    }

    HTTPListener listener;
    std::uint16_t port = 0;
    std::mutex mutex;
    std::vector<HTTPRequest> seen;
};

TEST(HTTPListener, ServesOneRequestPerConnectionAndIgnoresWhatFollows) {
    EchoListener echo;
    ASSERT_NE(echo.port, 0);
    auto answer = roundTrip(echo.port, "get  /x HTTP/1.1\r\ncontent-length: 5\r\n\r\nabcdeGET /y HTTP/1.1\r\n\r\n");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "GET /x abcde");
    EXPECT_EQ(answer.headers["connection"], "close");
    EXPECT_EQ(echo.requestsSeen(), 1u);
}

TEST(HTTPListener, ServesARequestThatArrivesOneByteAtATime) {
    EchoListener echo;
    int fd = connectTo(echo.port);
    for (char c : requestText("POST", "/slow", "hello")) {
        sendAll(fd, std::string(1, c));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(readAnswer(fd).body, "POST /slow hello");
}

TEST(HTTPListener, AcceptsEightMebibytesAndRefusesOneByteMore) {
    EchoListener echo;
    const std::string head = "POST /big HTTP/1.1\r\ncontent-length: ";
    auto sized = [&](std::size_t total) {
        std::string lengthText = std::to_string(total - head.size() - 4 - 7);
        std::string request = head + lengthText + "\r\n\r\n";
        return request + std::string(total - request.size(), 'x');
    };
    auto largest = sized(maximumRequestBytes);
    ASSERT_EQ(largest.size(), maximumRequestBytes);
    EXPECT_EQ(roundTrip(echo.port, largest).status, 200);

    auto refused = roundTrip(echo.port, sized(maximumRequestBytes + 1));
    EXPECT_EQ(refused.status, 413);
    EXPECT_EQ(refused.statusLine, "HTTP/1.1 413 Payload Too Large");
    EXPECT_EQ(refused.body, "request too large");
    EXPECT_EQ(refused.headers["content-type"], "text/plain; charset=utf-8");
    EXPECT_EQ(echo.requestsSeen(), 1u);
}

TEST(HTTPListener, AnswersAnUnreadableRequest400) {
    EchoListener echo;
    auto answer = roundTrip(echo.port, "NONSENSE\r\n\r\n");
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body, "malformed request: bad request line");
    EXPECT_EQ(echo.requestsSeen(), 0u);
}

TEST(HTTPListener, ClosesWithoutAnAnswerWhenThePeerStopsShort) {
    EchoListener echo;
    int fd = connectTo(echo.port);
    sendAll(fd, "POST /x HTTP/1.1\r\ncontent-length: 9\r\n\r\nabc");
    ::shutdown(fd, SHUT_WR);
    EXPECT_EQ(readAnswer(fd).status, 0);
    EXPECT_EQ(echo.requestsSeen(), 0u);
}

TEST(HTTPListener, ClosesConnectionsThatAreQuietOrTooSlow) {
    EchoListener echo(ListenerLimits{std::chrono::milliseconds(100), std::chrono::milliseconds(400), 64});
    int quiet = connectTo(echo.port);
    EXPECT_EQ(readAnswer(quiet).status, 0);

    // Each byte comes inside the read time-out, the whole never inside the
    // request's deadline.
    int trickle = connectTo(echo.port);
    std::thread sender([trickle] {
        for (int i = 0; i < 20; ++i) {
            sendAll(trickle, "X");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    EXPECT_EQ(readAnswer(trickle).status, 0);
    sender.join();
    EXPECT_EQ(echo.requestsSeen(), 0u);
}

TEST(HTTPListener, RefusesConnectionsBeyondItsCap) {
    EchoListener echo(ListenerLimits{std::chrono::milliseconds(2000), std::chrono::milliseconds(2000), 2});
    int first = connectTo(echo.port);
    int second = connectTo(echo.port);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto refused = roundTrip(echo.port, requestText("GET", "/third"));
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.body, "too many connections");
    sendAll(first, requestText("GET", "/first"));
    EXPECT_EQ(readAnswer(first).body, "GET /first ");
    ::close(second);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(roundTrip(echo.port, requestText("GET", "/again")).status, 200);
}

TEST(HTTPListener, StopRefusesNewConnectionsButAnswersAcceptedOnes) {
    EchoListener echo;
    int accepted = connectTo(echo.port);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    echo.listener.stop();
    EXPECT_EQ(connectTo(echo.port), -1);
    sendAll(accepted, requestText("GET", "/late"));
    EXPECT_EQ(readAnswer(accepted).body, "GET /late ");
}

TEST(HTTPListener, ReportsAPortItCannotBind) {
    EchoListener taken;
    HTTPListener second;
    try {
        second.start(taken.port, [](HTTPRequest, HTTPReply) {});
        FAIL();
    } catch (const HTTPError& error) {
        EXPECT_EQ(error.which(), HTTPError::Case::bind);
        EXPECT_TRUE(std::string(error.what())
                        .starts_with("cannot listen on 127.0.0.1:" + std::to_string(taken.port) + ": bind: "))
            << error.what();
    }
}

} // namespace
} // namespace tarnix::testing
