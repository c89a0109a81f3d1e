/*
 * Runs clip syncing for tool calls and encodes its passes, stored syncs and angles as JSON. The
 * handlers read ids and numbers from the arguments, call one sync command and wrap the rows it
 * gives in a named list, or answer the single row that was set. Syncs that are set and syncs that
 * are listed both go through syncJSON, so a client can read them with the same code.
 */
#include "serve/tools/sync_tools.h"

#include "core/sync/sync_commands.h"
#include "serve/tool_encoders.h"

namespace tarnix::MCPTools {

namespace {

nlohmann::json syncPassJSON(const SyncPass& pass) {
    // seconds and the tallies are copied from the pass as they stand; nothing is summed across
    // projects.
    return nlohmann::json{{"project", pass.project.raw}, {"clips", pass.clips},           {"groups", pass.groups},
                          {"synced", pass.synced},       {"byTimecode", pass.byTimecode}, {"failed", pass.failed},
                          {"busy", pass.busy},           {"seconds", pass.seconds}};
}

nlohmann::json syncClipsTool(const nlohmann::json& arguments, Studio& studio) {
    nlohmann::json projects = nlohmann::json::array();
    // The clips argument may be left out, and syncClips then gets what optionalIDs gives for a
    // missing list. The answer has one entry for each pass returned, so it is an empty list when
    // there was none.
    for (const SyncPass& pass : syncClips(studio, optionalIDs<ClipID>(arguments, "clips", studio)))
        projects.push_back(syncPassJSON(pass));
    return {{"projects", projects}};
}

nlohmann::json setSyncTool(const nlohmann::json& arguments, Studio& studio) {
    const ClipID clip = requiredID<ClipID>(arguments, "clip", studio);
    const ClipID reference = requiredID<ClipID>(arguments, "reference", studio);
    const double offset = requiredNumber(arguments, "offset");
    // A missing rate counts as 1. Booleans are tested apart because the JSON library does not
    // count them as numbers: true gives 1 and false gives 0. A number is taken as given, so 0.5
    // stays 0.5, while another type, such as the string "0.5", leaves the rate at 1.
    double rate = 1;
    if (const auto given = arguments.find("rate"); given != arguments.end()) {
        if (given->is_boolean())
            rate = given->get<bool>() ? 1 : 0;
        else if (given->is_number())
            rate = given->get<double>();
    }
    return syncJSON(setSync(studio, clip, reference, offset, rate));
}

nlohmann::json removeSyncTool(const nlohmann::json& arguments, Studio& studio) {
    removeSync(studio, requiredIDs<ClipID>(arguments, "clips", studio));
    return ok();
}

nlohmann::json syncsTool(const nlohmann::json& arguments, Studio& studio) {
    nlohmann::json rows = nlohmann::json::array();
    for (const ClipSync& row : syncs(studio, requiredID<ProjectID>(arguments, "project", studio)))
        rows.push_back(syncJSON(row));
    return {{"syncs", rows}};
}

nlohmann::json anglesTool(const nlohmann::json& arguments, Studio& studio) {
    nlohmann::json found = nlohmann::json::array();
    // Both the clip's id and its filename are given, since two cameras can record files with the
    // same name. The in and out points come from the angle's own range.
    for (const Angle& angle : angles(studio, requiredID<ShotID>(arguments, "shot", studio)))
        found.push_back(nlohmann::json{{"shot", angle.shot.id.raw},
                                       {"clipID", angle.clip.id.raw},
                                       {"clip", angle.clip.filename},
                                       {"in", angle.range.start},
                                       {"out", angle.range.end}});
    return {{"angles", found}};
}

} // namespace

Area syncTools() {
    static constexpr Tool tools[] = {
        {"sync_clips", syncClipsTool}, {"set_sync", setSyncTool}, {"remove_sync", removeSyncTool},
        {"syncs", syncsTool},          {"angles", anglesTool},
    };
    return tools;
}

} // namespace tarnix::MCPTools
