/*
 * Proposes shoots for a list of files, passing positions into that list around instead of copies.
 * Dated files are sorted by time and cut into runs at long pauses, each run is split by folder,
 * and neighboring parts with the same majority folder are joined again. Undated files are grouped
 * by folder alone and follow at the end. Each file ends up in exactly one shoot, which then gets
 * its size, time span and name.
 */
#include "domain/projects/shoots.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "domain/base/hashing.h"
#include "domain/projects/shoot_naming.h"

namespace tarnix::Shoots {

namespace {

using Group = std::vector<std::size_t>;

// The file must have a recording date, because the optional is read unchecked. Callers pass
// positions from dated runs only.
double timeOf(const std::vector<ShootFile>& files, std::size_t position) {
    return files[position].recordedAt->secondsSince1970;
}

// One run of files close in time cut into one part per key folder; keyless
// files join the part holding the recording nearest to theirs.
std::vector<Group> splitByFolder(const std::vector<ShootFile>& files, const Group& run) {
    // keys and buckets run in parallel: the folder at an index owns the bucket at that index, in
    // order of first appearance.
    std::vector<std::string> keys;
    std::vector<Group> buckets;
    for (std::size_t position : run) {
        const std::optional<std::string> key = keyFolder(files[position]);
        if (!key) continue;
        const auto found = std::find(keys.begin(), keys.end(), *key);
        if (found == keys.end()) {
            keys.push_back(*key);
            buckets.push_back({position});
        } else {
            buckets[static_cast<std::size_t>(found - keys.begin())].push_back(position);
        }
    }
    // With one folder or none there is nothing to separate, so the run stays whole, keyless files
    // included.
    if (keys.size() < 2) return {run};
    for (std::size_t position : run) {
        if (keyFolder(files[position])) continue;
        std::size_t nearest = 0;
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t b = 0; b < buckets.size(); ++b) {
            for (std::size_t member : buckets[b]) {
                const double distance = std::abs(timeOf(files, position) - timeOf(files, member));
                // Keyless files placed earlier count as members too. With A at 0, B at 100 and
                // keyless files at 40 and 60, the first joins A, and the second then follows it at
                // distance 20 although B is only 40 away. The strict comparison leaves ties with
                // the earlier bucket.
                if (distance < best) {
                    best = distance;
                    nearest = b;
                }
            }
        }
        buckets[nearest].push_back(position);
    }
    // Keyless files were appended at the end of their bucket, so time order has to be restored.
    for (Group& bucket : buckets)
        std::stable_sort(bucket.begin(), bucket.end(),
                         [&](std::size_t a, std::size_t b) { return timeOf(files, a) < timeOf(files, b); });
    return buckets;
}

ProposedShoot shootOf(const std::vector<ShootFile>& files, const Group& group, Date now, const UserCalendar& calendar) {
    ProposedShoot shoot;
    shoot.files = group;
    std::vector<Date> dates;
    for (std::size_t position : group) {
        shoot.bytes += files[position].bytes;
        // Undated files add their bytes but no date, so a group of them has neither start nor end.
        if (const std::optional<Date>& at = files[position].recordedAt) {
            dates.push_back(*at);
            if (!shoot.start || at->secondsSince1970 < shoot.start->secondsSince1970) shoot.start = at;
            if (!shoot.end || at->secondsSince1970 > shoot.end->secondsSince1970) shoot.end = at;
        }
    }
    std::vector<std::string> folders;
    // The list holds one folder at most. Without a majority it stays empty and the name falls back
    // to the dates, or to "Untitled" when there are none.
    if (std::optional<std::string> majority = majorityFolder(files, group)) folders.push_back(*majority);
    shoot.name = ShootNaming::name(folders, dates, now, calendar);
    return shoot;
}

} // namespace

// The first folder that is not generic wins, so the order of file.folders matters. It is returned
// as written, so spellings that differ only in case are different keys.
std::optional<std::string> keyFolder(const ShootFile& file) {
    for (const std::string& folder : file.folders)
        if (!ShootNaming::isGeneric(folder)) return folder;
    return std::nullopt;
}

std::optional<std::string> majorityFolder(const std::vector<ShootFile>& files, const std::vector<std::size_t>& group) {
    std::map<std::string, std::size_t> counts;
    for (std::size_t position : group)
        if (std::optional<std::string> key = keyFolder(files[position])) ++counts[*key];
    const std::map<std::string, std::size_t>::const_iterator best = std::max_element(
        counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    // The end check comes first, since no file may have a key. Keyless files count in the group's
    // size: two of four files in one folder are no majority, three are.
    if (best == counts.end() || 2 * best->second <= group.size()) return std::nullopt;
    return best->first;
}

std::vector<ProposedShoot> propose(const std::vector<ShootFile>& files, Date now, const UserCalendar& calendar) {
    Group dated;
    std::map<std::string, Group> undated;
    for (std::size_t position = 0; position < files.size(); ++position) {
        if (files[position].recordedAt)
            dated.push_back(position);
        else
            undated[keyFolder(files[position]).value_or("")].push_back(position);
    }
    // A stable sort keeps files with equal times in input order.
    std::stable_sort(dated.begin(), dated.end(),
                     [&](std::size_t a, std::size_t b) { return timeOf(files, a) < timeOf(files, b); });

    std::vector<Group> runs;
    for (std::size_t position : dated) {
        // The pause is measured from the previous file, not from the start of the run, so a run
        // may last far longer than gap.
        if (runs.empty() || timeOf(files, position) - timeOf(files, runs.back().back()) > gap) runs.emplace_back();
        runs.back().push_back(position);
    }

    std::vector<Group> groups;
    for (const Group& run : runs) {
        for (Group& part : splitByFolder(files, run)) {
            if (!groups.empty()) {
                const std::optional<std::string> last = majorityFolder(files, groups.back());
                // Joining compares only with the latest group and lets a folder continue across a
                // pause. Testing last first matters: two parts without a majority would otherwise
                // compare equal and be merged.
                if (last && last == majorityFolder(files, part)) {
                    groups.back().insert(groups.back().end(), part.begin(), part.end());
                    continue;
                }
            }
            groups.push_back(std::move(part));
        }
    }
    // std::map walks its keys in text order, the empty key first.
    for (auto& [key, group] : undated) groups.push_back(std::move(group));

    std::vector<ProposedShoot> shoots;
    shoots.reserve(groups.size());
    for (const Group& group : groups) shoots.push_back(shootOf(files, group, now, calendar));
    return shoots;
}

} // namespace tarnix::Shoots

// The folder count goes in before the folders, so the hash also reflects where the list ends.
std::size_t std::hash<tarnix::ShootFile>::operator()(const tarnix::ShootFile& file) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<std::string>{}(file.path);
    hashCombine(seed, file.folders.size());
    for (const std::string& folder : file.folders) hashCombine(seed, std::hash<std::string>{}(folder));
    hashCombine(seed, std::hash<std::optional<Date>>{}(file.recordedAt));
    hashCombine(seed, std::hash<std::int64_t>{}(file.bytes));
    return seed;
}

// Positions are combined in order, so the same files listed differently generally hash
// differently.
std::size_t std::hash<tarnix::ProposedShoot>::operator()(const tarnix::ProposedShoot& shoot) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<std::string>{}(shoot.name);
    hashCombine(seed, shoot.files.size());
    for (std::size_t file : shoot.files) hashCombine(seed, file);
    hashCombine(seed, std::hash<std::optional<Date>>{}(shoot.start));
    hashCombine(seed, std::hash<std::optional<Date>>{}(shoot.end));
    hashCombine(seed, std::hash<std::int64_t>{}(shoot.bytes));
    return seed;
}
