/*
 * Plans which picks go to which stack and in what order. selectRows settles the rows that take
 * part, planStacks deals them out by chapter, stackCandidates flattens one stack's rows into picks
 * without repeats, and RecordedClock sorts those by recording time. The clock places the clips of
 * a sync group on one timeline, worked out once in its constructor from the index and the sync
 * rows.
 */
#include "core/selects/stack_plan.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "core/search/search_index.h"
#include "core/studio/studio.h"
#include "core/studio/studio_error.h"

namespace tarnix {

namespace {

bool isRowKey(const Coverage& sheet, const std::string& key) {
    return std::any_of(sheet.rows.begin(), sheet.rows.end(),
                       [&](const MomentCoverage& row) { return row.moment.key == key; });
}

} // namespace

std::string resolveFoundKey(const std::string& key, const Coverage& sheet, const std::vector<FoundMoment>& groups,
                            const SearchIndex& index) {
    const std::optional<std::int64_t> shot = foundGroupNumber(key);
    // A key that names a row as it stands wins over any lookup. Otherwise "found/42" becomes the
    // moment key of the first group holding shot 42.
    if (!shot || isRowKey(sheet, key)) return key;
    for (const FoundMoment& found : groups)
        for (const std::size_t member : found.group.members)
            // Groups are made from this index; a member past its end names no
            // shot and simply does not match.
            if (member < index.size() && index.entry(member).shot.id.raw == *shot) return found.moment.key;
    return key;
}

RowSelection selectRows(Studio& studio, const Coverage& sheet, const std::optional<std::vector<std::string>>& keys) {
    // No list and an empty list differ: the first takes every row, the second none.
    if (!keys) return RowSelection{sheet.rows, std::nullopt};
    std::vector<std::string> resolved = *keys;
    // The found groups are loaded only when some key names no row, or when the sheet has no rows
    // at all.
    const bool allRows = !sheet.rows.empty() && std::all_of(resolved.begin(), resolved.end(),
                                                            [&](const auto& key) { return isRowKey(sheet, key); });
    if (!allRows) {
        const std::vector<FoundMoment> groups = loadFoundGroups(studio, sheet.project);
        for (std::string& key : resolved) key = resolveFoundKey(key, sheet, groups, searchIndex(studio));
    }
    // A resolved key is checked again, because a group's key may itself have no row in this sheet.
    for (const std::string& key : resolved)
        if (!isRowKey(sheet, key)) throw StudioError(StudioError::Case::unknownMoment);
    // The set is filled before resolved is moved from below. Two old keys that resolve to the same
    // row select it once, though both stay in the list of keys.
    const std::unordered_set<std::string> wanted(resolved.begin(), resolved.end());
    RowSelection selection{{}, std::move(resolved)};
    for (const MomentCoverage& row : sheet.rows)
        if (wanted.contains(row.moment.key)) selection.rows.push_back(row);
    return selection;
}

std::vector<PlannedStack> planStacks(const std::vector<Chapter>& chapters, const std::vector<MomentCoverage>& rows) {
    std::vector<PlannedStack> plan;
    std::unordered_set<std::string> chapterKeys;
    for (const Chapter& chapter : chapters) {
        chapterKeys.insert(chapter.key);
        PlannedStack planned{chapter.key, chapter.name, {}};
        for (const MomentCoverage& row : rows)
            if (row.chapter == chapter.key) planned.rows.push_back(row);
        plan.push_back(std::move(planned));
    }
    // This stack comes last even when it is empty, and it catches rows whose chapter is not in the
    // list, so that no row is lost.
    PlannedStack rest{"selects", "Selects", {}};
    for (const MomentCoverage& row : rows)
        if (!row.chapter || !chapterKeys.contains(*row.chapter)) rest.rows.push_back(row);
    plan.push_back(std::move(rest));
    return plan;
}

// The insert succeeds only the first time a shot is met: if rows A and B both pick shot 7, it
// becomes one candidate with the moment of A.
std::vector<StackCandidate> stackCandidates(const PlannedStack& planned) {
    std::vector<StackCandidate> candidates;
    std::unordered_set<ShotID> taken;
    for (const MomentCoverage& row : planned.rows)
        for (const MomentPick& pick : row.picks)
            if (taken.insert(pick.shot.id).second) candidates.push_back(StackCandidate{pick, row.moment});
    return candidates;
}

bool isSyncBaseEarlier(const ClipSync& a, const ClipSync& b) {
    const bool aBase = a.clipID == a.referenceID;
    const bool bBase = b.clipID == b.referenceID;
    if (aBase != bBase) return aBase;
    return a.clipID.raw < b.clipID.raw;
}

// The parameter is moved into syncs_ before the body runs, so the body must read the member.
RecordedClock::RecordedClock(const SearchIndex& index, ProjectID project, std::unordered_map<ClipID, ClipSync> syncs)
    : syncs_(std::move(syncs)) {
    std::unordered_map<ClipID, Date> recordingDates;
    for (std::size_t i = 0; i < index.size(); ++i) {
        const Clip& clip = index.entry(i).clip;
        if (clip.projectID != project) continue;
        // A clip can have several entries, and the last one read decides its date, including
        // whether it has one.
        if (clip.recordedAt)
            recordingDates[clip.id] = *clip.recordedAt;
        else
            recordingDates.erase(clip.id);
    }
    std::vector<ClipSync> rows;
    rows.reserve(syncs_.size());
    for (const auto& [clip, sync] : syncs_) rows.push_back(sync);
    // The map has no fixed order; without this sort, the clip that sets a group's clock could
    // vary.
    std::sort(rows.begin(), rows.end(), isSyncBaseEarlier);
    // A group's clock is fixed by its reference clip's own date when it has
    // one, else by its dated clip of the smallest id.
    for (const ClipSync& row : rows) {
        if (groupStarts_.contains(row.referenceID)) continue;
        const auto date = recordingDates.find(row.clipID);
        // The first dated row of a group fixes its clock, and later ones are skipped. A clip
        // recorded at 1000 with an offset of 20 puts the clock's zero at 980.
        if (date != recordingDates.end()) groupStarts_[row.referenceID] = date->second.secondsSince1970 - row.offset;
    }
}

// The group's clock goes before the clip's own date, so that synced clips keep their order even
// when their cameras' dates disagree. A clip outside any dated group uses its own date: recorded
// at 1000, a pick starting at 12 gives 1012.
std::optional<double> RecordedClock::pickTime(const MomentPick& pick) const {
    const auto sync = syncs_.find(pick.clip.id);
    if (sync != syncs_.end()) {
        const auto start = groupStarts_.find(sync->second.referenceID);
        if (start != groupStarts_.end()) return start->second + sync->second.toReference(pick.range.start);
    }
    if (pick.clip.recordedAt) return pick.clip.recordedAt->secondsSince1970 + pick.range.start;
    return std::nullopt;
}

bool RecordedClock::isRecordedEarlier(const StackCandidate& a, const StackCandidate& b, bool byMoment,
                                      const std::unordered_map<std::string, std::size_t>& momentOrder) const {
    // Different moments are settled here by place alone. When both places are equal, as with two
    // absent keys, neither candidate comes first and the stable sort leaves them as they were.
    if (byMoment && a.moment.key != b.moment.key) {
        const auto place = [&](const std::string& key) {
            const auto found = momentOrder.find(key);
            return found == momentOrder.end() ? std::size_t{0} : found->second;
        };
        return place(a.moment.key) < place(b.moment.key);
    }
    const std::optional<double> aTime = pickTime(a.pick);
    const std::optional<double> bTime = pickTime(b.pick);
    if (aTime && bTime) {
        if (*aTime != *bTime) return *aTime < *bTime;
        // The shot id breaks a tie in time, so the result does not depend on the input order.
        return a.pick.shot.id.raw < b.pick.shot.id.raw;
    }
    // A dated pick goes before an undated one.
    if (aTime || bTime) return aTime.has_value();
    const auto aSync = syncs_.find(a.pick.clip.id);
    const auto bSync = syncs_.find(b.pick.clip.id);
    // Both picks are undated here, but two clips of one group can still be compared on its clock,
    // whose place in real time is unknown.
    if (aSync != syncs_.end() && bSync != syncs_.end() && aSync->second.referenceID == bSync->second.referenceID) {
        const double aClock = aSync->second.toReference(a.pick.range.start);
        const double bClock = bSync->second.toReference(b.pick.range.start);
        if (aClock != bClock) return aClock < bClock;
    }
    return MomentPick::isEarlier(a.pick, b.pick);
}

void RecordedClock::sort(std::vector<StackCandidate>& candidates, const PlannedStack& planned) const {
    std::unordered_map<std::string, std::size_t> momentOrder;
    for (std::size_t place = 0; place < planned.rows.size(); ++place)
        momentOrder[planned.rows[place].moment.key] = place;
    // This must match the key planStacks gives its last stack; other stacks are sorted by time
    // across their moments.
    const bool byMoment = planned.key == "selects";
    std::stable_sort(candidates.begin(), candidates.end(), [&](const StackCandidate& a, const StackCandidate& b) {
        return isRecordedEarlier(a, b, byMoment, momentOrder);
    });
}

} // namespace tarnix
