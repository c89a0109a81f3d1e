/*
 * Sorts library entries into a leading "Recent" group and one group per calendar year, then
 * reduces each to an ordered list of project ids. Groups without projects are not produced, so no
 * entries give no groups.
 */
#include "domain/projects/project_groups.h"

#include <algorithm>
#include <map>

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

bool ProjectGroups::Group::operator==(const Group& other) const {
    return canonicallyEqual(title, other.title) && recent == other.recent && ids == other.ids;
}

std::vector<ProjectGroups::Group> ProjectGroups::group(const std::vector<Entry>& entries,
                                                       std::optional<ProjectID> current, Date now,
                                                       const UserCalendar& calendar) {
    // Plain days of 86,400 seconds: recency is an age, not a calendar span.
    const double cutoff = now.secondsSince1970 - static_cast<double>(recentDays) * 86400;
    std::vector<Entry> recent;
    // std::greater makes the map walk from the latest year to the earliest, which is the order the
    // groups are appended in below.
    std::map<std::int64_t, std::vector<Entry>, std::greater<>> years;
    for (const Entry& entry : entries) {
        // Any one of three reasons is enough, and the cutoff itself counts. With now at 10,000,000
        // the cutoff is 4,816,000: a project dated 4,815,999 still counts as recent if it is
        // current or was opened since.
        const bool isRecent = (current && entry.id == *current) || entry.when.secondsSince1970 >= cutoff ||
                              (entry.opened && entry.opened->secondsSince1970 >= cutoff);
        if (isRecent)
            recent.push_back(entry);
        else
            years[calendar.year(entry.when)].push_back(entry);
    }

    // The current project leads, then the newest date, then the larger id, which keeps ties
    // independent of input order. The opened date plays no part, so an old project opened
    // yesterday sits low among the recent ones.
    const auto ordered = [&](std::vector<Entry> list) {
        std::stable_sort(list.begin(), list.end(), [&](const Entry& a, const Entry& b) {
            const bool aCurrent = current && a.id == *current, bCurrent = current && b.id == *current;
            if (aCurrent != bCurrent) return aCurrent;
            if (a.when.secondsSince1970 != b.when.secondsSince1970)
                return a.when.secondsSince1970 > b.when.secondsSince1970;
            return a.id.raw > b.id.raw;
        });
        std::vector<ProjectID> ids;
        ids.reserve(list.size());
        for (const Entry& entry : list) ids.push_back(entry.id);
        return ids;
    };

    std::vector<Group> groups;
    if (!recent.empty()) groups.push_back({"Recent", true, ordered(std::move(recent))});
    for (auto& [year, list] : years) groups.push_back({std::to_string(year), false, ordered(std::move(list))});
    return groups;
}

} // namespace tarnix

std::size_t std::hash<tarnix::ProjectGroups::Entry>::operator()(
    const tarnix::ProjectGroups::Entry& entry) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<ProjectID>{}(entry.id);
    hashCombine(seed, std::hash<Date>{}(entry.when));
    hashCombine(seed, entry.opened ? std::hash<Date>{}(*entry.opened) : absentHash);
    return seed;
}

std::size_t std::hash<tarnix::ProjectGroups::Group>::operator()(
    const tarnix::ProjectGroups::Group& group) const noexcept {
    using namespace tarnix;
    std::size_t seed = canonicalHash(group.title);
    hashCombine(seed, std::hash<bool>{}(group.recent));
    hashCombine(seed, group.ids.size());
    // Ids are combined in sequence, since groups listing the same projects in another order are
    // unequal.
    for (ProjectID id : group.ids) hashCombine(seed, std::hash<ProjectID>{}(id));
    return seed;
}
