#include "serve/tools/search_tools.h"

#include "core/search/saved_search_commands.h"
#include "serve/mcp_tools.h"
#include "serve/tool_catalog.h"
#include "serve/tool_encoders.h"
#include "store/saved_searches.h"

namespace tarnix::MCPTools {

namespace {

nlohmann::json ok() { return {{"ok", true}}; }

nlohmann::json savedSearchesTool(Studio& studio) {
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

std::optional<nlohmann::json> searchTools(std::string_view name, const nlohmann::json& arguments, Studio& studio) {
    if (name == "saved_searches") return savedSearchesTool(studio);
    if (name == "save_search") return saveSearchTool(arguments, studio);
    if (name == "rename_saved_search") return renameSavedSearchTool(arguments, studio);
    if (name == "remove_saved_search") return removeSavedSearchTool(arguments, studio);
    if (name == "reorder_saved_searches") return reorderSavedSearchesTool(arguments, studio);
    return std::nullopt;
}

std::vector<nlohmann::json> searchDefinitions() {
    const auto savedSearchID = property("integer", "Saved search id.");
    return {
        definition("saved_searches",
                   "List the searches kept by name, in order. Run one by passing its query to search.", {}),
        definition("save_search",
                   "Keep a query under a name. The query is kept as typed, filter tokens included; it covers "
                   "whichever projects are in search when it runs.",
                   {{"name", property("string", "What to call it. Unique, ignoring case."), true},
                    {"query", property("string", "The search text, as it would be passed to search."), true}}),
        definition("rename_saved_search", "Give a saved search a new name. Undoable.",
                   {{"search", savedSearchID, true},
                    {"name", property("string", "The new name. Unique, ignoring case."), true}}),
        definition("remove_saved_search", "Delete a saved search. Undo puts it back where it was.",
                   {{"search", savedSearchID, true}}),
        definition(
            "reorder_saved_searches",
            "Move saved searches, in the order given, to a position in the list of saved searches. Undoable.",
            {{"searches", arraySchema("Saved search ids, in the order they should land.", {{"type", "integer"}}), true},
             {"position", property("integer", "Zero-based position among the others."), true}}),
    };
}

} // namespace tarnix::MCPTools
