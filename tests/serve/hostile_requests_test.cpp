#include <gtest/gtest.h>

#include "serve/http_listener.h"
#include "serve_fixture.h"

namespace tarnix::testing {
namespace {

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string rpcBody(const std::string& members) { return R"({"jsonrpc":"2.0",)" + members + "}"; }

// What a hostile local program sends on one connection, and what it must get
// back: status 0 is the server closing without an answer, which the wire
// gives a request that never completes.
struct Case {
    std::string name;
    std::string bytes;
    bool halfClose = false; // the sender shuts its side once the bytes are out
    int status;
    std::string bodyHas;
};

// Every case against the real listener, each followed by a good request:
// every one is answered or closed, the process lives and the server goes on.
TEST(HostileRequests, EachIsAnsweredAndTheNextGoodRequestIsServed) {
    // The slow header waits this out, and a header of megabytes comes in
    // well inside it however loaded the machine.
    ServerFixture fixture(plainAdapters(), std::make_shared<HTTPListener>(ListenerLimits{
                                               .headerDeadline = std::chrono::seconds(30),
                                           }));
    const auto bearer = fixture.bearer();
    const auto mcp = [&](const std::string& body) { return requestText("POST", "/mcp", body, bearer); };
    const std::string deepRefusal = "nested more than 256 levels deep";
    const std::string ping = rpcBody(R"("id":1,"method":"ping")");
    const std::string pingHead = "POST /mcp HTTP/1.1\r\nauthorization: Bearer " + fixture.address.token + "\r\n";
    const std::string oversized = std::string(maximumRequestBytes, 'x');
    auto foreign = bearer;
    foreign["origin"] = "https://evil.example";

    const std::vector<Case> cases = {
        {"malformed request line", "NONSENSE\r\n\r\n", false, 400, "malformed request: bad request line"},
        {"binary garbage", std::string("\x00\xff\x01\xfe\r\n\r\n", 8), false, 400, "bad request line"},
        {"chunked body", pingHead + "transfer-encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", false, 400,
         "chunked request bodies are not supported"},
        {"body that is not JSON", mcp("{\"jsonrpc\":"), false, 400, "not a JSON object"},
        {"truncated body", pingHead + "content-length: 400\r\n\r\n" + ping, true, 0, ""},
        {"truncated header", "POST /mcp HTTP/1.1\r\ncontent-le", true, 0, ""},
        {"id nested 50,000 deep", mcp(rpcBody(R"("method":"ping","id":)" + nested(50'000))), false, 400, deepRefusal},
        {"params nested 100,000 deep", mcp(rpcBody(R"("id":1,"method":"ping","params":)" + nested(100'000))), false,
         400, deepRefusal},
        {"arguments nested 100,000 deep",
         mcp(rpcBody(R"("id":1,"method":"tools/call","params":{"name":"search","arguments":{"query":)" +
                     nested(100'000) + "}}")),
         false, 400, deepRefusal},
        {"tool route body nested 100,000 deep", requestText("POST", "/call/search", nested(100'000), bearer), false,
         400, deepRefusal},
        {"pairing body nested 30,000 deep", requestText("POST", "/pair", nested(30'000)), false, 403,
         "Pairing needs the Tarnix app."},
        {"huge but allowed body",
         mcp(rpcBody(R"("id":1,"method":"ping","params":{"pad":")" + std::string(7'000'000, 'p') + "\"}")), false, 200,
         R"("id":1)"},
        {"body past the size cap",
         pingHead + "content-length: " + std::to_string(oversized.size()) + "\r\n\r\n" + oversized, false, 413,
         "request too large"},
        {"header past the size cap", pingHead + "x-pad: " + oversized, false, 413, "request too large"},
        {"batch", mcp("[" + ping + "," + ping + "]"), false, 400, "not a JSON object"},
        {"slow header", "GET /health HTTP/1.1\r\nhost: 127.0.0.1\r\n", false, 0, ""},
        {"half-closed after a whole request", mcp(ping), true, 200, R"("id":1)"},
        {"length shorter than the body", pingHead + "content-length: 10\r\n\r\n" + ping, false, 400,
         "not a JSON object"},
        {"length longer than the body", pingHead + "content-length: 1000\r\n\r\n" + ping, true, 0, ""},
        {"negative length", pingHead + "content-length: -40\r\n\r\n" + ping, false, 400, "not a JSON object"},
        {"largest length there is", pingHead + "content-length: 9223372036854775807\r\n\r\n" + ping, true, 413,
         "request too large"},
        // A length that does not read as a number counts as none.
        {"length past any number", pingHead + "content-length: 99999999999999999999999\r\n\r\n" + ping, false, 400,
         "not a JSON object"},
        {"second request on the connection", mcp(ping) + mcp(rpcBody(R"("id":2,"method":"ping")")), false, 200,
         R"("id":1)"},
        {"wrong token", requestText("POST", "/mcp", ping, {{"authorization", "Bearer " + std::string(64, '0')}}), false,
         401, "bad or missing token"},
        {"token behind a lower-case scheme",
         requestText("POST", "/mcp", ping, {{"authorization", "bearer " + fixture.address.token}}), false, 401,
         "bad or missing token"},
        {"foreign origin", requestText("POST", "/mcp", ping, foreign), false, 403,
         "origin https://evil.example not allowed"},
        {"origin that is not a URL", requestText("GET", "/health", "", {{"origin", "evil"}}), false, 403, "bad origin"},
    };

    for (const auto& c : cases) {
        const Answer answer = fixture.serving([&] {
            int fd = connectTo(fixture.address.port);
            if (fd < 0) return Answer{};
            sendAll(fd, c.bytes);
            if (c.halfClose) ::shutdown(fd, SHUT_WR);
            return readAnswer(fd);
        });
        EXPECT_EQ(answer.status, c.status) << c.name;
        EXPECT_NE(answer.body.find(c.bodyHas), std::string::npos) << c.name << ": " << answer.body.substr(0, 200);
        const auto next = fixture.rpc(nlohmann::json::parse(ping));
        EXPECT_EQ(next["id"], 1) << "after " << c.name;
    }
}

// A request refused from its head alone is answered before its body comes,
// and without the main thread: here nothing runs the main queue, and each
// client announces a large body but sends only its first bytes.
TEST(HostileRequests, WhatTheHeadRefusesIsAnsweredWithoutTheBodyOrTheMainThread) {
    ServerFixture fixture;
    const std::string bearer = "authorization: Bearer " + fixture.address.token + "\r\n";
    const std::string large = "content-length: 6700000\r\n\r\n{\"pad\":\"";
    struct Refusal {
        std::string name;
        std::string head;
        int status;
        std::string body;
    };
    const Refusal cases[] = {
        {"no token", "POST /mcp HTTP/1.1\r\n", 401, R"({"error":"bad or missing token"})"},
        {"wrong token", "POST /call/search?token=" + std::string(64, '0') + " HTTP/1.1\r\n", 401,
         R"({"error":"bad or missing token"})"},
        {"pairing", "POST /pair HTTP/1.1\r\n", 413, "request too large"},
        {"a route that reads no body", "GET /tools HTTP/1.1\r\n" + bearer, 413, "request too large"},
        {"no such route", "POST /nowhere HTTP/1.1\r\n" + bearer, 404, R"({"error":"no route for POST /nowhere"})"},
        {"foreign origin", "POST /mcp HTTP/1.1\r\norigin: https://evil.example\r\n" + bearer, 403,
         R"({"error":"origin https://evil.example not allowed"})"},
        {"preflight", "OPTIONS /mcp HTTP/1.1\r\n", 204, ""},
    };
    for (const Refusal& c : cases) {
        const Answer answer = roundTrip(fixture.address.port, c.head + large);
        EXPECT_EQ(answer.status, c.status) << c.name;
        EXPECT_EQ(answer.body, c.body) << c.name;
    }
    // A large body the route may need is still read and served.
    const std::string ping =
        rpcBody(R"("id":7,"method":"ping","params":{"pad":")" + std::string(6'700'000, 'p') + "\"}");
    EXPECT_EQ(fixture.rpc(nlohmann::json::parse(ping))["id"], 7);
}

} // namespace
} // namespace tarnix::testing
