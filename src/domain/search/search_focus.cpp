/*
 * Converts the search focus to text and back, with project as the text for a value outside the
 * enumerators.
 */
#include "domain/search/search_focus.h"
#include "domain/base/closed_set.h"

namespace tarnix {

std::string_view toText(SearchFocus focus) {
    switch (focus) {
    case SearchFocus::project:
        return "project";
    case SearchFocus::picked:
        return "picked";
    case SearchFocus::everything:
        return "everything";
    }
    return "project";
}

std::optional<SearchFocus> searchFocusFromText(std::string_view text) { return caseFromText(allSearchFocuses, text); }

} // namespace tarnix
