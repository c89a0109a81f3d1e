/*
 * Turns outcome words to and from text and JSON, and tallies recorded outcome events in two ways.
 * One tally follows each made select through its events in the order given and keeps its latest
 * outcome; the other counts distinct events per calendar day. Both fill PrepOutcomeCounts, an
 * array indexed by the enum value. The events are taken in the order they arrive and are not
 * sorted here.
 */
#include "domain/editorial/prep_outcome.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_map>

#include "domain/base/closed_set.h"
#include "domain/base/json.h"
#include "domain/base/text.h"

namespace tarnix {

std::string_view toText(PrepOutcome outcome) {
    switch (outcome) {
    case PrepOutcome::made:
        return "made";
    case PrepOutcome::kept:
        return "kept";
    case PrepOutcome::trimmed:
        return "trimmed";
    case PrepOutcome::swapped:
        return "swapped";
    case PrepOutcome::moved:
        return "moved";
    case PrepOutcome::removed:
        return "removed";
    case PrepOutcome::claimed:
        return "claimed";
    case PrepOutcome::replaced:
        return "replaced";
    }
    return "made";
}

std::optional<PrepOutcome> prepOutcomeFromText(std::string_view text) { return caseFromText(allPrepOutcomes, text); }

bool PrepOutcomeCounts::isEmpty() const {
    for (std::int64_t value : values)
        if (value != 0) return false;
    return true;
}

std::int64_t PrepOutcomeCounts::waiting() const {
    std::int64_t decided = 0;
    for (PrepOutcome outcome : allPrepOutcomes)
        if (outcome != PrepOutcome::made) decided += (*this)[outcome];
    // With 5 made, 2 kept and 1 removed, 2 still wait. In a day's tally an outcome may belong to a
    // select made on an earlier day, so 0 made and 2 kept gives -2, which is raised to 0.
    return std::max<std::int64_t>(0, (*this)[PrepOutcome::made] - decided);
}

nlohmann::json toJSON(const PrepOutcomeCounts& counts) {
    nlohmann::json object = nlohmann::json::object();
    for (PrepOutcome outcome : allPrepOutcomes) object[std::string(toText(outcome))] = counts[outcome];
    return object;
}

PrepOutcomeCounts prepOutcomeCountsFromJSON(const nlohmann::json& object) {
    if (!object.is_object()) throw DecodingError("The outcome counts are not an object.");
    PrepOutcomeCounts counts;
    for (PrepOutcome outcome : allPrepOutcomes) counts[outcome] = readInt64(object, toText(outcome));
    return counts;
}

namespace PrepOutcomes {

PrepOutcomeCounts counts(const std::vector<PrepOutcomeEvent>& events) {
    std::vector<std::optional<PrepOutcome>> slots;
    std::unordered_map<std::int64_t, std::size_t> slotOf;
    for (const PrepOutcomeEvent& event : events) {
        if (event.outcome == PrepOutcome::made) {
            // A second made for the same range points the map at a new slot and leaves the old
            // slot with its last outcome. The events made, kept, made for range 7 thus give 2
            // made, 1 kept and 1 waiting.
            slotOf[event.range] = slots.size();
            slots.emplace_back();
            continue;
        }
        const auto slot = slotOf.find(event.range);
        if (slot != slotOf.end()) slots[slot->second] = event.outcome;
    }
    PrepOutcomeCounts counts;
    counts[PrepOutcome::made] = static_cast<std::int64_t>(slots.size());
    for (const auto& latest : slots)
        if (latest) ++counts[*latest];
    return counts;
}

std::map<std::string, PrepOutcomeCounts> byDay(const std::vector<PrepOutcomeEvent>& events,
                                               const UserCalendar& calendar) {
    std::map<std::string, PrepOutcomeCounts> days;
    std::set<std::tuple<std::string, std::int64_t, PrepOutcome>> seen;
    for (const PrepOutcomeEvent& event : events) {
        const UserCalendar::Fields fields = calendar.fields(event.at);
        // Zero padding makes the map's text order the date order too, for years of up to four
        // digits.
        const std::string day = format("%04lld-%02lld-%02lld", static_cast<long long>(fields.year),
                                       static_cast<long long>(fields.month), static_cast<long long>(fields.day));
        if (seen.emplace(day, event.range, event.outcome).second) ++days[day][event.outcome];
    }
    return days;
}

} // namespace PrepOutcomes

} // namespace tarnix
