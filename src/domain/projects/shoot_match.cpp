/*
 * Counts for each project how many dates fall in its widened span and returns the best one only if
 * it holds a strict majority.
 */
#include "domain/projects/shoot_match.h"

#include <cstddef>

namespace tarnix::ShootMatch {

std::optional<ProjectID> match(const std::vector<Date>& dates, const std::unordered_map<ProjectID, ShootSpan>& spans) {
    if (dates.empty()) return std::nullopt;
    std::optional<ProjectID> best;
    std::size_t bestHits = 0;
    double bestEnd = 0;
    for (const auto& [project, span] : spans) {
        std::size_t hits = 0;
        for (Date date : dates)
            if (date.secondsSince1970 >= span.start.secondsSince1970 - margin &&
                date.secondsSince1970 <= span.end.secondsSince1970 + margin)
                ++hits;
        if (hits == 0) continue;
        // Spans may overlap, so one date can count for several projects. The later end settles
        // ties, as the map has no set order.
        if (hits > bestHits || (hits == bestHits && span.end.secondsSince1970 > bestEnd)) {
            best = project;
            bestHits = hits;
            bestEnd = span.end.secondsSince1970;
        }
    }
    // With four dates, two hits give 4 <= 4 and no match, while three give 6 and pass.
    if (!best || 2 * bestHits <= dates.size()) return std::nullopt;
    return best;
}

} // namespace tarnix::ShootMatch
