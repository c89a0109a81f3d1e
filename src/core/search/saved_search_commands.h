#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domain/base/id.h"
#include "domain/search/saved_search.h"

namespace tarnix {

class Studio;

// The commands that change the studio's list of saved searches. Each runs
// through the command runner, registers at most one undo step, and calls
// onSavedSearchesChanged after every change, those of undo and redo too.
// Refusals throw StudioError before anything runs; store errors are thrown
// as they come.

// The list in its order; not a command.
std::vector<SavedSearch> savedSearches(Studio& studio);

// Adds the query, kept exactly as typed, under the trimmed name at the end
// of the list. Refused for a blank name, a name the list already has
// (without regard to case and diacritics) or a blank query.
SavedSearch saveSearch(Studio& studio, std::string_view name, const std::string& query);

// Refused for a blank name or one another saved search has; another
// capitalisation of the search's own name is allowed. An unknown id or the
// same exact name changes nothing.
void renameSavedSearch(Studio& studio, SavedSearchID id, std::string_view name);

// Closes the gap it leaves; an unknown id changes nothing.
void removeSavedSearch(Studio& studio, SavedSearchID id);

// Moves the listed ids, as one block in the given order, to the position
// (clamped to the list); ids not in the list are ignored.
void reorderSavedSearches(Studio& studio, const std::vector<SavedSearchID>& ids, std::int64_t position);

} // namespace tarnix
