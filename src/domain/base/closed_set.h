#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace tarnix {

// The case of a closed set whose text form is exactly the given text
// (case-sensitive); nothing for any other text. Each set supplies its cases
// in order and a toText for one case.
template <class Case, std::size_t N>
std::optional<Case> caseFromText(const std::array<Case, N>& cases, std::string_view text) {
    for (Case candidate : cases)
        if (toText(candidate) == text) return candidate;
    return std::nullopt;
}

} // namespace tarnix
