/*
 * Clips and compares time ranges and carries them to and from JSON objects with "start" and "end".
 */
#include "domain/time/time_range.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "domain/base/json.h"

namespace tarnix {

TimeRange TimeRange::clamped(const TimeRange& bounds) const {
    double s = start;
    if (s < bounds.start) s = bounds.start;
    if (bounds.end < s) s = bounds.end;
    double e = end;
    // Keeps the result from running backwards; a range past the bounds collapses onto their edge,
    // 5..8 within 0..3 giving 3..3.
    if (e < s) e = s;
    if (bounds.end < e) e = bounds.end;
    return {s, e};
}

double TimeRange::overlap(const TimeRange& other) const {
    // Negative when the ranges are apart: 0..2 and 5..6 give -3.
    return std::min(end, other.end) - std::max(start, other.start);
}

void to_json(nlohmann::json& json, const TimeRange& range) {
    json = nlohmann::json{{"start", range.start}, {"end", range.end}};
}

void from_json(const nlohmann::json& json, TimeRange& range) {
    range = TimeRange{readDouble(json, "start"), readDouble(json, "end")};
}

} // namespace tarnix
