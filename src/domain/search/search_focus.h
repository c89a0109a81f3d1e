#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tarnix {

// What a search covers when it names no project.
enum class SearchFocus { project, picked, everything };

inline constexpr std::array<SearchFocus, 3> allSearchFocuses{SearchFocus::project, SearchFocus::picked,
                                                             SearchFocus::everything};

std::string_view toText(SearchFocus focus);
std::optional<SearchFocus> searchFocusFromText(std::string_view text);

} // namespace tarnix
