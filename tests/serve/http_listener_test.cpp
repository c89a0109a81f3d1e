#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <sys/resource.h>
#include <thread>

#include "serve/http_listener.h"
#include "serve_fixture.h"
#include "support/silent_flood.h"

namespace tarnix::testing {
namespace {

// A listener that answers 200 with what it was asked, and keeps the
// requests it saw; those to "/held" are answered only at release().
struct EchoListener {
    explicit EchoListener(ListenerLimits limits = {}) : listener(limits) {
        port = listener.start(0, [this](HTTPRequest request, HTTPReply reply) {
            std::string body = request.method + " " + request.path + " " + request.bodyText();
            {
                std::lock_guard lock(mutex);
                const bool hold = request.path == "/held";
                seen.push_back(std::move(request));
                if (hold) {
                    held.emplace_back(std::move(reply), std::move(body));
                    return;
                }
            }
            reply(HTTPResponse::text(body));
        });
    }

    std::size_t requestsSeen() {
        std::lock_guard lock(mutex);
        return seen.size();
    }

    // Waits, a minute at most, until this many requests are held.
    bool holding(std::size_t count) {
        const auto patience = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < patience) {
            {
                std::lock_guard lock(mutex);
                if (held.size() >= count) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    void release() {
        std::lock_guard lock(mutex);
        for (auto& [reply, body] : std::exchange(held, {})) reply(HTTPResponse::text(body));
    }

    HTTPListener listener;
    std::uint16_t port = 0;
    std::mutex mutex;
    std::vector<HTTPRequest> seen;
    std::vector<std::pair<HTTPReply, std::string>> held;
};

TEST(HTTPListener, ServesOneRequestPerConnectionAndIgnoresWhatFollows) {
    EchoListener echo;
    ASSERT_NE(echo.port, 0);
    auto answer = roundTrip(echo.port, "get  /x HTTP/1.1\r\ncontent-length: 5\r\n\r\nabcdefghij");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "GET /x abcde");
    EXPECT_EQ(answer.headers["connection"], "close");
    EXPECT_EQ(echo.requestsSeen(), 1u);
}

// The sockets this process holds, but the one given.
std::set<int> socketsBut(int left) {
    std::set<int> sockets;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        const int descriptor = std::stoi(entry.path().filename().string());
        if (!error && target.starts_with("socket:") && descriptor != left) sockets.insert(descriptor);
    }
    return sockets;
}

TEST(HTTPListener, ItsSocketsStayOutOfProgramsItsProcessStarts) {
    const std::set<int> before = socketsBut(-1);
    EchoListener echo;
    const int client = connectTo(echo.port);
    ASSERT_GE(client, 0);
    sendAll(client, "GET /x HTTP/1.1\r\n");
    // The listening socket and the accepted connection.
    std::set<int> made;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (made.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        made.clear();
        for (int descriptor : socketsBut(client))
            if (!before.contains(descriptor)) made.insert(descriptor);
    }
    ASSERT_EQ(made.size(), 2u);
    for (int descriptor : made) EXPECT_TRUE(::fcntl(descriptor, F_GETFD) & FD_CLOEXEC) << descriptor;
    ::close(client);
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
    EchoListener echo(ListenerLimits{.readTimeout = std::chrono::milliseconds(100),
                                     .requestDeadline = std::chrono::milliseconds(400)});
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

TEST(HTTPListener, GivesTheHeaderBlockAShortDeadlineSoSlowClientsCannotHoldTheServer) {
    EchoListener echo(ListenerLimits{.readTimeout = std::chrono::milliseconds(2000),
                                     .requestDeadline = std::chrono::milliseconds(10'000),
                                     .headerDeadline = std::chrono::milliseconds(200),
                                     .maximumConnections = 1});
    // Every byte comes well inside the read time-out and the whole request
    // inside the request's deadline, but the header block not inside its own.
    int slow = connectTo(echo.port);
    std::thread sender([slow] {
        for (char c : requestText("GET", "/slow")) {
            sendAll(slow, std::string(1, c));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    sender.join();
    EXPECT_EQ(readAnswer(slow).status, 0);
    // The one connection it held is free again.
    EXPECT_EQ(roundTrip(echo.port, requestText("GET", "/next")).body, "GET /next ");
    EXPECT_EQ(echo.requestsSeen(), 1u);
}

TEST(HTTPListener, WaitsOutAFailingAcceptInsteadOfSpinning) {
    // Each answer is the processor time the listener's one thread has used
    // so far: the time between two answers is what its accepts cost.
    HTTPListener listener;
    const std::uint16_t port = listener.start(0, [](HTTPRequest, HTTPReply reply) {
        rusage usage{};
        ::getrusage(RUSAGE_THREAD, &usage);
        const auto micros = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1'000'000LL + usage.ru_utime.tv_usec +
                            usage.ru_stime.tv_usec;
        reply(HTTPResponse::text(std::to_string(micros)));
    });
    const auto threadTime = [&](int client) {
        sendAll(client, requestText("GET", "/time"));
        return std::chrono::microseconds(std::stoll(readAnswer(client).body));
    };
    const auto before = threadTime(connectTo(port));

    int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(client, 0);
    // Every descriptor below the lowest free one is taken, so a limit there
    // makes each accept fail with EMFILE.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    rlimit full = saved;
    full.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &full), 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    ASSERT_TRUE(connected);
    // Served once descriptors are free again; retrying at once would have
    // kept the thread busy the whole wait.
    EXPECT_LT(threadTime(client) - before, std::chrono::milliseconds(150));
}

// At its cap the listener gives a place only from the connection that has
// gone longest without its whole request, head or body, once that one has
// had its grace; a connection whose request is with the handler keeps its
// place, and a newcomer with no place to take waits, unaccepted, until one
// is free.
TEST(HTTPListener, AtItsCapGivesAPlaceOnlyFromAConnectionWithoutItsWholeRequestPastItsGrace) {
    // Only a place given up to a newcomer frees one within these waits.
    constexpr std::chrono::minutes deadlines{10};
    EchoListener echo(ListenerLimits{.readTimeout = deadlines,
                                     .requestDeadline = deadlines,
                                     .headerDeadline = deadlines,
                                     .maximumConnections = 2,
                                     .requestGrace = std::chrono::milliseconds(0)});
    const auto newcomer = [port = echo.port](std::string path) {
        return std::async(std::launch::async, [port, path] { return roundTrip(port, requestText("GET", path)); });
    };
    int held = connectTo(echo.port);
    sendAll(held, requestText("GET", "/held"));
    ASSERT_TRUE(echo.holding(1));
    int bodyPending = connectTo(echo.port);
    sendAll(bodyPending, "POST /body HTTP/1.1\r\ncontent-length: 4\r\n\r\nab");
    auto third = newcomer("/third");
    // The body's client would otherwise keep its place until its deadline,
    // far beyond this wait, and finish its request meanwhile.
    EXPECT_EQ(third.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    sendAll(bodyPending, "cd");
    EXPECT_EQ(readAnswer(bodyPending).status, 0);
    EXPECT_EQ(third.get().body, "GET /third ");

    int trickling = connectTo(echo.port);
    sendAll(trickling, "GET /tri");
    EXPECT_EQ(newcomer("/fourth").get().body, "GET /fourth ");
    EXPECT_EQ(readAnswer(trickling).status, 0);

    int alsoHeld = connectTo(echo.port);
    sendAll(alsoHeld, requestText("GET", "/held"));
    ASSERT_TRUE(echo.holding(2));
    auto waiting = newcomer("/fifth");
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    echo.release();
    EXPECT_EQ(readAnswer(held).body, "GET /held ");
    EXPECT_EQ(readAnswer(alsoHeld).body, "GET /held ");
    EXPECT_EQ(waiting.get().body, "GET /fifth ");
}

// In a burst, a client whose request is still on its way looks like one
// that will never send it: inside its grace it keeps its place, and the
// newcomer waits for it.
TEST(HTTPListener, NeverCutsAClientInsideItsGrace) {
    // No deadline of its own ends the arriving client's request first.
    constexpr std::chrono::minutes deadlines{10};
    EchoListener echo(ListenerLimits{.readTimeout = deadlines,
                                     .requestDeadline = deadlines,
                                     .headerDeadline = deadlines,
                                     .maximumConnections = 1,
                                     .requestGrace = std::chrono::seconds(30)});
    int arriving = connectTo(echo.port);
    sendAll(arriving, "GET /arr");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto newcomer =
        std::async(std::launch::async, [port = echo.port] { return roundTrip(port, requestText("GET", "/newcomer")); });
    EXPECT_EQ(newcomer.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    sendAll(arriving, "iving HTTP/1.1\r\n\r\n");
    EXPECT_EQ(readAnswer(arriving).body, "GET /arriving ");
    EXPECT_EQ(newcomer.get().body, "GET /newcomer ");
}

// Clients that connect and say nothing, or trickle a head a byte at a
// time, or send a whole head and trickle its body, and come back as soon
// as they are closed: every good request is served all the same. The
// body's clients outnumber the places, and each would keep its place until
// its request's deadline, long after a good client has given up: here
// every deadline outlasts a good client's patience many times over, so
// only places given up to newcomers can serve it, however slow the machine.
TEST(HTTPListener, ServesGoodRequestsDuringAFloodOfReconnectingClients) {
    struct Case {
        std::string name;
        int clients;
        std::chrono::milliseconds trickle;
        std::string head;
    };
    const Case cases[] = {
        {"silent", 100, {}, ""},
        {"trickling a head", 200, std::chrono::milliseconds(20), ""},
        // A body that takes hours at a byte a trickle, far past any wait.
        {"trickling a body", 300, std::chrono::milliseconds(20),
         "POST /pair HTTP/1.1\r\ncontent-length: 1000000\r\n\r\n"},
    };
    constexpr std::chrono::minutes deadlines{10};
    const ListenerLimits limits{.readTimeout = deadlines, .requestDeadline = deadlines, .headerDeadline = deadlines};
    // A good client waits this long for its answer.
    constexpr timeval patience{.tv_sec = 60, .tv_usec = 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EchoListener echo(limits);
        SilentFlood flood(echo.port, c.clients, c.trickle, c.head);
        const auto filled = [&] {
            return flood.connections() >= c.clients && (c.trickle.count() == 0 || flood.bytesSent() >= 2 * c.clients);
        };
        const auto givenUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!filled() && std::chrono::steady_clock::now() < givenUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(filled()) << "the flood never came in full";
        for (int i = 0; i < 10; ++i) {
            const int good = connectTo(echo.port);
            ASSERT_GE(good, 0);
            ASSERT_EQ(::setsockopt(good, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience), 0);
            sendAll(good, requestText("GET", "/good"));
            EXPECT_EQ(readAnswer(good).body, "GET /good ") << "good client " << i;
        }
    }
}

// Two hundred good clients at once, every request held until the others
// have come or been turned away, so that all are open together: each is
// answered, none cut or refused.
TEST(HTTPListener, AnswersEveryClientOfABurst) {
    constexpr int clients = 200;
    std::mutex mutex;
    std::vector<HTTPReply> held;
    HTTPListener listener;
    const auto port = listener.start(0, [&](HTTPRequest, HTTPReply reply) {
        std::lock_guard lock(mutex);
        held.push_back(std::move(reply));
    });
    std::atomic<int> finished = 0;
    std::vector<std::future<Answer>> answers;
    for (int i = 0; i < clients; ++i)
        answers.push_back(std::async(std::launch::async, [port, &finished] {
            Answer answer = roundTrip(port, requestText("POST", "/mcp", R"({"method":"tools/list"})"));
            ++finished;
            return answer;
        }));
    const auto patience = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (static_cast<int>(held.size()) + finished == clients || std::chrono::steady_clock::now() > patience) {
                for (const HTTPReply& reply : held) reply(HTTPResponse::text("listed"));
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    int served = 0;
    for (auto& answer : answers) served += answer.get().body == "listed";
    EXPECT_EQ(served, clients);
}

// A client that goes away while its request is with the handler is heard
// of, so an answer that waits on someone can stop waiting; one that only
// stops sending still gets its answer.
TEST(HTTPListener, TellsTheHandlerWhenTheClientHangsUp) {
    std::promise<void> hungUp;
    HTTPReply held;
    std::promise<void> handed;
    HTTPListener listener;
    const auto port = listener.start(0, [&](HTTPRequest request, HTTPReply reply) {
        if (request.path == "/wait") {
            reply.onHangUp([&] { hungUp.set_value(); });
            held = std::move(reply);
            handed.set_value();
            return;
        }
        reply(HTTPResponse::text("half"));
    });
    int waiting = connectTo(port);
    sendAll(waiting, requestText("GET", "/wait"));
    handed.get_future().wait();
    ::close(waiting);
    EXPECT_EQ(hungUp.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);
    held(HTTPResponse::text("late"));

    int half = connectTo(port);
    sendAll(half, requestText("GET", "/half"));
    ::shutdown(half, SHUT_WR);
    EXPECT_EQ(readAnswer(half).body, "half");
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

TEST(HTTPListener, DropsAnAnswerThatComesAfterItIsGone) {
    HTTPReply late;
    std::promise<void> handed;
    auto listener = std::make_unique<HTTPListener>();
    const auto port = listener->start(0, [&](HTTPRequest, HTTPReply reply) {
        late = std::move(reply);
        handed.set_value();
    });
    auto answer = std::async(std::launch::async, [port] { return roundTrip(port, requestText("GET", "/x")); });
    handed.get_future().wait();
    listener.reset();
    late(HTTPResponse::text("too late"));
    EXPECT_EQ(answer.get().status, 0);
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
