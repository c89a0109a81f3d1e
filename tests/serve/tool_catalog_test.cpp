/*
 * Pins down the catalogue of tools that MCP clients read: how many there are, their order, the
 * shape of their schemas, and the match between definitions and handlers. keysOf and
 * expectWellFormed do the structural checks, the latter calling itself for lists of objects.
 * Adding, moving or removing a tool means updating the count and the fixed positions here along
 * with the catalogue and its handler.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "serve/mcp_tools.h"
#include "serve/tool_catalog.h"

namespace tarnix {
namespace {

// Returns a set, so comparisons ignore the order of keys but notice an extra or a missing one.
std::set<std::string> keysOf(const nlohmann::json& object) {
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.insert(key);
    return keys;
}

// Every schema keeps to the catalogue's few members, and every required
// key names one of its properties.
void expectWellFormed(const nlohmann::json& schema, const std::string& where) {
    // The match is exact: a schema that gains another keyword, such as "enum", fails until it is
    // allowed here, and "required" has to be present even when it is empty.
    EXPECT_EQ(keysOf(schema), (std::set<std::string>{"properties", "required", "type"})) << where;
    EXPECT_EQ(schema["type"], "object") << where;
    for (const auto& key : schema["required"]) EXPECT_TRUE(schema["properties"].contains(key)) << where << key;
    for (const auto& [key, property] : schema["properties"].items()) {
        const std::string type = property["type"];
        if (type == "array") {
            EXPECT_EQ(keysOf(property), (std::set<std::string>{"description", "items", "type"})) << where << key;
            // The path grows with the depth, so a failure inside the changes of set_ranges is
            // reported under "set_ranges.changes".
            if (property["items"]["type"] == "object") expectWellFormed(property["items"], where + "." + key);
        } else if (property.contains("description")) {
            // A description is optional at this level, because the fields of nested objects may go
            // without; an array must have one at any depth.
            EXPECT_EQ(keysOf(property), (std::set<std::string>{"description", "type"})) << where << key;
        } else {
            EXPECT_EQ(keysOf(property), std::set<std::string>{"type"}) << where << key;
        }
    }
}

TEST(ToolCatalog, DefinesEveryToolInItsPlace) {
    const auto definitions = MCPTools::toolDefinitions();
    // An ASSERT, since the lines below index up to 109 and must not run on a shorter list.
    ASSERT_EQ(definitions.size(), 110u);
    EXPECT_EQ(definitions[0]["name"], "search");
    EXPECT_EQ(definitions[13]["name"], "elsewhere");
    EXPECT_EQ(definitions[92]["name"], "speakers");
    EXPECT_EQ(definitions[102]["name"], "add_brief");
    EXPECT_EQ(definitions[103]["name"], "day");
    EXPECT_EQ(definitions[109]["name"], "set_seen");
    std::set<std::string> names;
    for (const auto& tool : definitions) {
        const std::string name = tool["name"];
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_EQ(keysOf(tool), (std::set<std::string>{"description", "inputSchema", "name"})) << name;
        EXPECT_FALSE(tool["description"].get<std::string>().empty()) << name;
        // Assistants read these on Linux: the other machine is a computer.
        EXPECT_FALSE(std::regex_search(tool.dump(), std::regex("\\b(Mac|macOS)\\b"))) << name;
        expectWellFormed(tool["inputSchema"], name);
        // Stricter than expectWellFormed: a tool's own arguments each need a description, whatever
        // their type.
        for (const auto& [key, property] : tool["inputSchema"]["properties"].items())
            EXPECT_TRUE(property.contains("description")) << name << " " << key;
    }
    // A second call gives the same tools in the same order, so a client that lists them again sees
    // no change.
    EXPECT_EQ(MCPTools::toolDefinitions(), definitions);
}

TEST(ToolCatalog, DeclaresRequiredInputsInOrder) {
    std::map<std::string, nlohmann::json> byName;
    for (const auto& tool : MCPTools::toolDefinitions()) byName[tool["name"]] = tool["inputSchema"];
    struct Case {
        std::string tool;
        nlohmann::json required;
    };
    // A braced list of strings becomes a JSON array, and arrays compare in order, so {"stacks",
    // "format"} the other way round would fail. The empty case is spelled out because bare braces
    // would give null, not an empty array.
    const Case cases[] = {
        {"search", {"query"}},
        {"status", nlohmann::json::array()},
        {"set_speech_language", {"reindexAudio"}},
        {"set_sync", {"clip", "reference", "offset"}},
        {"export_stacks", {"stacks", "format"}},
        {"name_speaker", {"name"}},
        {"alternates", nlohmann::json::array()},
        {"publish_project", {"project", "folder"}},
        {"shots_between", {"project", "from", "to"}},
        {"cull_shot", {"shot", "decision"}},
    };
    for (const auto& c : cases) EXPECT_EQ(byName[c.tool]["required"], c.required) << c.tool;
    EXPECT_EQ(byName["status"]["properties"], nlohmann::json::object());
    // Compared whole, so the nested fields are also shown to carry no description.
    EXPECT_EQ(byName["set_ranges"]["properties"]["changes"]["items"],
              nlohmann::json::parse(R"({"properties":{"in":{"type":"number"},"out":{"type":"number"},
                  "range":{"type":"integer"}},"required":["range","in","out"],"type":"object"})"));
    EXPECT_EQ(byName["add_projects"]["properties"]["shoots"]["items"]["properties"]["paths"],
              nlohmann::json::parse(R"({"description":"Absolute file paths.","items":{"type":"string"},
                  "type":"array"})"));
    EXPECT_EQ(byName["reorder_saved_searches"]["properties"]["searches"]["items"],
              nlohmann::json::parse(R"({"type":"integer"})"));
}

// A name is written twice, in the catalogue and in its area's handlers:
// each defined tool has a handler and each handler a definition, so the
// listed catalogue is the whole catalogue in its order.
TEST(ToolCatalog, EveryDefinedToolHasAHandlerAndEveryHandlerADefinition) {
    std::vector<std::string> defined;
    for (const auto& tool : MCPTools::toolDefinitions()) defined.push_back(tool["name"]);
    std::vector<std::string> listed;
    for (const auto& tool : toolCatalog()) listed.push_back(tool["name"]);
    // Compares vectors, so a tool left out of the listing and one out of place both fail.
    EXPECT_EQ(listed, defined);

    // A multiset keeps repeats: a name handled twice but defined once makes the two sides differ,
    // where a set would hide it. The order of the handlers doesn't matter.
    std::multiset<std::string> handled;
    for (std::string_view name : MCPTools::handledNames()) handled.emplace(name);
    EXPECT_EQ(handled, std::multiset<std::string>(defined.begin(), defined.end()));
}

} // namespace
} // namespace tarnix
