#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tarnix {

// What one search result stands for; the user defaults keep the choice
// under "resultUnit" as its text form.
enum class ResultUnit {
    moments, // every matching shot on its own
    clips, // one result per clip, carrying the times of all its matches
};

inline constexpr std::array<ResultUnit, 2> allResultUnits{ResultUnit::moments, ResultUnit::clips};

std::string_view toText(ResultUnit unit);
std::optional<ResultUnit> resultUnitFromText(std::string_view text);

} // namespace tarnix
