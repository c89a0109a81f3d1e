#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/search/saved_search.h"
#include "store/studio_store.h"

namespace tarnix {

// Saved searches: positions stay 0 to n-1 through every write.
std::vector<SavedSearch> savedSearches(StudioStore& store);
std::optional<SavedSearch> savedSearch(StudioStore& store, SavedSearchID id);

// At the end without a position; an id given re-creates a deleted row.
SavedSearch insertSavedSearch(StudioStore& store, const std::string& name, const std::string& query,
                              std::optional<std::int64_t> position, std::optional<SavedSearchID> id, Date createdAt);
void renameSavedSearch(StudioStore& store, SavedSearchID id, const std::string& name);
void deleteSavedSearch(StudioStore& store, SavedSearchID id);

// The given ids first, then the searches the list leaves out.
void reorderSavedSearches(StudioStore& store, const std::vector<SavedSearchID>& order);

} // namespace tarnix
