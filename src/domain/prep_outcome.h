#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "domain/base/date.h"

namespace tarnix {

// What became of a select that the making of stacks proposed. The text form
// is the word kept in the select_outcome table.
enum class PrepOutcome { made, kept, trimmed, swapped, moved, removed, claimed, replaced };

inline constexpr std::array<PrepOutcome, 8> allPrepOutcomes{
    PrepOutcome::made,  PrepOutcome::kept,    PrepOutcome::trimmed, PrepOutcome::swapped,
    PrepOutcome::moved, PrepOutcome::removed, PrepOutcome::claimed, PrepOutcome::replaced};

std::string_view toText(PrepOutcome outcome);
std::optional<PrepOutcome> prepOutcomeFromText(std::string_view text);

// One recorded outcome of one select.
struct PrepOutcomeEvent {
    std::int64_t range = 0; // the range's row id, which may be gone by now
    PrepOutcome outcome = PrepOutcome::made;
    Date at;

    bool operator==(const PrepOutcomeEvent&) const = default;
};

} // namespace tarnix
