/*
 * Sends MCP tool calls with missing, mistyped, oversized or dangling arguments through the server,
 * and checks that the caller gets a plain sentence back while the studio's rows stay as they were.
 * The fixture writes the rows that good arguments name, failureText turns a call into its error
 * text, and studioRows gives a snapshot to compare before and after. One table of id cases serves
 * two tests: the first runs it, the second holds it against the catalogue, so a new id argument
 * without a case fails. Arguments name rows by number and so depend on the order in which rows are
 * inserted. The last two tests also call the failure translation and the integer conversion
 * directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <regex>
#include <set>

#include "core/studio/studio_error.h"
#include "serve/mcp_server.h"
#include "serve/tool_catalog.h"
#include "stacks_tools_fixture.h"
#include "store/annotations.h"
#include "store/connection.h"
#include "store/people.h"
#include "store/saved_searches.h"
#include "support/logs.h"

namespace tarnix::testing {
namespace {

// The endpoint's answer to the message's text: none of these tools finishes
// off the main thread, so it comes before handle returns.
std::optional<Bytes> handled(Studio& studio, const std::string& text) {
    // Stays empty when the callback isn't run or is handed nothing. The callback holds this local
    // by reference, so it must not be kept and run after this function returns.
    std::optional<Bytes> answer;
    // The server is a temporary that lives for this one statement, so no server object is carried
    // from one call to the next; what two calls share is the studio.
    MCPServer(studio).handle(JSONRPC::parse(text), [&answer](std::optional<Bytes> body) { answer = std::move(body); });
    return answer;
}

// A project with a 10-second clip of four shots, a stack holding one select,
// a note, a person and a saved search: one row of each kind a tool names by
// id, each the first of its table (id 1).
struct ToolArgumentsTest : StacksToolsTest {
    // These members are initialised in the order written, after the base fixture is constructed,
    // so the store, project and shots must be ready by then and not first in SetUp. The select
    // below reads stackRow.id, which is why the stack comes before it.
    Stack stackRow = insertStack(store, project, "Selects", std::nullopt);
    Range select = insertRange(store, stackRow.id, shots[0].id, {0.5, 1.5}, std::nullopt, std::nullopt, std::nullopt);
    Annotation note = insertAnnotation(store, shots[0].id, {0.5, 1.0}, "Gulls");
    Person person = insertPerson(store, "Ana");
    SavedSearch saved = insertSavedSearch(store, "Harbour", "boats", std::nullopt, std::nullopt, Date{});

    // The tool's answer as "tools/call" gives it over the endpoint, from the
    // request's own text: its error text, or "" when it answered.
    std::string failureText(const std::string& name, const std::string& argumentsText) {
        // The name is quoted and escaped by dump, but the arguments are pasted in as they stand.
        // That lets a test choose the exact spelling the server parses, such as 1e308,
        // 9223372036854775808 or an escaped control character, which building a JSON value first
        // could change. The caller must therefore pass a complete JSON object.
        const std::string body = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":)" +
                                 nlohmann::json(name).dump() + R"(,"arguments":)" + argumentsText + "}}";
        // The request carries an id, so under JSON-RPC it is owed an answer, and the next line
        // reads that answer without asking whether it is there.
        const std::optional<Bytes> answer = handled(studio, body);
        const nlohmann::json parsed = nlohmann::json::parse(answer->begin(), answer->end());
        // A tool that refuses still answers with a result, marked isError; a top-level "error"
        // would mean the protocol layer turned the request down. This has to be an EXPECT, since
        // gtest's ASSERT macros can't be used in a function that returns a value.
        EXPECT_FALSE(parsed.contains("error")) << name << " " << argumentsText;
        const nlohmann::json& result = parsed["result"];
        // A result without isError counts as success and gives "", so a test compares with "" to
        // say that a call must be accepted. For a refusal, only the first content block is read.
        return result.value("isError", false) ? result["content"][0]["text"].get<std::string>() : "";
    }

    // Every row a tool could write, and the current project: what a refused
    // call must leave as it was.
    std::string studioRows() {
        // Builds plain text so that two snapshots compare with ==. A table t with the single row
        // (1, NULL, a) becomes "t:1,null,a,;" and a line break; an empty one leaves just "t:" and
        // the break.
        std::string rows;
        // Held until the function returns, so it is released before the caller goes on to its tool
        // call.
        StudioStore::Guard conn = store.connection();
        // The list is kept by hand: a change to a table that isn't named here goes unnoticed by
        // the tests that compare snapshots, so a new table that tools write to belongs in it.
        for (const char* table : {"project", "studio", "clip", "clip_tag", "stack", "range", "annotation", "person",
                                  "face", "face_not", "speaker_turn", "moment", "saved_search", "clip_sync"}) {
            rows += std::string(table) + ":";
            // The fixed order makes snapshots of unchanged rows equal, since SQL promises no order
            // without one. SQL can't bind a table name as a parameter, hence the concatenation,
            // which takes names from the list above and nothing else.
            conn->rows(std::string("SELECT * FROM ") + table + " ORDER BY rowid", {}, [&](const Statement& row) {
                for (int column = 0; column < row.columnCount(); ++column)
                    rows += (row.isNull(column) ? "null" : row.text(column)) + ",";
                rows += ";";
                // The text is gathered through the captured string; the returned value isn't used.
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
    // Compiled once and kept, as the check runs for each tool and family. The search is
    // case-sensitive and matches inside words, so a tool's own sentence can trip it: "custody"
    // holds "stod" and "stoic" holds "stoi". Wording added to a tool has to steer clear of these
    // fragments.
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
    // One call is made for each tool and family. The family "nothing" means well-typed values
    // whose ids match no row, not absent ones; absent ones are "missing".
    enum class Family { missing, wrongTypes, nothing, hugeNumbers, hugeNegatives };
    // Writes the arguments as JSON text from a tool's schema. With an integer "limit" and a string
    // "query", hugeNumbers gives {"limit":1e308,"query":"harbour"}, while missing gives {}.
    const auto filled = [](const nlohmann::json& schema, Family family) {
        std::string arguments = "{";
        const nlohmann::json properties = schema.value("properties", nlohmann::json::object());
        // The family is tested in the loop's condition, so for missing the body doesn't run once
        // and the object closes empty.
        for (auto it = properties.begin(); family != Family::missing && it != properties.end(); ++it) {
            // A property without a type reads as "", which falls through to the last branch below
            // and is filled with {}.
            const std::string type = it->value("type", "");
            const std::string items = it->contains("items") ? (*it)["items"].value("type", "") : "";
            // 777 stands for an id with no row, as in the id cases below. The wrongTypes family
            // gets it too but doesn't use it, because its branch comes first.
            const std::string number = family == Family::hugeNumbers     ? "1e308"
                                       : family == Family::hugeNegatives ? "-1e308"
                                                                         : "777";
            std::string value;
            // A string argument gets an array, and anything else gets the string "5": text that
            // looks like a number, so a handler that quietly converts strings would take it where
            // the type should have been refused.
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
            // A size above 1 means something already follows the opening brace, so the first pair
            // gets no comma in front.
            arguments += (arguments.size() > 1 ? "," : "") + nlohmann::json(it.key()).dump() + ":" + value;
        }
        return arguments + "}";
    };
    // The calls share one studio, so whatever an accepted call writes is there for the ones after
    // it. The test leaves open whether a call succeeds and looks only at the words of a failure; a
    // success gives "", which passes.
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

// Every id argument of every tool, named by a case whose other arguments
// are good: 777 names nothing, and -1 and 1.5 are no row either.
struct IdCase {
    // The name as the catalogue spells it; the coverage test below compares the two.
    const char* tool;
    const char* arguments; // with 777 where the missing id goes
    // The whole expected answer. Where it quotes the id it must say 777 too, because the same
    // substitution is made here as in the arguments; the sentence for shots quotes no id and stays
    // the same for -1.
    const char* sentence;
};

// The other arguments name rows the fixture made, mostly by id 1, so that the refusal can come
// from the 777 alone. Where a list reads [1,777], the good id comes first: a tool that wrote as it
// went along would already have changed row 1, and the snapshot would show it. In
// set_speaker_person both ids are missing, and the expected sentence shows that the turn is
// reported ahead of the person.
const IdCase idCases[] = {
    {"search", R"({"query":"boats","project":777})", "There is no project 777."},
    {"complete", R"({"text":"bo","project":777})", "There is no project 777."},
    {"steering", R"({"query":"boats","project":777})", "There is no project 777."},
    {"rename_saved_search", R"({"search":777,"name":"Dusk"})", "There is no saved search 777."},
    {"remove_saved_search", R"({"search":777})", "There is no saved search 777."},
    {"reorder_saved_searches", R"({"searches":[1,777],"position":0})", "There is no saved search 777."},
    {"set_current_project", R"({"project":777})", "There is no project 777."},
    {"move_clips", R"({"clips":[777],"project":1})", "There is no clip 777."},
    {"move_clips", R"({"clips":[1],"project":777})", "There is no project 777."},
    {"merge_projects", R"({"projects":[777],"into":1})", "There is no project 777."},
    {"merge_projects", R"({"projects":[1],"into":777})", "There is no project 777."},
    {"set_project_folder", R"({"project":777,"path":"/nowhere","following":false})", "There is no project 777."},
    {"publish_project", R"({"project":777,"folder":"/nowhere"})", "There is no project 777."},
    {"update_project", R"({"project":777})", "There is no project 777."},
    {"set_project_in_search", R"({"project":777,"inSearch":true})", "There is no project 777."},
    {"add_media", R"({"project":777,"paths":["/nowhere"]})", "There is no project 777."},
    {"failed_clips", R"({"project":777})", "There is no project 777."},
    {"retry_failed", R"({"clips":[777]})", "There is no clip 777."},
    {"indexing", R"({"project":777})", "There is no project 777."},
    {"clips", R"({"project":777})", "There is no project 777."},
    {"transcript", R"({"clip":777})", "There is no clip 777."},
    {"transcript", R"({"shot":777})", "the studio has no such shot"},
    {"speech_language", R"({"project":777})", "There is no project 777."},
    {"set_speech_language", R"({"project":777,"reindexAudio":false})", "There is no project 777."},
    {"start_voice_note", R"({"project":777})", "There is no project 777."},
    {"finish_voice_note", R"({"shot":777,"start":0,"end":1})", "the studio has no such shot"},
    {"stacks", R"({"project":777})", "There is no project 777."},
    {"stack_items", R"({"stack":777})", "There is no stack 777."},
    {"create_stack", R"({"project":777,"name":"Selects"})", "There is no project 777."},
    {"add_range", R"({"stack":777,"shot":1,"in":0,"out":1})", "There is no stack 777."},
    {"add_range", R"({"stack":1,"shot":777,"in":0,"out":1})", "the studio has no such shot"},
    {"set_range", R"({"range":777,"in":0,"out":1})", "There is no range 777."},
    {"set_range", R"({"range":1,"shot":777,"in":0,"out":1})", "the studio has no such shot"},
    {"reorder_ranges", R"({"ranges":[777],"stack":1,"position":0})", "There is no range 777."},
    {"reorder_ranges", R"({"ranges":[1],"stack":777,"position":0})", "There is no stack 777."},
    {"move_ranges", R"({"ranges":[777],"stack":1})", "There is no range 777."},
    {"move_ranges", R"({"ranges":[1],"stack":777})", "There is no stack 777."},
    {"set_ranges", R"({"changes":[{"range":777,"in":0,"out":1}]})", "There is no range 777."},
    {"delete_stack", R"({"stack":777})", "There is no stack 777."},
    {"remove_ranges", R"({"ranges":[777]})", "There is no range 777."},
    {"claim_ranges", R"({"ranges":[777]})", "There is no range 777."},
    {"set_rejected", R"({"shots":[777],"rejected":true})", "the studio has no such shot"},
    {"add_tags", R"({"clips":[1,777],"tags":["harbour"]})", "There is no clip 777."},
    {"remove_tags", R"({"clips":[777],"tags":["harbour"]})", "There is no clip 777."},
    {"add_annotation", R"({"shot":777,"start":0,"end":1,"text":"Gulls"})", "the studio has no such shot"},
    {"notes", R"({"shot":777})", "the studio has no such shot"},
    {"set_annotation", R"({"annotation":777,"text":"Terns"})", "There is no note 777."},
    {"remove_annotation", R"({"annotation":777})", "There is no note 777."},
    {"export_stacks", R"({"stacks":[777],"format":"finalCut"})", "There is no stack 777."},
    {"export_ranges", R"({"format":"finalCut","ranges":[{"shot":777,"in":0,"out":1}]})", "the studio has no such shot"},
    {"suggested_rejects", R"({"project":777})", "There is no project 777."},
    {"coverage", R"({"project":777})", "There is no project 777."},
    {"chapters", R"({"project":777})", "There is no project 777."},
    {"add_moment", R"({"project":777,"name":"Arrival"})", "There is no project 777."},
    {"set_moment", R"({"project":777,"moment":"arrival"})", "There is no project 777."},
    {"remove_moment", R"({"project":777,"moment":"arrival"})", "There is no project 777."},
    {"shot_list", R"({"project":777})", "There is no project 777."},
    {"set_shot_list", R"({"project":777,"text":"Arrival"})", "There is no project 777."},
    {"set_moments", R"({"project":777,"moments":["arrival"]})", "There is no project 777."},
    {"remove_moments", R"({"project":777,"moments":["arrival"]})", "There is no project 777."},
    {"make_stacks", R"({"project":777})", "There is no project 777."},
    {"alternates", R"({"shot":777})", "the studio has no such shot"},
    {"alternates", R"({"range":777})", "There is no range 777."},
    {"prep_summary", R"({"project":777})", "There is no project 777."},
    {"add_brief", R"({"project":777,"text":"Arrival at the harbour"})", "There is no project 777."},
    {"speakers", R"({"clip":777})", "There is no clip 777."},
    {"speakers", R"({"project":777})", "There is no project 777."},
    {"name_speaker", R"({"name":"Bea","turns":[777]})", "There is no speaker turn 777."},
    {"name_speaker", R"({"name":"Bea","clip":777,"speaker":0})", "There is no clip 777."},
    {"name_speaker", R"({"name":"Bea","project":777,"voice":"v1"})", "There is no project 777."},
    {"set_speaker_person", R"({"turns":[777],"person":777})", "There is no speaker turn 777."},
    {"unnamed_voices", R"({"project":777})", "There is no project 777."},
    {"set_person", R"({"person":777,"name":"Bea"})", "There is no person 777."},
    {"merge_people", R"({"people":[777],"into":1})", "There is no person 777."},
    {"merge_people", R"({"people":[1],"into":777})", "There is no person 777."},
    {"remove_person", R"({"person":777})", "There is no person 777."},
    {"face_review", R"({"person":777})", "There is no person 777."},
    {"review_faces", R"({"person":777})", "There is no person 777."},
    {"review_faces", R"({"person":1,"yes":[777]})", "There is no face 777."},
    {"review_faces", R"({"person":1,"no":[777]})", "There is no face 777."},
    {"sync_clips", R"({"clips":[777]})", "There is no clip 777."},
    {"set_sync", R"({"clip":777,"reference":1,"offset":0})", "There is no clip 777."},
    {"set_sync", R"({"clip":1,"reference":777,"offset":0})", "There is no clip 777."},
    {"remove_sync", R"({"clips":[777]})", "There is no clip 777."},
    {"syncs", R"({"project":777})", "There is no project 777."},
    {"angles", R"({"shot":777})", "the studio has no such shot"},
    {"day", R"({"project":777})", "There is no project 777."},
    {"shots_between", R"({"project":777,"from":"2026-07-24T00:00:00Z","to":"2026-07-25T00:00:00Z"})",
     "There is no project 777."},
    {"spoken", R"({"project":777})", "There is no project 777."},
    {"look_alikes", R"({"project":777})", "There is no project 777."},
    {"best_of_day", R"({"project":777})", "There is no project 777."},
    {"cull_shot", R"({"shot":777,"decision":"keep"})", "the studio has no such shot"},
    {"cull_shot", R"({"shot":1,"decision":"keep","stack":777})", "There is no stack 777."},
    {"cull_shot", R"({"shot":1,"decision":"keep","takes":[777]})", "the studio has no such shot"},
    {"set_seen", R"({"shots":[777],"seen":true})", "the studio has no such shot"},
};

// Replaces every occurrence in its own copy of the text: "There is no clip 777." becomes "There is
// no clip -1.". An absent pattern leaves the text alone, but an empty one would be found again and
// again and the loop wouldn't end.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that itself contains the
    // pattern isn't replaced a second time.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// An id that names nothing is refused with the sentence of its kind, a
// negative one alike, and one with a fraction or a boolean as malformed
// (true would otherwise name row 1, which every table here holds); the
// studio's rows are as they were.
TEST_F(ToolArgumentsTest, IdsThatNameNothingAreRefusedWithASentenceAndChangeNothing) {
    for (const IdCase& c : idCases) {
        // Four calls come from each case. For {"clips":[777]} they send [777], [-1], [1.5] and
        // [true]; the first two are whole numbers and get the "no such row" sentence, the other
        // two aren't and get the malformed one. "must be" is a marker for the loop below, not the
        // full text expected.
        const struct {
            std::string arguments;
            std::string sentence;
        } variants[] = {
            {c.arguments, c.sentence},
            {replaced(c.arguments, "777", "-1"), replaced(c.sentence, "777", "-1")},
            {replaced(c.arguments, "777", "1.5"), "must be"},
            {replaced(c.arguments, "777", "true"), "must be"},
        };
        for (const auto& variant : variants) {
            // Taken anew for each variant, so that a row changed by one call is reported against
            // that call and not against all that follow.
            const std::string before = studioRows();
            const std::string text = failureText(c.tool, variant.arguments);
            // The malformed sentence opens with the argument's name and closes with the type
            // wanted, as in "query is required and must be a string". Both differ by case, so only
            // the middle is looked for. A call that wrongly succeeds gives "" and fails either
            // branch.
            if (variant.sentence == "must be")
                EXPECT_NE(text.find(" is required and must be "), std::string::npos)
                    << c.tool << " " << variant.arguments << ": " << text;
            else
                EXPECT_EQ(text, variant.sentence) << c.tool << " " << variant.arguments;
            EXPECT_EQ(studioRows(), before) << c.tool << " " << variant.arguments;
        }
    }
}

// The table above covers every argument of the catalogue that holds ids.
TEST(ToolIds, EveryIdArgumentOfTheCatalogueHasItsCase) {
    // Integer arguments that measure or number something rather than name a row by its id. They
    // are exempt by name in every tool, so an id argument must not be given one of these names;
    // any other integer argument is taken for an id and needs a case.
    const std::set<std::string> counts{"limit", "offset", "count", "position", "speaker", "handleFrames"};
    for (const nlohmann::json& tool : toolCatalog()) {
        const nlohmann::json properties = tool["inputSchema"].value("properties", nlohmann::json::object());
        for (auto it = properties.begin(); it != properties.end(); ++it) {
            const std::string type = it->value("type", "");
            // Finds a single integer or a list of integers. Ids inside a list of objects, like
            // "range" in the changes of set_ranges, aren't seen here, so their cases are added by
            // hand. The lookup of "items" is on a const value, where the key has to exist; it is
            // reached for arrays alone, which the catalogue's own tests require to have it.
            const bool ids = (type == "integer" && !counts.contains(it.key())) ||
                             (type == "array" && (*it)["items"].value("type", "") == "integer");
            if (!ids) continue;
            const bool covered = std::any_of(std::begin(idCases), std::end(idCases), [&](const IdCase& c) {
                // The quotes and colon are part of the search, so "clip" isn't taken as covered by
                // a case that has "clips". The match is on the key, not on its value: whoever adds
                // a case has to put the 777 under the key it is meant for.
                return c.tool == tool["name"] &&
                       std::string(c.arguments).find("\"" + it.key() + "\":") != std::string::npos;
            });
            EXPECT_TRUE(covered) << tool["name"] << " " << it.key();
        }
    }
}

// Every list a tool takes is bounded, in the words the other limits use;
// one past the bound is refused before anything is done.
TEST_F(ToolArgumentsTest, ListsPastTheirBoundAreRefusedWithASentence) {
    // ones(3) is [1,1,1]: a good id over and over. The bound is thus on the length of the list as
    // sent, with repeats counted, and no refusal can be put down to an id without a row.
    const auto ones = [](std::size_t count) {
        std::string list = "[";
        for (std::size_t i = 0; i < count; ++i) list += i ? ",1" : "1";
        return list + "]";
    };
    // words(3) is ["t0","t1","t2"], all different, so the list would still be too long if repeats
    // were folded together.
    const auto words = [](std::size_t count) {
        std::string list = "[";
        for (std::size_t i = 0; i < count; ++i) list += (i ? ",\"t" : "\"t") + std::to_string(i) + "\"";
        return list + "]";
    };
    struct Case {
        std::string tool;
        std::string arguments;
        std::string sentence;
    };
    // Each list is one longer than its bound, 101 for 100 or 10,001 for 10,000, while the rest of
    // the call is good. The verb belongs to the tool: add_tags and add_media say "Add", the others
    // here say "Give".
    const Case cases[] = {
        {"add_tags", R"({"clips":[1],"tags":)" + words(101) + "}", "Add at most 100 tags in one call."},
        {"add_tags", R"({"tags":["harbour"],"clips":)" + ones(10'001) + "}", "Add at most 10000 clips in one call."},
        {"remove_tags", R"({"clips":[1],"tags":)" + words(101) + "}", "Give at most 100 tags in one call."},
        {"set_seen", R"({"seen":true,"shots":)" + ones(10'001) + "}", "Give at most 10000 shots in one call."},
        {"remove_moments", R"({"project":1,"moments":)" + words(1'001) + "}", "Give at most 1000 moments in one call."},
        {"add_media", R"({"project":1,"paths":)" + words(10'001) + "}", "Add at most 10000 paths in one call."},
    };
    for (const Case& c : cases) {
        const std::string before = studioRows();
        EXPECT_EQ(failureText(c.tool, c.arguments), c.sentence) << c.tool;
        EXPECT_EQ(studioRows(), before) << c.tool;
    }
    // Exactly 100 tags are accepted, so the bound is inclusive. This call writes its tags, which
    // is why it comes after the cases that compare rows.
    EXPECT_EQ(failureText("add_tags", R"({"clips":[1],"tags":)" + words(100) + "}"), "");
}

// Numbers past what they can mean are refused with a sentence, or held to
// the most they can mean.
TEST_F(ToolArgumentsTest, NumbersPastWhatTheyCanMeanAreRefusedOrHeld) {
    // One sentence names both limits, so it fits whether the caller gave seconds or frames. The
    // two agree at 24 frames a second: 86400 / 24 = 3600.
    const std::string handles = "handles can be at most 3600 seconds, or 86400 frames";
    struct Case {
        std::string tool;
        std::string arguments;
        std::string sentence;
    };
    // The same refusal has to come by different ways in: a float far too large, an integer one
    // past the signed 64-bit maximum, a string with a unit, and then 3601 seconds and 86401
    // frames, each just one over its limit.
    const Case cases[] = {
        {"export_stacks", R"({"stacks":[1],"format":"finalCut","handles":1e308})", handles},
        {"export_stacks", R"({"stacks":[1],"format":"finalCut","handles":9223372036854775808})", handles},
        {"export_stacks", R"({"stacks":[1],"format":"finalCut","handles":"1e308s"})", handles},
        {"export_stacks", R"({"stacks":[1],"format":"finalCut","handles":3601})", handles},
        {"export_stacks", R"({"stacks":[1],"format":"finalCut","handleFrames":86401})", handles},
    };
    for (const Case& c : cases) {
        const std::string before = studioRows();
        EXPECT_EQ(failureText(c.tool, c.arguments), c.sentence) << c.tool << " " << c.arguments;
        EXPECT_EQ(studioRows(), before) << c.tool << " " << c.arguments;
    }
    // Counts and pages past any studio answer as the most they can mean.
    for (const char* arguments : {R"({"query":"","limit":1e18,"offset":1e18})", R"({"query":"","limit":-5})"})
        EXPECT_EQ(failureText("search", arguments), "") << arguments;
}

// What a caller sends comes back, and reaches the log, as a short cleaned
// excerpt at most.
TEST_F(ToolArgumentsTest, AnswersAndLogsQuoteACallerOnlyInShort) {
    quietLogs();
    // Long enough that an answer or log line quoting it whole would break the size limits below by
    // far.
    const std::string huge(1'000'000, 'x');
    // The doubled backslashes leave JSON escapes in the text, so the server's parser is what turns
    // them into a NUL, a line break and U+202E, the right-to-left override. Written raw, the
    // control characters would make the request invalid JSON and no tool would see them. With the
    // three removed, "abc" and the run of x remain.
    const std::string hostile = "a\\u0000b\\n\\u202Ec" + huge;
    // The order matters: the exact texts expected below are picked out by index 0 and 1.
    const std::string texts[] = {
        failureText(huge, "{}"),
        failureText("set_moment", R"({"project":1,"moment":")" + hostile + R"("})"),
        failureText("set_speech_language", R"({"reindexAudio":false,"language":")" + hostile + R"("})"),
        failureText("remove_moment", R"({"project":1,"moment":")" + hostile + R"("})"),
    };
    for (const std::string& text : texts) {
        // The size is in bytes, and the refused texts fit easily: the first is 14 bytes of
        // wording, 40 of excerpt and 3 for the ellipsis in UTF-8, 57 in all. Failure messages
        // print at most 200 bytes, so that a broken excerpt doesn't flood the test output.
        EXPECT_LT(text.size(), 200u) << text.substr(0, 200);
        EXPECT_EQ(text.find('\n'), std::string::npos) << text.substr(0, 200);
        EXPECT_EQ(text.find("\u202E"), std::string::npos) << text.substr(0, 200);
    }
    EXPECT_EQ(texts[0], "no tool named " + std::string(40, 'x') + "\u2026");
    // Cleaning comes before cutting: the removed characters take up none of the 40 places, so
    // "abc" is followed by 37 x's and then the ellipsis.
    EXPECT_EQ(texts[1], "no moment abc" + std::string(37, 'x') + "\u2026 in this project");

    // Here the hostile text is the JSON-RPC method itself, so no tool is involved. The call skips
    // failureText, which builds a "tools/call" and expects no top-level error.
    const std::optional<Bytes> answer = handled(studio, R"({"jsonrpc":"2.0","id":1,"method":")" + hostile + R"("})");
    ASSERT_TRUE(answer);
    EXPECT_LT(answer->size(), 400u);
    // The limit is looser than for answers, since a log line may say more than the caller is told,
    // but a line break is ruled out here too, so one message can't pass for two lines.
    for (const LogLine& line : recentLogLines()) {
        EXPECT_LT(line.message.size(), 2'000u) << line.message.substr(0, 200);
        EXPECT_EQ(line.message.find('\n'), std::string::npos) << line.message.substr(0, 200);
    }
}

// Times and offsets are finite and where the clip can hold them, or the
// call is refused with a sentence and nothing is stored.
TEST_F(ToolArgumentsTest, TimesAndOffsetsOutsideTheirClipAreRefused) {
    // Called for the rows it inserts: it gives the studio the clip 2 that the set_sync cases line
    // up with clip 1. Shot 2 in the other cases is still one of the fixture's own shots, in the
    // 10-second clip.
    const std::vector<Shot> other = clipOf("B001.mov", 8, 2);
    const std::string noteRefusal = "A note has to lie inside its clip, its end no earlier than its start.";
    const std::string offsetRefusal = "an offset is seconds on the reference's clock, within a day either way";
    struct Case {
        std::string tool;
        std::string arguments;
        std::string sentence;
    };
    // The cases separate the checks. Start and end both at 1e308 are in order, so only the clip's
    // end can refuse them; both at -1e308 leave that to its start; 3 to 2 lies inside and fails on
    // order alone. An end of 10.5 is half a second past the clip, and an offset of 86500 is 100
    // seconds over a day of 86400. A range with equal in and out points breaks its own rule as
    // well, since its out point must come later.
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
    // A note may have no length, its end equal to its start, unlike a range. The call before this
    // one spans 0 to 10 on shot 2, which shows that a note is held to the whole clip and not to
    // its shot.
    EXPECT_EQ(failureText("add_annotation", R"({"shot":2,"text":"Gulls","start":4,"end":4})"), "");
    // Half a day back, 12 × 3600 seconds: a negative offset is as good as a positive one.
    EXPECT_EQ(failureText("set_sync", R"({"clip":2,"reference":1,"offset":-43200})"), "");
}

// A library's own failure reaches the caller as the studio's sentence, over
// "tools/call" and the plain tool route alike, and its text is kept for us
// in the log.
TEST_F(ToolArgumentsTest, ALibrarysFailureReachesTheCallerAsASentence) {
    // The studio turns read-only under the tool: its write fails in the
    // database, whose own words are "attempt to write a readonly database".
    {
        // The braces end the guard before the tool runs, so the test isn't holding the connection
        // when the tool needs it. query_only is a setting of the SQLite connection, not of the
        // file, so it stops the tool's write and leaves the database's permissions alone.
        StudioStore::Guard conn = store.connection();
        conn->exec("PRAGMA query_only = ON");
    }
    // The text is kept and checked further down, after writes are allowed again, so that a
    // mismatch can't leave the studio read-only.
    const std::string text = failureText("create_project", R"({"name":"Trip"})");
    {
        StudioStore::Guard conn = store.connection();
        conn->exec("PRAGMA query_only = OFF");
    }
    EXPECT_EQ(text, "Tarnix can't write to the studio. Check the folder's permissions.");
    // From here on the translation is called directly with made-up exceptions. One it has no
    // sentence for gives the catch-all, and neither the exception's text nor, in the next check,
    // its path shows through. The hostile-argument test treats this same catch-all as a failure,
    // because bad arguments are to be refused by name before they end here.
    EXPECT_EQ(toolFailureText("create_project", std::make_exception_ptr(std::runtime_error("[json.exception] x"))),
              "Something went wrong. Try again.");
    EXPECT_EQ(toolFailureText("create_project", std::make_exception_ptr(std::filesystem::filesystem_error(
                                                    "cannot create directories", "/a/b",
                                                    std::make_error_code(std::errc::not_a_directory)))),
              "Something went wrong. Try again.");
    // The studio's own errors keep their sentence, the very one the id cases expect for a missing
    // shot.
    EXPECT_EQ(toolFailureText("cull_shot", std::make_exception_ptr(StudioError(StudioError::Case::unknownShot))),
              "the studio has no such shot");
    // A malformed argument is an exception too: invalidArgument makes it from the argument's name
    // and the type wanted, and the translation passes its sentence on.
    EXPECT_EQ(toolFailureText("search", std::make_exception_ptr(MCPTools::invalidArgument("query", "a string"))),
              "query is required and must be a string");
}

// Ids and counts a caller sends past the 64-bit range are held to it, never
// cast past it (which is undefined, and wraps an unsigned one to a negative).
TEST(ToolNumbers, NumbersPastTheIntegerRangeAreHeldToIt) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    // 18446744073709551615 is the unsigned 64-bit maximum and would turn into -1 if merely cast.
    // The signed maximum comes through unchanged, and 9.2e18 is a float just below it, so it must
    // be converted and not held. -12.7 becomes -12, cut toward zero, where rounding down would
    // give -13.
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
        // Parsing from text lets the JSON library choose signed, unsigned or float storage as it
        // would for a real request, so the conversion is tried on all three kinds.
        EXPECT_EQ(MCPTools::truncatedInt(nlohmann::json::parse(c.json)), c.held) << c.json;
    }
    // The conversion takes a boolean as a number, so it can't be what refuses "true" as an id;
    // that check has to come before it.
    EXPECT_EQ(MCPTools::truncatedInt(true), 1);
}

} // namespace
} // namespace tarnix::testing
