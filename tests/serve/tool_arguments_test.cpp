#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <regex>

#include "core/studio/studio_error.h"
#include "serve/mcp_server.h"
#include "serve/tool_catalog.h"
#include "stacks_tools_fixture.h"
#include "store/annotations.h"
#include "store/connection.h"
#include "store/people.h"
#include "store/saved_searches.h"

namespace tarnix::testing {
namespace {

// A project with a 10-second clip of four shots, a stack holding one select,
// a note, a person and a saved search: one row of each kind a tool names by
// id, each the first of its table (id 1).
struct ToolArgumentsTest : StacksToolsTest {
    Stack stackRow = insertStack(store, project, "Selects", std::nullopt);
    Range select = insertRange(store, stackRow.id, shots[0].id, {0.5, 1.5}, std::nullopt, std::nullopt, std::nullopt);
    Annotation note = insertAnnotation(store, shots[0].id, {0.5, 1.0}, "Gulls");
    Person person = insertPerson(store, "Ana");
    SavedSearch saved = insertSavedSearch(store, "Harbour", "boats", std::nullopt, std::nullopt, Date{});

    // The tool's answer as "tools/call" gives it over the endpoint, from the
    // request's own text: its error text, or "" when it answered.
    std::string failureText(const std::string& name, const std::string& argumentsText) {
        const std::string body = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":)" +
                                 nlohmann::json(name).dump() + R"(,"arguments":)" + argumentsText + "}}";
        MCPServer endpoint(studio);
        const std::optional<Bytes> answer = endpoint.handle(JSONRPC::parse(body));
        const nlohmann::json parsed = nlohmann::json::parse(answer->begin(), answer->end());
        EXPECT_FALSE(parsed.contains("error")) << name << " " << argumentsText;
        const nlohmann::json& result = parsed["result"];
        return result.value("isError", false) ? result["content"][0]["text"].get<std::string>() : "";
    }

    // Every row a tool could write, and the current project: what a refused
    // call must leave as it was.
    std::string studioRows() {
        std::string rows;
        StudioStore::Guard conn = store.connection();
        for (const char* table : {"project", "studio", "clip", "clip_tag", "stack", "range", "annotation", "person",
                                  "face", "face_not", "speaker_turn", "moment", "saved_search", "clip_sync"}) {
            rows += std::string(table) + ":";
            conn->rows(std::string("SELECT * FROM ") + table + " ORDER BY rowid", {}, [&](const Statement& row) {
                for (int column = 0; column < row.columnCount(); ++column)
                    rows += (row.isNull(column) ? "null" : row.text(column)) + ",";
                rows += ";";
                return 0;
            });
            rows += "\n";
        }
        return rows;
    }
};

// What a library says in its own words: none of it may reach a caller, and
// neither may the catch-all sentence, which names nothing that was wrong.
bool isLibraryText(const std::string& text) {
    static const std::regex library(
        "SQLite|sqlite|constraint|filesystem error|json\\.exception|std::|basic_string|stoi|stod|what\\(\\)|"
        "Something went wrong");
    return std::regex_search(text, library);
}

// Each argument of every tool in the catalogue, filled by its schema type
// and the family of hostile values: all missing, every one of a wrong type,
// ids naming nothing, and numbers at both ends of what JSON can hold (JSON
// has no infinity or NaN; text holding them is refused before any tool).
TEST_F(ToolArgumentsTest, EveryToolAnswersHostileArgumentsWithoutALibrarysWords) {
    enum class Family { missing, wrongTypes, nothing, hugeNumbers, hugeNegatives };
    const auto filled = [](const nlohmann::json& schema, Family family) {
        std::string arguments = "{";
        const nlohmann::json properties = schema.value("properties", nlohmann::json::object());
        for (auto it = properties.begin(); family != Family::missing && it != properties.end(); ++it) {
            const std::string type = it->value("type", "");
            const std::string items = it->contains("items") ? (*it)["items"].value("type", "") : "";
            const std::string number = family == Family::hugeNumbers     ? "1e308"
                                       : family == Family::hugeNegatives ? "-1e308"
                                                                         : "777";
            std::string value;
            if (family == Family::wrongTypes)
                value = type == "string" ? "[5]" : "\"5\"";
            else if (type == "integer" || type == "number")
                value = number;
            else if (type == "string")
                value = "\"harbour\"";
            else if (type == "boolean")
                value = "true";
            else if (type == "array")
                value = items == "string" ? R"(["harbour"])" : items == "object" ? "[{}]" : "[" + number + "]";
            else
                value = "{}";
            arguments += (arguments.size() > 1 ? "," : "") + nlohmann::json(it.key()).dump() + ":" + value;
        }
        return arguments + "}";
    };
    for (const nlohmann::json& tool : toolCatalog()) {
        const std::string name = tool["name"];
        for (Family family :
             {Family::missing, Family::wrongTypes, Family::nothing, Family::hugeNumbers, Family::hugeNegatives}) {
            const std::string arguments = filled(tool["inputSchema"], family);
            const std::string text = failureText(name, arguments);
            EXPECT_FALSE(isLibraryText(text)) << name << " " << arguments << ": " << text;
        }
    }
}

// Ids that name nothing: a sentence naming what is missing and nothing
// changed, except where the tool's own rule is that nothing happens
// (expected "").
TEST_F(ToolArgumentsTest, IdsThatNameNothingAreRefusedWithASentenceAndChangeNothing) {
    struct Case {
        const char* tool;
        const char* arguments;
        const char* sentence;
    };
    const Case cases[] = {
        {"merge_projects", R"({"projects":[1],"into":777})", "There is no project 777."},
        {"set_current_project", R"({"project":777})", "There is no project 777."},
        {"create_stack", R"({"project":777,"name":"Selects"})", "There is no project 777."},
        {"add_moment", R"({"project":777,"name":"Arrival"})", "There is no project 777."},
        {"set_shot_list", R"({"project":777,"text":"Arrival"})", "There is no project 777."},
        {"add_brief", R"({"project":777,"text":"Arrival at the harbour"})", "There is no project 777."},
        {"add_range", R"({"stack":777,"shot":1,"in":0,"out":1})", "There is no stack 777."},
        {"add_range", R"({"stack":1,"shot":777,"in":0,"out":1})", "the studio has no such shot"},
        {"move_ranges", R"({"ranges":[1],"stack":777})", "There is no stack 777."},
        {"add_annotation", R"({"shot":777,"start":0,"end":1,"text":"Gulls"})", "the studio has no such shot"},
        {"add_tags", R"({"clips":[1,777],"tags":["harbour"]})", "There is no clip 777."},
        {"review_faces", R"({"person":777,"yes":[777]})", "There is no person 777."},
        {"review_faces", R"({"person":1,"no":[777]})", "There is no face 777."},
        {"set_speaker_person", R"({"turns":[777],"person":777})", "There is no person 777."},
        {"merge_people", R"({"people":[1],"into":777})", "There is no person 777."},
        // Where nothing happening is the rule.
        {"set_person", R"({"person":777,"name":"Bea"})", ""},
        {"remove_person", R"({"person":777})", ""},
        {"merge_people", R"({"people":[777],"into":1})", ""},
        {"rename_saved_search", R"({"search":777,"name":"Dusk"})", ""},
        {"remove_saved_search", R"({"search":777})", ""},
        {"delete_stack", R"({"stack":777})", ""},
        {"set_range", R"({"range":777,"in":0,"out":1})", ""},
        {"remove_ranges", R"({"ranges":[777]})", ""},
        {"move_ranges", R"({"ranges":[777],"stack":778})", ""},
        {"set_annotation", R"({"annotation":777,"text":"Terns"})", ""},
        {"remove_annotation", R"({"annotation":777})", ""},
        {"remove_tags", R"({"clips":[777],"tags":["harbour"]})", ""},
        {"merge_projects", R"({"projects":[777],"into":1})", ""},
    };
    for (const Case& c : cases) {
        const std::string before = studioRows();
        EXPECT_EQ(failureText(c.tool, c.arguments), c.sentence) << c.tool << " " << c.arguments;
        EXPECT_EQ(studioRows(), before) << c.tool << " " << c.arguments;
    }
}

// Times and offsets are finite and where the clip can hold them, or the
// call is refused with a sentence and nothing is stored.
TEST_F(ToolArgumentsTest, TimesAndOffsetsOutsideTheirClipAreRefused) {
    const std::vector<Shot> other = clipOf("B001.mov", 8, 2);
    const std::string noteRefusal = "A note has to lie inside its clip, its end no earlier than its start.";
    const std::string offsetRefusal = "an offset is seconds on the reference's clock, within a day either way";
    struct Case {
        std::string tool;
        std::string arguments;
        std::string sentence;
    };
    const std::vector<Case> cases = {
        {"add_annotation", R"({"shot":2,"text":"Gulls","start":1e308,"end":1e308})", noteRefusal},
        {"add_annotation", R"({"shot":2,"text":"Gulls","start":1e308,"end":-1e308})", noteRefusal},
        {"add_annotation", R"({"shot":2,"text":"Gulls","start":-1e308,"end":-1e308})", noteRefusal},
        {"add_annotation", R"({"shot":2,"text":"Gulls","start":1,"end":10.5})", noteRefusal},
        {"add_annotation", R"({"shot":2,"text":"Gulls","start":-0.5,"end":3})", noteRefusal},
        {"add_annotation", R"({"shot":2,"text":"Gulls","start":3,"end":2})", noteRefusal},
        {"set_sync", R"({"clip":2,"reference":1,"offset":1e308})", offsetRefusal},
        {"set_sync", R"({"clip":2,"reference":1,"offset":-1e308})", offsetRefusal},
        {"set_sync", R"({"clip":2,"reference":1,"offset":86500})", offsetRefusal},
        {"add_range", R"({"stack":1,"shot":2,"in":1e308,"out":1e308})",
         "the out point has to come after the in point, inside the clip"},
    };
    for (const Case& c : cases) {
        const std::string before = studioRows();
        EXPECT_EQ(failureText(c.tool, c.arguments), c.sentence) << c.tool << " " << c.arguments;
        EXPECT_EQ(studioRows(), before) << c.tool << " " << c.arguments;
    }

    // The edges themselves are taken.
    EXPECT_EQ(failureText("add_annotation", R"({"shot":2,"text":"Gulls","start":0,"end":10})"), "");
    EXPECT_EQ(failureText("add_annotation", R"({"shot":2,"text":"Gulls","start":4,"end":4})"), "");
    EXPECT_EQ(failureText("set_sync", R"({"clip":2,"reference":1,"offset":-43200})"), "");
}

// A library's own failure reaches the caller as the studio's sentence, over
// "tools/call" and the plain tool route alike, and its text is kept for us
// in the log.
TEST_F(ToolArgumentsTest, ALibrarysFailureReachesTheCallerAsASentence) {
    // The studio turns read-only under the tool: its write fails in the
    // database, whose own words are "attempt to write a readonly database".
    {
        StudioStore::Guard conn = store.connection();
        conn->exec("PRAGMA query_only = ON");
    }
    const std::string text = failureText("create_project", R"({"name":"Trip"})");
    {
        StudioStore::Guard conn = store.connection();
        conn->exec("PRAGMA query_only = OFF");
    }
    EXPECT_EQ(text, "Tarnix can't write to the studio. Check the folder's permissions.");
    EXPECT_EQ(toolFailureText("create_project", std::make_exception_ptr(std::runtime_error("[json.exception] x"))),
              "Something went wrong. Try again.");
    EXPECT_EQ(toolFailureText("create_project", std::make_exception_ptr(std::filesystem::filesystem_error(
                                                    "cannot create directories", "/a/b",
                                                    std::make_error_code(std::errc::not_a_directory)))),
              "Something went wrong. Try again.");
    EXPECT_EQ(toolFailureText("cull_shot", std::make_exception_ptr(StudioError(StudioError::Case::unknownShot))),
              "the studio has no such shot");
    EXPECT_EQ(toolFailureText("search", std::make_exception_ptr(MCPTools::invalidArgument("query", "a string"))),
              "query is required and must be a string");
}

// Ids and counts a caller sends past the 64-bit range are held to it, never
// cast past it (which is undefined, and wraps an unsigned one to a negative).
TEST(ToolNumbers, NumbersPastTheIntegerRangeAreHeldToIt) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    const struct {
        const char* json;
        std::int64_t held;
    } cases[] = {
        {"1e308", most},
        {"-1e308", least},
        {"18446744073709551615", most},
        {"9223372036854775807", most},
        {"-12.7", -12},
        {"9.2e18", 9200000000000000000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MCPTools::truncatedInt(nlohmann::json::parse(c.json)), c.held) << c.json;
        const nlohmann::json arguments = nlohmann::json::parse(std::string(R"({"ids":[)") + c.json + "]}");
        EXPECT_EQ(MCPTools::optionalNumbers(arguments, "ids"), std::vector<std::int64_t>{c.held}) << c.json;
    }
    EXPECT_EQ(MCPTools::truncatedInt(true), 1);
}

} // namespace
} // namespace tarnix::testing
