/*
 * Tallies the outcomes of proposed selects in two ways. One follows each proposal through the
 * events and keeps its last outcome, so the events must come oldest first; the other counts each
 * distinct outcome of a range once per day, in whatever order they come. Both pick the counter to
 * raise by indexing the tally with an outcome.
 */
#include "domain/prep_outcome_counts.h"

#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "domain/usage_report.h"

namespace tarnix {

std::int64_t& PrepOutcomeCounts::operator[](PrepOutcome outcome) {
    switch (outcome) {
    case PrepOutcome::made:
        return made;
    case PrepOutcome::kept:
        return kept;
    case PrepOutcome::trimmed:
        return trimmed;
    case PrepOutcome::swapped:
        return swapped;
    case PrepOutcome::moved:
        return moved;
    case PrepOutcome::removed:
        return removed;
    case PrepOutcome::claimed:
        return claimed;
    case PrepOutcome::replaced:
        return replaced;
    }
    return made;
}

std::int64_t PrepOutcomeCounts::operator[](PrepOutcome outcome) const {
    // Reuses the switch above, which needs a non-const object to return a reference; the counter
    // is only read here.
    return const_cast<PrepOutcomeCounts&>(*this)[outcome];
}

std::int64_t PrepOutcomeCounts::waiting() const {
    const std::int64_t touched = kept + trimmed + swapped + moved + removed + claimed + replaced;
    // A daily tally can hold outcomes of selects made on an earlier day, so touched may be the
    // larger: 2 made and 3 touched give 0, not -1.
    return made > touched ? made - touched : 0;
}

namespace PrepOutcomes {

PrepOutcomeCounts counts(const std::vector<PrepOutcomeEvent>& events) {
    std::vector<std::optional<PrepOutcome>> slots;
    std::unordered_map<std::int64_t, std::size_t> newestSlot;
    for (const PrepOutcomeEvent& event : events) {
        if (event.outcome == PrepOutcome::made) {
            // A range made again gets a new slot and the old one keeps its outcome: made, trimmed,
            // made, kept for one range count as 2 made, 1 trimmed and 1 kept.
            newestSlot[event.range] = slots.size();
            slots.emplace_back();
        } else if (auto slot = newestSlot.find(event.range); slot != newestSlot.end()) {
            // A later outcome overwrites the earlier one, so kept and then removed counts as
            // removed alone. Outcomes of a range with no made event before them are dropped.
            slots[slot->second] = event.outcome;
        }
    }
    PrepOutcomeCounts counts;
    counts.made = static_cast<std::int64_t>(slots.size());
    for (const auto& slot : slots)
        if (slot) ++counts[*slot];
    return counts;
}

std::map<std::string, PrepOutcomeCounts> byDay(const std::vector<PrepOutcomeEvent>& events,
                                               const UserCalendar& calendar) {
    std::map<std::string, PrepOutcomeCounts> days;
    std::unordered_set<std::string> seen;
    for (const PrepOutcomeEvent& event : events) {
        const std::string day = Usage::day(event.at, calendar);
        // A range trimmed twice in one day counts once, while trimmed and then kept counts once
        // under each.
        const std::string key = day + " " + std::to_string(event.range) + " " + std::string(toText(event.outcome));
        if (seen.insert(key).second) ++days[day][event.outcome];
    }
    return days;
}

} // namespace PrepOutcomes

} // namespace tarnix
