#include "serve/tools/search_tools.h"

#include "core/search/saved_search_commands.h"
#include "serve/mcp_tools.h"
#include "serve/tool_encoders.h"
#include "store/saved_searches.h"

namespace tarnix::MCPTools {

namespace {

nlohmann::json ok() { return {{"ok", true}}; }

nlohmann::json savedSearchesTool(const nlohmann::json&, Studio& studio) {
    nlohmann::json searches = nlohmann::json::array();
    for (const auto& search : savedSearches(*studio.store)) searches.push_back(savedSearchJSON(search));
    return {{"searches", searches}};
}

nlohmann::json saveSearchTool(const nlohmann::json& arguments, Studio& studio) {
    const std::string name = requiredString(arguments, "name");
    const std::string query = requiredString(arguments, "query");
    return savedSearchJSON(saveSearch(studio, name, query));
}

nlohmann::json renameSavedSearchTool(const nlohmann::json& arguments, Studio& studio) {
    const SavedSearchID id{requiredInt(arguments, "search")};
    const std::string name = requiredString(arguments, "name");
    renameSavedSearch(studio, id, name);
    return ok();
}

nlohmann::json removeSavedSearchTool(const nlohmann::json& arguments, Studio& studio) {
    removeSavedSearch(studio, SavedSearchID{requiredInt(arguments, "search")});
    return ok();
}

nlohmann::json reorderSavedSearchesTool(const nlohmann::json& arguments, Studio& studio) {
    std::vector<SavedSearchID> ids;
    for (auto raw : requiredInts(arguments, "searches")) ids.push_back(SavedSearchID{raw});
    const std::int64_t position = requiredInt(arguments, "position");
    reorderSavedSearches(studio, ids, position);
    return ok();
}

} // namespace

Area searchTools() {
    static constexpr Tool tools[] = {
        {"saved_searches", savedSearchesTool},
        {"save_search", saveSearchTool},
        {"rename_saved_search", renameSavedSearchTool},
        {"remove_saved_search", removeSavedSearchTool},
        {"reorder_saved_searches", reorderSavedSearchesTool},
    };
    return tools;
}

} // namespace tarnix::MCPTools
