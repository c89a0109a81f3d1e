/*
 * Exercises the MCP server end to end through ServerFixture, from a JSON-RPC request posted to
 * /mcp to the reply. Protocol faults such as an unknown method come back under "error", while a
 * tool that fails still yields a "result", marked with isError. Each test builds its own fixture,
 * and calls made on one fixture share its saved searches, which is how a later call can show
 * whether an earlier one took effect.
 */
#include <gtest/gtest.h>

#include "serve/mcp_server.h"
#include "serve_fixture.h"

namespace tarnix::testing {
namespace {

// Gives the request an id of 1 unless told otherwise, so it expects a reply; a test that wants a
// notification has to erase the id afterwards.
nlohmann::json request(std::string method, nlohmann::json params = nlohmann::json::object(), nlohmann::json id = 1) {
    return {{"jsonrpc", "2.0"}, {"id", std::move(id)}, {"method", std::move(method)}, {"params", std::move(params)}};
}

const nlohmann::json serverMeta =
    nlohmann::json::parse(R"({"io.modelcontextprotocol/serverInfo":{"name":"tarnix","version":"0.1.0"}})");

TEST(MCPServer, NegotiatesTheProtocolVersion) {
    ServerFixture fixture;
    struct Case {
        nlohmann::json params;
        std::string version;
    };
    // An unknown version is no error during initialize: the server answers with 2025-11-25, just
    // as when none is named. A version it knows is echoed back.
    const Case cases[] = {
        {nlohmann::json::object(), "2025-11-25"},
        {{{"protocolVersion", "2025-06-18"}}, "2025-06-18"},
        {{{"protocolVersion", "1999-01-01"}}, "2025-11-25"},
    };
    for (const auto& c : cases) {
        auto answer = fixture.rpc(request("initialize", c.params));
        EXPECT_EQ(answer["result"]["protocolVersion"], c.version);
    }
    auto result = fixture.rpc(request("initialize"))["result"];
    EXPECT_EQ(result["_meta"], serverMeta);
    EXPECT_EQ(result["resultType"], "complete");
    EXPECT_EQ(result["capabilities"], nlohmann::json::parse(R"({"tools":{"listChanged":false}})"));
    EXPECT_EQ(result["serverInfo"], serverMeta["io.modelcontextprotocol/serverInfo"]);
    EXPECT_TRUE(result["instructions"].get<std::string>().ends_with("shows up in their window as it happens."));
}

TEST(MCPServer, RefusesUnknownMethodsAndVersionsOutsideTheList) {
    ServerFixture fixture;
    EXPECT_EQ(fixture.rpc(request("ping")),
              (nlohmann::json{
                  {"id", 1}, {"jsonrpc", "2.0"}, {"result", {{"_meta", serverMeta}, {"resultType", "complete"}}}}));
    // Method names are case-sensitive, and the notification name is refused here because it is
    // sent with an id, as a request.
    for (std::string method : {"Ping", "notifications/initialized"}) {
        auto answer = fixture.rpc(request(method));
        EXPECT_EQ(answer["error"], (nlohmann::json{{"code", -32601}, {"message", "no method " + method}}));
    }
    auto meta = nlohmann::json{{"_meta", {{"io.modelcontextprotocol/protocolVersion", "2024-01-01"}}}};
    // The same unsupported version is sent first at the top level and then under _meta, since the
    // check must catch both places. The error data repeats the requested version and lists the
    // ones the client may pick from.
    for (const auto& params : {nlohmann::json{{"protocolVersion", "2024-01-01"}}, meta}) {
        auto error = fixture.rpc(request("tools/list", params))["error"];
        EXPECT_EQ(error["code"], -32022);
        EXPECT_EQ(error["message"], "Unsupported protocol version");
        EXPECT_EQ(
            error["data"],
            nlohmann::json::parse(
                R"({"requested":"2024-01-01","supported":["2026-07-28","2025-11-25","2025-06-18","2025-03-26"]})"));
    }
    // The same version that tools/list refuses does not stop server/discover, so a client can
    // still query a server whose versions it does not know.
    EXPECT_EQ(fixture.rpc(request("server/discover", {{"protocolVersion", "2024-01-01"}}))["result"]["cacheScope"],
              "public");
    // Naming no version at all passes the check.
    auto listed = fixture.rpc(request("tools/list"))["result"];
    EXPECT_EQ(listed["ttlMs"], 3600000);
    EXPECT_EQ(listed["cacheScope"], "private");
    EXPECT_TRUE(listed["tools"].is_array());
}

TEST(MCPServer, AnswersToolFailuresAsToolResults) {
    ServerFixture fixture;
    // A failed tool call carries its message as text content only, so clients must not count on
    // structuredContent when isError is true.
    auto unknown = fixture.rpc(request("tools/call", {{"name", "x"}}))["result"];
    EXPECT_EQ(unknown["isError"], true);
    EXPECT_EQ(unknown["content"], nlohmann::json::parse(R"([{"text":"no tool named x","type":"text"}])"));
    EXPECT_FALSE(unknown.contains("structuredContent"));
    EXPECT_EQ(unknown["_meta"], serverMeta);

    auto nameless = fixture.rpc(request("tools/call", {{"name", 3}}))["result"];
    EXPECT_EQ(nameless["content"][0]["text"], "tools/call needs a name");

    // Arguments that are not an object count as none.
    auto refused = fixture.rpc(request("tools/call", {{"name", "save_search"}, {"arguments", {1, 2}}}))["result"];
    EXPECT_EQ(refused["content"][0]["text"], "name is required and must be a non-empty string");
    // Two blanks get past the non-empty check that stopped the previous call and are refused with
    // a different message, so a name is tested for blankness separately.
    auto failed = fixture.rpc(request(
        "tools/call", {{"name", "save_search"}, {"arguments", {{"name", "  "}, {"query", "beach"}}}}))["result"];
    EXPECT_EQ(failed["isError"], true);
    EXPECT_EQ(failed["content"][0]["text"], "a saved search needs a name");
}

TEST(MCPServer, WrapsAToolsAnswerAsTextAndStructuredContent) {
    ServerFixture fixture;
    // The raw reply is kept, rather than using rpc, because the last two checks look at its bytes:
    // once parsed, a/b and a\/b are the same string.
    auto body = fixture.authorizedCall(
        "POST", "/mcp",
        request("tools/call", {{"name", "save_search"}, {"arguments", {{"name", "Dusk"}, {"query", "kind:video a/b"}}}})
            .dump());
    auto answer = nlohmann::json::parse(body.body)["result"];
    EXPECT_EQ(answer["isError"], false);
    EXPECT_EQ(answer["structuredContent"]["query"], "kind:video a/b");
    // The text entry is the structured answer serialised again, so clients that read only text get
    // the same data.
    EXPECT_EQ(answer["content"][0]["text"], answer["structuredContent"].dump());
    EXPECT_NE(body.body.find(R"(a/b)"), std::string::npos);
    EXPECT_EQ(body.body.find(R"(a\/b)"), std::string::npos);
}

TEST(MCPServer, RunsNothingForANotification) {
    ServerFixture fixture;
    // These arguments are complete, and a call of this shape with an id does save a search, so the
    // empty list further down can only come from the missing id.
    nlohmann::json call =
        request("tools/call", {{"name", "save_search"}, {"arguments", {{"name", "A"}, {"query", "b"}}}});
    call.erase("id");
    auto answer = fixture.authorizedCall("POST", "/mcp", call.dump());
    EXPECT_EQ(answer.status, 202);
    EXPECT_EQ(answer.body, "");
    EXPECT_FALSE(answer.headers.contains("content-type"));
    // Must run on the same fixture as the notification, as a fresh one would prove nothing about
    // whether the search was saved.
    EXPECT_EQ(fixture.rpc(request("tools/call", {{"name", "saved_searches"}}))["result"]["structuredContent"],
              nlohmann::json::parse(R"({"searches":[]})"));
}

} // namespace
} // namespace tarnix::testing
