#include "serve/tool_catalog.h"

#include <map>

#include "serve/tools/search_tools.h"

namespace tarnix {

namespace {

// Where every tool stands in the list; areas interleave. A tool appears once
// its area supplies its definition with its handler.
constexpr std::string_view catalogueOrder[] = {
    "search",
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
};

} // namespace

nlohmann::json MCPTools::property(std::string_view type, std::string_view description) {
    return {{"type", type}, {"description", description}};
}

nlohmann::json MCPTools::arraySchema(std::string_view description, nlohmann::json items) {
    return {{"type", "array"}, {"items", std::move(items)}, {"description", description}};
}

nlohmann::json MCPTools::definition(std::string_view name, std::string_view description,
                                    const std::vector<Input>& inputs) {
    nlohmann::json properties = nlohmann::json::object();
    nlohmann::json required = nlohmann::json::array();
    for (const auto& input : inputs) {
        properties[input.key] = input.schema;
        if (input.required) required.push_back(input.key);
    }
    return {{"name", name},
            {"description", description},
            {"inputSchema", {{"type", "object"}, {"properties", properties}, {"required", required}}}};
}

nlohmann::json toolCatalog() {
    std::map<std::string, nlohmann::json, std::less<>> supplied;
    for (auto& tool : MCPTools::searchDefinitions()) supplied.emplace(tool["name"].get<std::string>(), tool);
    nlohmann::json catalogue = nlohmann::json::array();
    for (std::string_view name : catalogueOrder)
        if (auto found = supplied.find(name); found != supplied.end()) catalogue.push_back(found->second);
    return catalogue;
}

} // namespace tarnix
