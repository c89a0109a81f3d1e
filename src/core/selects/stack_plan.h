#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/coverage/found_groups.h"
#include "core/search/search_index.h"
#include "domain/base/id.h"
#include "domain/coverage/moment_coverage.h"
#include "domain/time/clip_sync.h"

namespace tarnix {

class Studio;

// The rows of a sheet that one run of make_stacks takes, with the list of
// moment keys they stand for; no list: every row takes part.
struct RowSelection {
    std::vector<MomentCoverage> rows; // in sheet order
    std::optional<std::vector<std::string>> keys;
};

// Keys that name no row may be found-group keys made under an earlier
// grouping: those are looked up in the project's current groups first.
// Throws StudioError unknownMoment for a key still naming no row, before
// anything is written, and what loading the found groups throws.
RowSelection selectRows(Studio& studio, const Coverage& sheet, const std::optional<std::vector<std::string>>& keys);

// The key of the row now holding the shot a stale "found/<shot>" key was
// made from; any other key, or one whose shot no group holds, unchanged.
std::string resolveFoundKey(const std::string& key, const Coverage& sheet, const std::vector<FoundMoment>& groups,
                            const SearchIndex& index);

// The stack one part of the day's picks go to; "selects" / "Selects" for
// the rows of no part.
struct PlannedStack {
    std::string key;
    std::string name;
    std::vector<MomentCoverage> rows; // in sheet order

    bool operator==(const PlannedStack&) const = default;
};

// One stack per chapter of the sheet in its order, then the "Selects" stack
// for rows whose chapter is none or not one of the sheet's. Stacks without
// rows stay in the plan.
std::vector<PlannedStack> planStacks(const std::vector<Chapter>& chapters, const std::vector<MomentCoverage>& rows);

// A pick that may become a select, with the moment of the row it came from.
struct StackCandidate {
    MomentPick pick;
    Moment moment;
};

// The picks of the planned stack's rows in row order, each shot once: the
// first row that picks it gives it its moment.
std::vector<StackCandidate> stackCandidates(const PlannedStack& planned);

// The wall clock of a project's footage: recording dates, with the clips of
// a sync group placed on their group's common clock.
class RecordedClock {
public:
    // From the project's entries in the loaded index and every sync row the
    // studio has loaded.
    RecordedClock(const SearchIndex& index, ProjectID project, std::unordered_map<ClipID, ClipSync> syncs);

    // The seconds since 1970 at which the pick starts; none when neither its
    // group's clock nor its clip's date is known.
    std::optional<double> pickTime(const MomentPick& pick) const;

    // Recorded order: by moment first when byMoment (the places of
    // momentOrder, an absent key counting as 0), then by pick time, then
    // undated picks of one group by their time on its clock, then
    // MomentPick::isEarlier.
    bool isRecordedEarlier(const StackCandidate& a, const StackCandidate& b, bool byMoment,
                           const std::unordered_map<std::string, std::size_t>& momentOrder) const;

    // The planned stack's candidates in recorded order (a stable sort); the
    // "Selects" stack goes moment by moment in sheet order.
    void sort(std::vector<StackCandidate>& candidates, const PlannedStack& planned) const;

private:
    std::unordered_map<ClipID, ClipSync> syncs_;
    // Where each group's clock, keyed by its reference clip, reads zero.
    std::unordered_map<ClipID, double> groupStarts_;
};

// Reference rows first, then by clip id: the order in which rows may fix
// their group's clock.
bool isSyncBaseEarlier(const ClipSync& a, const ClipSync& b);

} // namespace tarnix
