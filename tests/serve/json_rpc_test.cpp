/*
 * Fixes the JSON-RPC layer's contract between request bodies and reply bytes. JSONRPC::parse turns
 * a body into a message or throws JSONRPC::Failure with a code, and the message's id is handed
 * back to encodeResult so that the reply matches its request. Replies are compared as exact
 * strings, so key order and spacing are part of what is checked.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "serve/json_rpc.h"

namespace tarnix {
namespace {

std::string bodyText(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Builds deeply nested input from a short opening piece; a count of zero gives an empty string.
std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(JSONRPC, RefusesBodiesThatAreNotRequestObjects) {
    struct Case {
        std::string body;
        std::int64_t code;
        std::string message;
    };
    // Valid JSON that is not an object, batches included, gets the same parse error as broken
    // text, while an object without a string method is an invalid request. The 100,000 opened
    // objects are never properly closed, yet the depth message is expected, so the nesting limit
    // has to trip before the missing braces are noticed.
    const Case cases[] = {
        {"", JSONRPC::parseError, "not a JSON object"},
        {"{nope", JSONRPC::parseError, "not a JSON object"},
        {"42", JSONRPC::parseError, "not a JSON object"},
        {R"("ping")", JSONRPC::parseError, "not a JSON object"},
        {"true", JSONRPC::parseError, "not a JSON object"},
        {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", JSONRPC::parseError, "not a JSON object"},
        {R"({"id":1})", JSONRPC::invalidRequest, "no method"},
        {R"({"method":"ping","id":)" + std::string(50'000, '[') + std::string(50'000, ']') + "}", JSONRPC::parseError,
         "The data couldn’t be read because it is nested more than 256 levels deep."},
        {R"({"method":"ping","id":1,"params":)" + repeated(R"({"a":)", 100'000) + "}", JSONRPC::parseError,
         "The data couldn’t be read because it is nested more than 256 levels deep."},
        {R"({"id":1,"method":7})", JSONRPC::invalidRequest, "no method"},
    };
    for (const auto& c : cases) {
        try {
            JSONRPC::parse(c.body);
            // The body is cut to 80 characters because the nested cases run to as much as half a
            // million.
            ADD_FAILURE() << c.body.substr(0, 80);
        } catch (const JSONRPC::Failure& failure) {
            EXPECT_EQ(failure.code, c.code) << c.body.substr(0, 80);
            EXPECT_EQ(failure.what(), c.message);
            EXPECT_FALSE(failure.data);
        }
    }
}

TEST(JSONRPC, KeepsTheIdAsSentAndTellsNotificationsApart) {
    EXPECT_TRUE(JSONRPC::parse(R"({"method":"ping"})").isNotification());
    // An explicit null id still asks for a reply; only leaving the id out makes a notification.
    auto nullID = JSONRPC::parse(R"({"method":"ping","id":null})");
    EXPECT_FALSE(nullID.isNotification());
    EXPECT_EQ(bodyText(JSONRPC::encodeResult(nlohmann::json::object(), nullID.id)),
              R"({"id":null,"jsonrpc":"2.0","result":{}})");
    // String, number and even object ids must come back unchanged. The request claims version 1.0
    // and is still accepted, while the reply states 2.0.
    for (std::string id : {R"("a/b")", "7", R"({"k":[1]})"}) {
        auto message = JSONRPC::parse(R"({"jsonrpc":"1.0","method":"ping","id":)" + id + "}");
        EXPECT_EQ(bodyText(JSONRPC::encodeResult(nlohmann::json::object(), message.id)),
                  R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{}})");
    }
    // Positional params are not passed on: an array reads as an empty object.
    EXPECT_EQ(JSONRPC::parse(R"({"method":"m","params":[1]})").params(), nlohmann::json::object());
}

TEST(JSONRPC, ReadsTheProtocolVersionFromMetaFirst) {
    struct Case {
        std::string params;
        std::optional<std::string> version;
    };
    // A version counts only if it is a string. The numeric 3 under _meta falls back to the
    // top-level value, the numeric 5 leaves nothing, and a _meta that is not an object is skipped.
    // The text itself is not checked here, so "x" is returned as it stands.
    const Case cases[] = {
        {R"({"protocolVersion":"2025-06-18","_meta":{"io.modelcontextprotocol/protocolVersion":"2025-11-25"}})",
         "2025-11-25"},
        {R"({"protocolVersion":"2025-06-18","_meta":{"io.modelcontextprotocol/protocolVersion":3}})", "2025-06-18"},
        {R"({"protocolVersion":5})", std::nullopt},
        {R"({"_meta":7,"protocolVersion":"x"})", "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JSONRPC::parse(R"({"method":"m","params":)" + c.params + "}").protocolVersion(), c.version)
            << c.params;
}

TEST(JSONRPC, WritesSortedCompactBodiesWithABareSolidus) {
    // Absent data is left out of the error altogether, whereas an absent id is written as null.
    EXPECT_EQ(bodyText(JSONRPC::encodeError(-32700, "not a JSON object", std::nullopt, std::nullopt)),
              R"({"error":{"code":-32700,"message":"not a JSON object"},"id":null,"jsonrpc":"2.0"})");
    EXPECT_EQ(bodyText(JSONRPC::encodeError(-32022, "m", nlohmann::json{{"z", 1}}, 3)),
              R"({"error":{"code":-32022,"data":{"z":1},"message":"m"},"id":3,"jsonrpc":"2.0"})");
    EXPECT_EQ(bodyText(JSONRPC::serialize({{"b", {{"d", 1}, {"c", "x/y"}}}, {"a", 2.5}})),
              R"({"a":2.5,"b":{"c":"x/y","d":1}})");
    // JSON has no NaN, and the library's own dump would quietly write null in its place. The
    // expected answer is instead a complete error body, whose keys are not in sorted order.
    EXPECT_EQ(bodyText(JSONRPC::serialize({{"x", std::nan("")}})),
              R"({"jsonrpc":"2.0","id":null,"error":{"code":-32603,"message":"cannot encode result"}})");
}

} // namespace
} // namespace tarnix
