/*
 * Maps a search focus to its text and back; reading tries toText on each entry of
 * allSearchFocuses, so the match is exact, case included.
 */
#include "domain/search_focus.h"

namespace tarnix {

std::string_view toText(SearchFocus focus) {
    switch (focus) {
    case SearchFocus::project: return "project";
    case SearchFocus::picked: return "picked";
    case SearchFocus::everything: return "everything";
    }
    return "project";
}

std::optional<SearchFocus> searchFocusFromText(std::string_view text) {
    for (SearchFocus focus : allSearchFocuses)
        if (toText(focus) == text) return focus;
    return std::nullopt;
}

} // namespace tarnix
