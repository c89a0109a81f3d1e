#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "domain/base/date.h"
#include "domain/base/user_calendar.h"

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

// One count per outcome, reached by the outcome.
struct PrepOutcomeCounts {
    std::array<std::int64_t, allPrepOutcomes.size()> values{};

    std::int64_t& operator[](PrepOutcome outcome) { return values[static_cast<std::size_t>(outcome)]; }
    std::int64_t operator[](PrepOutcome outcome) const { return values[static_cast<std::size_t>(outcome)]; }

    bool isEmpty() const;
    // The prepared selects that have no outcome yet; never below 0.
    std::int64_t waiting() const;

    bool operator==(const PrepOutcomeCounts&) const = default;
};

// An object of the eight outcome words with their counts.
nlohmann::json toJSON(const PrepOutcomeCounts& counts);
// Every word must be there with an integer; other keys are ignored. Throws
// DecodingError otherwise.
PrepOutcomeCounts prepOutcomeCountsFromJSON(const nlohmann::json& object);

namespace PrepOutcomes {

// Each made select followed to its latest outcome, in recorded order; a
// select made again starts afresh, and outcomes of selects never made are
// not counted.
PrepOutcomeCounts counts(const std::vector<PrepOutcomeEvent>& events);

// Per usage day ("2026-03-07" in the calendar), each distinct (select,
// outcome) counted once, made or not.
std::map<std::string, PrepOutcomeCounts> byDay(const std::vector<PrepOutcomeEvent>& events,
                                               const UserCalendar& calendar);

} // namespace PrepOutcomes

} // namespace tarnix
