/*
 * Makes a project's found groups of similar shots and turns each into a moment with a key, a name
 * and a query. loadFoundGroups reuses the cached groups while the index generation and the shots
 * at the stored positions still match, and otherwise groups anew. Keys and names are worked out on
 * each call from the groups and from the shots that stored rows and selects already name. Changing
 * the group options empties the cache for every project.
 */
#include "core/coverage/found_groups.h"

#include <set>
#include <unordered_set>

#include "core/coverage/coverage_state.h"
#include "core/search/index_loader.h"
#include "core/search/reject_candidates.h"
#include "core/search/search_index.h"
#include "core/studio/command_runner.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"
#include "domain/base/text.h"
#include "store/labels.h"
#include "store/moments.h"
#include "store/studio_store.h"
#include "unicode/unistr.h"

namespace tarnix {

namespace {

constexpr std::string_view foundPrefix = "found/";

std::string capitalised(const std::string& word) {
    if (word.empty()) return word;
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(word);
    // Steps over one whole code point, so a first letter stored as two UTF-16 units is not cut in
    // half. Upper-casing can lengthen it, as ß becomes SS, so the rest is appended to it.
    const std::int32_t firstLength = text.moveIndex32(0, 1);
    icu::UnicodeString first(text, 0, firstLength);
    first.toUpper();
    std::string result;
    first.append(text, firstLength, text.length() - firstLength).toUTF8String(result);
    return result;
}

// Whether the groups' members still point at the shots they were made of.
bool holdsShots(const SearchIndex& index, const std::vector<FoundGroup>& groups,
                const std::vector<std::vector<ShotID>>& shots) {
    if (groups.size() != shots.size()) return false;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].members.size() != shots[i].size()) return false;
        // The position is checked against the size first, because the index may have shrunk since
        // the groups were made.
        for (std::size_t j = 0; j < shots[i].size(); ++j)
            if (groups[i].members[j] >= index.size() || index.entry(groups[i].members[j]).shot.id != shots[i][j])
                return false;
    }
    return true;
}

std::vector<std::vector<ShotID>> shotsOf(const SearchIndex& index, const std::vector<FoundGroup>& groups) {
    std::vector<std::vector<ShotID>> shots;
    for (const FoundGroup& group : groups) {
        std::vector<ShotID>& ids = shots.emplace_back();
        for (std::size_t member : group.members) ids.push_back(index.entry(member).shot.id);
    }
    return shots;
}

// The shots the project's moment rows and selects name through found keys,
// rows first.
std::vector<ShotID> usedShots(StudioStore& store, ProjectID project) {
    std::vector<ShotID> used;
    for (const MomentRow& row : moments(store, project))
        if (row.packKey)
            if (std::optional<std::int64_t> number = foundGroupNumber(*row.packKey)) used.emplace_back(*number);
    for (const Range& range : momentRanges(store, project))
        if (range.moment)
            if (std::optional<std::int64_t> number = foundGroupNumber(*range.moment)) used.emplace_back(*number);
    return used;
}

std::vector<FoundGroup> makeGroups(Studio& studio, ProjectID project) {
    runCommand(studio, "found_suggest", std::nullopt, [&] { rejectSuggestions(studio, {project}); });
    // A copy: the plain word added below must not reach the studio's options, or useGroupOptions
    // would see a difference and empty the cache at the next sheet.
    GroupOptions options = studio.coverage.foundOptions;
    // Outside a wedding a couple is any two people, so it says nothing.
    if (options.coupleIsWedding && !activeLabels(*studio.store, project).packs.contains("wedding"))
        options.plain.insert("couple");
    return runCommand(studio, "found_cluster", "project=" + std::to_string(project.raw),
                      [&] { return groupShots(project, options, searchIndex(studio)); });
}

} // namespace

std::optional<std::int64_t> foundGroupNumber(std::string_view key) {
    // "found/412" gives 412; a key without the prefix gives none.
    if (!key.starts_with(foundPrefix)) return std::nullopt;
    return wholeNumberFromText(key.substr(foundPrefix.size()));
}

std::string foundGroupName(const std::vector<std::string>& words) {
    if (words.empty()) return "Similar shots";
    std::string name = capitalised(words.front());
    for (std::size_t i = 1; i < words.size(); ++i) name += ", " + words[i];
    return name;
}

std::vector<ShotID> foundGroupKeyShots(const std::vector<std::vector<ShotID>>& shots, const std::vector<ShotID>& used) {
    const std::unordered_set<ShotID> named(used.begin(), used.end());
    std::unordered_set<ShotID> taken;
    std::vector<ShotID> keys;
    for (const std::vector<ShotID>& group : shots) {
        ShotID key = group.empty() ? ShotID{} : group.front();
        // The group takes over the first member already named by a stored key: {5, 8, 9} with 8 in
        // use is keyed by 8, not 5. So a stored row keeps its group when another shot moves to the
        // front. A shot taken as key by an earlier group is passed over in this search.
        for (ShotID shot : group)
            if (named.contains(shot) && !taken.contains(shot)) {
                key = shot;
                break;
            }
        taken.insert(key);
        keys.push_back(key);
    }
    return keys;
}

Moment foundGroupMoment(const SearchIndex& index, const FoundGroup& group, ShotID keyShot,
                        std::map<std::string, std::int64_t>& names) {
    const std::string base = foundGroupName(group.words);
    // Counts the base name across the groups of one call, so the second "Beach" becomes "Beach 2".
    const std::int64_t count = ++names[base];
    Moment moment;
    moment.key = std::string(foundPrefix) + std::to_string(keyShot.raw);
    moment.name = count > 1 ? base + " " + std::to_string(count) : base;
    // The query follows the group's first member while the key may name another one; the group
    // must not be empty.
    moment.query = "like:" + std::to_string(index.entry(group.members.front()).shot.id.raw);
    moment.pack = "found";
    return moment;
}

std::vector<FoundMoment> loadFoundGroups(Studio& studio, ProjectID project) {
    const std::vector<ShotID> used = usedShots(*studio.store, project);
    ensureIndexLoaded(studio, project);
    const auto cached = studio.coverage.foundCache.find(project);
    if (cached == studio.coverage.foundCache.end() || cached->second.generation != indexGeneration(studio) ||
        !holdsShots(searchIndex(studio), cached->second.groups, cached->second.shots)) {
        // Everything runs on the main thread, so the index cannot change
        // while the grouping runs: its groups always fit the index.
        std::vector<FoundGroup> groups = makeGroups(studio, project);
        std::vector<std::vector<ShotID>> shots = shotsOf(searchIndex(studio), groups);
        studio.coverage.foundCache[project] = {indexGeneration(studio), std::move(groups), std::move(shots)};
    }
    // Looked up anew, because the insert above can rehash the map and invalidate the cached
    // iterator.
    const FoundGroupsCache& entry = studio.coverage.foundCache.at(project);
    // Made on each call, as the stored keys can change while the cached groups stay valid.
    const std::vector<ShotID> keys = foundGroupKeyShots(entry.shots, used);
    std::map<std::string, std::int64_t> names;
    std::vector<FoundMoment> found;
    for (std::size_t i = 0; i < entry.groups.size(); ++i)
        found.push_back({foundGroupMoment(searchIndex(studio), entry.groups[i], keys[i], names), entry.groups[i]});
    return found;
}

void useGroupOptions(Studio& studio, const GroupOptions& options) {
    // Equal options must return here, since each sheet build calls this and would otherwise throw
    // away groups that still fit.
    if (options == studio.coverage.foundOptions) return;
    studio.coverage.foundOptions = options;
    studio.coverage.foundCache.clear();
}

std::unordered_map<ShotID, std::size_t> entryIndexByShot(const SearchIndex& index) {
    std::unordered_map<ShotID, std::size_t> positions;
    positions.reserve(index.size());
    // The positions hold only as long as the index is unchanged; of two entries with one shot id
    // the later wins.
    for (std::size_t i = 0; i < index.size(); ++i) positions[index.entry(i).shot.id] = i;
    return positions;
}

} // namespace tarnix
