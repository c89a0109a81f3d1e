/*
 * Tests Fetch against a loopback server: what it sends, how an answer turns into data or an error,
 * and which requests it refuses. post() gives nothing when a field is not a string or the URL is
 * not loopback HTTP, and otherwise a fetch to wait on. wait() gives the bytes, or nothing on
 * failure or timeout; error() tells those two apart, since it stays empty while no answer has
 * come.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "panel/fetch.h"
#include "support/loopback_service.h"

namespace tarnix {
namespace {

using testing::LoopbackService;

// body is a string that happens to hold JSON, not a nested object, so it can be sent on exactly as
// it stands.
nlohmann::json documentRequest(const std::string& url) {
    return {{"url", url}, {"token", "token-of-the-studio"}, {"body", R"({"ranges":[{"shot":1}],"format":"finalCut"})"}};
}

TEST(Fetch, ReadsTheDocumentOrTheRefusalOfEachAnswer) {
    struct Case {
        const char* what;
        int status;
        std::string body;
        // Each case fills either data or error and leaves the other empty.
        std::optional<std::string> data;
        std::optional<std::string> error; // exact, or a prefix when it ends in "*"
    };
    // On a failing status the server's own "error" text is reported, and without one the status
    // number. A 200 still fails unless its JSON holds "xml".
    const Case cases[] = {
        {"a document", 200, R"({"format":"finalCut","xml":"<fcpxml version=\"1.11\"/>"})",
         R"(<fcpxml version="1.11"/>)", std::nullopt},
        {"a wrong token", 401, R"({"error":"bad or missing token"})", std::nullopt, "bad or missing token"},
        {"a bodiless failure", 500, "", std::nullopt, "Tarnix answered 500"},
        {"a refusal without error", 404, R"({"nothing":1})", std::nullopt, "Tarnix answered 404"},
        {"no document", 200, R"({"path":"/tmp/x.fcpxml","format":"finalCut"})", std::nullopt,
         "Tarnix answered no document."},
        {"no JSON", 200, "<html>", std::nullopt, "[json.exception.parse_error*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackService server;
        server.answer(c.status, c.body);
        auto fetch = Fetch::post(documentRequest(server.url() + "/call/export_ranges"));
        ASSERT_TRUE(fetch);
        const auto bytes = fetch->wait();
        EXPECT_EQ(bytes, c.data);
        EXPECT_EQ(fetch->data(), c.data);
        // The star is cut off before comparing, so only the beginning of the JSON parser's message
        // is fixed and its error number and position are left open.
        if (c.error && c.error->ends_with("*")) {
            ASSERT_TRUE(fetch->error());
            EXPECT_TRUE(fetch->error()->starts_with(c.error->substr(0, c.error->size() - 1))) << *fetch->error();
        } else {
            EXPECT_EQ(fetch->error(), c.error);
        }
    }
}

TEST(Fetch, PostsTheRequestAsThePageWroteIt) {
    LoopbackService server;
    server.answer(200, R"({"xml":"<fcpxml/>"})");
    auto fetch = Fetch::post(documentRequest(server.url() + "/call/export_ranges"));
    ASSERT_TRUE(fetch);
    // Two waiters on one finished fetch both get its bytes.
    auto other = std::async(std::launch::async, [fetch] { return fetch->wait(); });
    EXPECT_EQ(fetch->wait(), "<fcpxml/>");
    EXPECT_EQ(other.get(), "<fcpxml/>");
    const auto requests = server.requests();
    // Two waiters but one request: waiting does not send again.
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_TRUE(requests[0].head.starts_with("POST /call/export_ranges HTTP/1.1"));
    EXPECT_NE(requests[0].head.find("Authorization: Bearer token-of-the-studio"), std::string::npos);
    EXPECT_NE(requests[0].head.find("Content-Type: application/json"), std::string::npos);
    // Compared byte for byte. A body parsed and written again by nlohmann::json would have its
    // keys sorted, with "format" ahead of "ranges".
    EXPECT_EQ(requests[0].body, R"({"ranges":[{"shot":1}],"format":"finalCut"})");
}

TEST(Fetch, GoesOnlyToLoopbackHTTP) {
    struct Case {
        const char* url;
        bool loopback;
    };
    const Case cases[] = {
        {"http://127.0.0.1:7749/call/export_ranges", true},
        {"http://localhost:7749/x", true},
        {"http://[::1]:7749/x", true},
        {"http://127.0.0.2:7749/x", false},
        {"https://127.0.0.1:7749/x", false},
        {"HTTP://example.com/x", false},
        {"http://127.0.0.1.example.com/x", false},
        {"127.0.0.1:7749/x", false},
        {"/call/export_ranges", false},
        {"", false},
        {"ftp://127.0.0.1/x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Fetch::isLoopback(c.url), c.loopback) << c.url;

    // A request elsewhere is never made.
    LoopbackService server;
    const std::string elsewhere = "http://127.0.0.2:" + server.url().substr(server.url().rfind(':') + 1) + "/x";
    EXPECT_FALSE(Fetch::post(documentRequest(elsewhere)));
    auto https = documentRequest(server.url() + "/x");
    https["url"] = "https" + server.url().substr(4) + "/x";
    EXPECT_FALSE(Fetch::post(https));
    // Each field in turn becomes a number while the other two stay valid, so each check is shown
    // to work by itself.
    for (const char* key : {"url", "token", "body"}) {
        auto missing = documentRequest(server.url() + "/x");
        missing[key] = 7;
        EXPECT_FALSE(Fetch::post(missing)) << key;
    }
    EXPECT_FALSE(Fetch::post(nlohmann::json::array()));
    EXPECT_TRUE(server.requests().empty());
}

TEST(Fetch, ASilentServerIsNotAnAnswer) {
    LoopbackService server;
    server.answerNothing();
    auto fetch = Fetch::post(documentRequest(server.url() + "/call/export_ranges"));
    ASSERT_TRUE(fetch);
    // A wait that runs out gives up waiting but does not end the fetch: it is neither finished nor
    // failed afterwards.
    EXPECT_EQ(fetch->wait(std::chrono::milliseconds(200)), std::nullopt);
    EXPECT_FALSE(fetch->finished());
    EXPECT_EQ(fetch->error(), std::nullopt);
}

TEST(Fetch, ReportsAServerThatIsNotThere) {
    std::string url;
    {
        // The server goes at the end of this block, which leaves a well-formed loopback URL with
        // nobody listening. post() therefore accepts it, and the failure shows up only in wait()
        // and error().
        LoopbackService gone;
        url = gone.url();
    }
    auto fetch = Fetch::post(documentRequest(url + "/call/export_ranges"));
    ASSERT_TRUE(fetch);
    EXPECT_EQ(fetch->wait(), std::nullopt);
    ASSERT_TRUE(fetch->error());
    EXPECT_FALSE(fetch->error()->empty());
}

} // namespace
} // namespace tarnix
