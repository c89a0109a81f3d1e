#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "domain/coverage/moment_coverage.h"
#include "domain/editorial/reject_suggestions.h"

namespace tarnix::testing {

// A pick of the given length on a clip of its own.
inline MomentPick pickOf(double seconds, std::int64_t shot = 1, const std::string& why = "best take") {
    MomentPick pick;
    pick.shot.id = ShotID{shot};
    pick.shot.clipID = ClipID{shot};
    pick.shot.range = {0, seconds};
    pick.clip.id = ClipID{shot};
    // Appended, not added: GCC 12 warns wrongly about "C" + text at -O3.
    pick.clip.filename = std::to_string(shot).append(".mov").insert(0, 1, 'C');
    pick.range = {0, seconds};
    pick.why = why;
    return pick;
}

// A row of the sheet with a pick of each length given; found with picks,
// missing without.
inline MomentCoverage row(const std::string& key, const std::string& name, std::initializer_list<double> picks = {},
                          std::optional<std::string> chapter = std::nullopt) {
    MomentCoverage row;
    row.moment.key = key;
    row.moment.name = name;
    row.moment.query = name;
    row.chapter = chapter;
    std::int64_t shot = 1;
    for (double seconds : picks) row.picks.push_back(pickOf(seconds, shot++));
    row.shots = static_cast<std::int64_t>(row.picks.size());
    row.mark = row.picks.empty() ? MomentCoverage::Mark::missing : MomentCoverage::Mark::found;
    for (const MomentPick& pick : row.picks) row.seconds += pick.range.end - pick.range.start;
    return row;
}

inline Coverage sheetOf(std::int64_t project, std::vector<MomentCoverage> rows, std::vector<Chapter> chapters = {}) {
    return {ProjectID{project}, std::move(chapters), std::move(rows)};
}

inline Suggestion suggestion(RejectReason reason, std::int64_t shot, double seconds) {
    Suggestion made;
    made.shot.id = ShotID{shot};
    made.shot.range = {10, 10 + seconds};
    made.clip.filename = std::to_string(shot).append(".mov").insert(0, 1, 'S');
    made.reason = reason;
    return made;
}

} // namespace tarnix::testing
