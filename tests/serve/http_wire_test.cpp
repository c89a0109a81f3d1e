/*
 * Pins down how raw HTTP/1.1 bytes become a request, how a response becomes bytes, and how a byte
 * range selects part of a body. On the way in, HTTPWire::expectedLength says how many buffered
 * bytes make up one request, or nothing while it is incomplete, and HTTPWire::parse then reads
 * that prefix or throws HTTPError. On the way out, HTTPWire::serialize writes the status line,
 * headers and body, while HTTPResponse::ranged builds an answer without any wire format.
 */
#include <gtest/gtest.h>

#include <string>

#include "serve/http_wire.h"

namespace tarnix {
namespace {

std::string text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(HTTPWire, ParsesTheRequestLineHeadersAndBody) {
    // Five body bytes are declared and ten follow, so the request ends five bytes short of the
    // buffer. The lowercase method, doubled space, repeated key and trailing space and tab each
    // need normalising: they come out as GET, /x, the last value 2, and padded.
    const std::string bytes = "get  /x?a=1&a=2 HTTP/1.1\r\nContent-Length: 5\r\nX-Name : padded \t\r\n\r\nabcdeXXXXX";
    auto length = HTTPWire::expectedLength(bytes);
    ASSERT_TRUE(length);
    EXPECT_EQ(*length, bytes.size() - 5);
    auto request = HTTPWire::parse(std::string_view(bytes).substr(0, *length));
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/x");
    EXPECT_EQ(request.query.at("a"), "2");
    EXPECT_EQ(request.bodyText(), "abcde");
    // A blank before the colon stays part of the name.
    EXPECT_EQ(request.headers.at("x-name "), "padded");
    // The headers map is keyed by lowercase names, so at() needs the lowercase form, while
    // header() also finds this mixed-case spelling.
    EXPECT_EQ(request.header("Content-Length"), "5");
}

TEST(HTTPWire, WaitsForTheWholeRequest) {
    const std::string head = "POST /x HTTP/1.1\r\ncontent-length: 5\r\n\r\n";
    EXPECT_FALSE(HTTPWire::expectedLength("GET /x HTTP/1.1\r\n"));
    EXPECT_FALSE(HTTPWire::expectedLength(head + "abc"));
    // Seven body bytes are present, but the two beyond the declared five are not counted.
    EXPECT_EQ(HTTPWire::expectedLength(head + "abcdefg"), head.size() + 5);
    // A length that is not a number, or is negative, counts as zero, so the request ends at its
    // blank line: 17 bytes of request line, 22 of header and 2 of terminator give 41. The header
    // with -9 is two bytes shorter, hence 39.
    EXPECT_EQ(HTTPWire::expectedLength("GET /x HTTP/1.1\r\ncontent-length: lots\r\n\r\n"), 41u);
    EXPECT_EQ(HTTPWire::expectedLength("GET /x HTTP/1.1\r\ncontent-length: -9\r\n\r\n"), 39u);
    // A length too large to add up can never be complete.
    EXPECT_FALSE(HTTPWire::expectedLength("GET /x HTTP/1.1\r\ncontent-length: 9223372036854775807\r\n\r\n"));
}

TEST(HTTPWire, RefusesMalformedRequests) {
    struct Case {
        std::string bytes;
        std::string message;
    };
    // The last row shows that chunked is recognised in any letter case and also behind another
    // coding in the list.
    const Case cases[] = {
        {"GET\r\n\r\n", "malformed request: bad request line"},
        {"GET /x HTTP/1.1\r\n", "malformed request: no header terminator"},
        {"POST /x HTTP/1.1\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n",
         "malformed request: chunked request bodies are not supported; send content-length"},
    };
    for (const auto& c : cases) {
        try {
            HTTPWire::parse(c.bytes);
            // Reached only when parse returns normally; without it, a request that is wrongly
            // accepted would pass the test.
            ADD_FAILURE() << c.bytes;
        } catch (const HTTPError& error) {
            EXPECT_EQ(error.what(), c.message);
            EXPECT_EQ(error.which(), HTTPError::Case::malformed);
        }
    }
}

TEST(HTTPWire, DecodesQueryPairs) {
    struct Case {
        std::string query;
        std::map<std::string, std::string> pairs;
    };
    // Plus signs and percent escapes are decoded in values, but a plus in a name stays. A value
    // whose escapes are broken (%zz) or do not form UTF-8 (%FF) is kept raw as a whole, so its
    // plus survives too. Empty pieces between ampersands vanish, leading equals signs are dropped,
    // and the next equals sign splits the pair: "=a=b" gives a and b, "a==b" gives a and "=b".
    const Case cases[] = {
        {"q=hello+world%21", {{"q", "hello world!"}}},
        {"q=%zz+1", {{"q", "%zz+1"}}},
        {"a+b=1", {{"a+b", "1"}}},
        {"&&x&y=", {{"x", ""}, {"y", ""}}},
        {"=a=b", {{"a", "b"}}},
        {"a==b", {{"a", "=b"}}},
        {"===&k=v", {{"k", "v"}}},
        {"t=%C3%A9", {{"t", "\u00e9"}}},
        {"t=%FF", {{"t", "%FF"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HTTPWire::parse("GET /p?" + c.query + " HTTP/1.1\r\n\r\n").query, c.pairs) << c.query;
}

TEST(HTTPWire, WritesLengthAndCloseOverTheResponsesOwn) {
    // The stale length 99 must lose to the real body size of 2, or a client would wait for 97
    // bytes that never come. Headers are expected in name order.
    HTTPResponse response{200, {{"content-type", "text/plain"}, {"content-length", "99"}}, {'h', 'i'}};
    EXPECT_EQ(text(HTTPWire::serialize(response)),
              "HTTP/1.1 200 OK\r\nconnection: close\r\ncontent-length: 2\r\ncontent-type: text/plain\r\n\r\nhi");
    EXPECT_EQ(text(HTTPWire::serialize({409, {}, {}})),
              "HTTP/1.1 409 Conflict\r\nconnection: close\r\ncontent-length: 0\r\n\r\n");
}

TEST(HTTPWire, WritesEachStatusWithItsOwnPhrase) {
    struct Case {
        int status;
        std::string line;
    };
    const Case cases[] = {
        {204, "HTTP/1.1 204 No Content\r\n"},
        {408, "HTTP/1.1 408 Request Timeout\r\n"},
        {409, "HTTP/1.1 409 Conflict\r\n"},
        {503, "HTTP/1.1 503 Service Unavailable\r\n"},
        // A code without a standard phrase is written without one, never as "OK".
        {599, "HTTP/1.1 599 \r\n"},
    };
    // Only the start of the output is compared, so the rows stay independent of the headers that
    // follow.
    for (const auto& c : cases)
        EXPECT_TRUE(text(HTTPWire::serialize({c.status, {}, {}})).starts_with(c.line)) << c.status;
}

TEST(HTTPResponse, AnswersByteRanges) {
    struct Case {
        std::optional<std::string> range;
        int status;
        std::optional<std::string> contentRange;
        std::string body;
    };
    const std::string file = "0123456789";
    // Ends are inclusive, so 2-4 yields three bytes. A suffix counts back from the end: -3 of 10
    // starts at 7, and -30 is clamped to 0. An end past the file is clamped to 9, but a start at
    // 10 or a reversed pair gives 416. Several ranges, a zero suffix, a malformed range or another
    // unit are ignored, and the whole file is sent with 200.
    const Case cases[] = {
        {"bytes=2-4", 206, "bytes 2-4/10", "234"},     {"bytes=-3", 206, "bytes 7-9/10", "789"},
        {"bytes=-30", 206, "bytes 0-9/10", file},      {"bytes=5-", 206, "bytes 5-9/10", "56789"},
        {"bytes=5-100", 206, "bytes 5-9/10", "56789"}, {"bytes=10-", 416, "bytes */10", ""},
        {"bytes=4-2", 416, "bytes */10", ""},          {"bytes=0-1,3-4", 200, std::nullopt, file},
        {"bytes=-0", 200, std::nullopt, file},         {"bytes=x-2", 200, std::nullopt, file},
        {"bytes=-", 200, std::nullopt, file},          {"items=0-1", 200, std::nullopt, file},
        {std::nullopt, 200, std::nullopt, file},
    };
    for (const auto& c : cases) {
        auto answer = HTTPResponse::ranged(Bytes(file.begin(), file.end()), "audio/mp4", c.range);
        SCOPED_TRACE(c.range.value_or("none"));
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.headers.at("accept-ranges"), "bytes");
        EXPECT_EQ(answer.headers.at("content-type"), "audio/mp4");
        auto contentRange = answer.headers.find("content-range");
        // A missing header becomes nullopt, so the rows with status 200 also prove that no
        // content-range was sent.
        EXPECT_EQ(contentRange == answer.headers.end() ? std::nullopt : std::optional(contentRange->second),
                  c.contentRange);
        EXPECT_EQ(answer.bodyText(), c.body);
    }
    // An empty body has no byte to serve, so even an open range from 0 and a suffix, both fine on
    // a longer body, end in 416.
    for (std::string range : {"bytes=0-", "bytes=-5"}) {
        auto answer = HTTPResponse::ranged({}, "audio/x-caf", range);
        EXPECT_EQ(answer.status, 416);
        EXPECT_EQ(answer.headers.at("content-range"), "bytes */0");
    }
}

} // namespace
} // namespace tarnix
