#include "serve/tools/footage_tools.h"

#include <filesystem>
#include <unordered_set>
#include <vector>

#include "core/footage/add_media.h"
#include "core/footage/reachability.h"
#include "serve/mcp_tools.h"
#include "store/clips.h"

namespace tarnix::MCPTools {

namespace {

nlohmann::json clipJSON(const Clip& clip, const std::unordered_set<ClipID>& offline) {
    return {{"id", clip.id.raw},
            {"filename", clip.filename},
            {"path", clip.path},
            {"duration", clip.duration},
            {"kind", toText(clip.kind)},
            {"indexState", toText(clip.indexState)},
            {"offline", offline.contains(clip.id)}};
}

nlohmann::json addMediaTool(const nlohmann::json& arguments, Studio& studio) {
    const ProjectID project{requiredInt(arguments, "project")};
    std::vector<std::filesystem::path> paths;
    for (const std::string& path : requiredStrings(arguments, "paths")) paths.emplace_back(path);
    const MediaImport import = addMedia(studio, paths, std::optional<ProjectID>(project));
    nlohmann::json clips = nlohmann::json::array();
    for (const Clip& clip : import.added) clips.push_back(clip.id.raw);
    nlohmann::json skipped = nlohmann::json::object();
    for (const auto& [extension, count] : import.skipped) skipped[extension] = count;
    return {{"added", import.added.size()}, {"clips", clips}, {"alreadyThere", import.relinked}, {"skipped", skipped}};
}

nlohmann::json clipsTool(const nlohmann::json& arguments, Studio& studio) {
    const std::vector<Clip> clips = clipsIn(*studio.store, ProjectID{requiredInt(arguments, "project")});
    const std::unordered_set<ClipID> offline = offlineClips(studio, clips);
    nlohmann::json answer = nlohmann::json::array();
    for (const Clip& clip : clips) answer.push_back(clipJSON(clip, offline));
    return {{"clips", answer}};
}

} // namespace

Area footageTools() {
    static constexpr Tool tools[] = {
        {"add_media", addMediaTool},
        {"clips", clipsTool},
    };
    return tools;
}

} // namespace tarnix::MCPTools
