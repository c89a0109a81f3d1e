#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/base/id.h"

namespace tarnix {

// The rules the saved-search commands check and apply before they write.

// A typed name or query without white space and line breaks at either end.
std::string trimmedSavedSearchText(std::string_view text);

// Whether two names are the same saved search's name: compared without
// regard to case and diacritics ("Dusk", "dusk" and "Dùsk" are one name).
bool sameSavedSearchName(std::string_view a, std::string_view b);

// The list with the moved ids (those in it, in the given order) taken out
// and put back as one block at the position, clamped to the list; nothing
// when no id moves or the order would not change.
std::optional<std::vector<SavedSearchID>> reorderedSavedSearches(const std::vector<SavedSearchID>& current,
                                                                 const std::vector<SavedSearchID>& moved,
                                                                 std::int64_t position);

} // namespace tarnix
