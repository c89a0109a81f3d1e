#include <gtest/gtest.h>

#include <set>

#include "serve/mcp_tools.h"
#include "serve/tool_catalog.h"

namespace tarnix {
namespace {

std::set<std::string> keysOf(const nlohmann::json& object) {
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.insert(key);
    return keys;
}

// Every schema keeps to the catalogue's few members, and every required
// key names one of its properties.
void expectWellFormed(const nlohmann::json& schema, const std::string& where) {
    EXPECT_EQ(keysOf(schema), (std::set<std::string>{"properties", "required", "type"})) << where;
    EXPECT_EQ(schema["type"], "object") << where;
    for (const auto& key : schema["required"]) EXPECT_TRUE(schema["properties"].contains(key)) << where << key;
    for (const auto& [key, property] : schema["properties"].items()) {
        const std::string type = property["type"];
        if (type == "array") {
            EXPECT_EQ(keysOf(property), (std::set<std::string>{"description", "items", "type"})) << where << key;
            if (property["items"]["type"] == "object") expectWellFormed(property["items"], where + "." + key);
        } else if (property.contains("description")) {
            EXPECT_EQ(keysOf(property), (std::set<std::string>{"description", "type"})) << where << key;
        } else {
            EXPECT_EQ(keysOf(property), std::set<std::string>{"type"}) << where << key;
        }
    }
}

TEST(ToolCatalog, DefinesEveryToolInItsPlace) {
    const auto definitions = MCPTools::toolDefinitions();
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
        expectWellFormed(tool["inputSchema"], name);
        for (const auto& [key, property] : tool["inputSchema"]["properties"].items())
            EXPECT_TRUE(property.contains("description")) << name << " " << key;
    }
    EXPECT_EQ(MCPTools::toolDefinitions(), definitions);
}

TEST(ToolCatalog, DeclaresRequiredInputsInOrder) {
    std::map<std::string, nlohmann::json> byName;
    for (const auto& tool : MCPTools::toolDefinitions()) byName[tool["name"]] = tool["inputSchema"];
    struct Case {
        std::string tool;
        nlohmann::json required;
    };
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
    EXPECT_EQ(byName["set_ranges"]["properties"]["changes"]["items"],
              nlohmann::json::parse(R"({"properties":{"in":{"type":"number"},"out":{"type":"number"},
                  "range":{"type":"integer"}},"required":["range","in","out"],"type":"object"})"));
    EXPECT_EQ(byName["add_projects"]["properties"]["shoots"]["items"]["properties"]["paths"],
              nlohmann::json::parse(R"({"description":"Absolute file paths.","items":{"type":"string"},
                  "type":"array"})"));
    EXPECT_EQ(byName["reorder_saved_searches"]["properties"]["searches"]["items"],
              nlohmann::json::parse(R"({"type":"integer"})"));
}

TEST(ToolCatalog, ListsTheToolsThatHaveHandlersInCatalogueOrder) {
    std::vector<std::string> names;
    for (const auto& tool : toolCatalog()) names.push_back(tool["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"search",
                                               "complete",
                                               "steering",
                                               "saved_searches",
                                               "save_search",
                                               "rename_saved_search",
                                               "remove_saved_search",
                                               "reorder_saved_searches",
                                               "projects",
                                               "create_project",
                                               "scope",
                                               "set_scope",
                                               "set_current_project",
                                               "elsewhere",
                                               "studio_summary",
                                               "drives",
                                               "back_up_studio",
                                               "move_clips",
                                               "merge_projects",
                                               "propose_projects",
                                               "add_projects",
                                               "set_project_folder",
                                               "publish_project",
                                               "package_updates",
                                               "update_project",
                                               "set_project_in_search",
                                               "add_media",
                                               "failed_clips",
                                               "retry_failed",
                                               "indexing",
                                               "indexing_paused",
                                               "set_indexing_paused",
                                               "clips",
                                               "transcript",
                                               "status",
                                               "stacks",
                                               "stack_items",
                                               "create_stack",
                                               "delete_stack",
                                               "add_range",
                                               "set_range",
                                               "set_ranges",
                                               "reorder_ranges",
                                               "move_ranges",
                                               "remove_ranges",
                                               "coverage",
                                               "chapters",
                                               "add_moment",
                                               "set_moment",
                                               "remove_moment",
                                               "shot_list",
                                               "set_shot_list",
                                               "set_moments",
                                               "remove_moments",
                                               "make_stacks",
                                               "alternates",
                                               "prep_summary",
                                               "prep_notice",
                                               "set_prep_notice",
                                               "stacks_on_index",
                                               "set_stacks_on_index",
                                               "suggested_rejects",
                                               "claim_ranges",
                                               "set_rejected",
                                               "add_tags",
                                               "remove_tags",
                                               "add_annotation",
                                               "notes",
                                               "set_annotation",
                                               "remove_annotation",
                                               "export_stacks",
                                               "export_ranges",
                                               "start_voice_note",
                                               "voice_note_status",
                                               "finish_voice_note",
                                               "cancel_voice_note",
                                               "speech_language",
                                               "set_speech_language",
                                               "usage_report",
                                               "diagnostics",
                                               "prep_outcomes",
                                               "telemetry",
                                               "set_telemetry",
                                               "audio_inputs",
                                               "set_audio_input",
                                               "sync_clips",
                                               "set_sync",
                                               "remove_sync",
                                               "syncs",
                                               "angles",
                                               "undo",
                                               "redo",
                                               "speakers",
                                               "name_speaker",
                                               "set_speaker_person",
                                               "unnamed_voices",
                                               "people",
                                               "set_person",
                                               "merge_people",
                                               "remove_person",
                                               "face_review",
                                               "review_faces",
                                               "add_brief",
                                               "day",
                                               "shots_between",
                                               "spoken",
                                               "look_alikes",
                                               "best_of_day",
                                               "cull_shot",
                                               "set_seen"}));
}

} // namespace
} // namespace tarnix
