#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/coverage/shot_grouping.h"
#include "domain/base/id.h"
#include "domain/coverage/moment.h"

namespace tarnix {

class Studio;

// A project's groups as last made, with the index generation they were made
// under and each member's shot then, so that a cached answer can be checked
// against the index before it is used.
struct FoundGroupsCache {
    std::int64_t generation = 0;
    std::vector<FoundGroup> groups;
    std::vector<std::vector<ShotID>> shots;
};

// A found group and the moment that stands for it on the coverage sheet.
struct FoundMoment {
    Moment moment;
    FoundGroup group;
};

// The shot number of a found group's key ("found/12" gives 12); none for
// another key or a rest that is not a whole number.
std::optional<std::int64_t> foundGroupNumber(std::string_view key);

// "Similar shots" without words, else the words joined by ", " with the
// first one capitalised.
std::string foundGroupName(const std::vector<std::string>& words);

// Per group, the shot its key is made from: its first shot that moments or
// selects already name and no earlier group took, else its first shot. A
// group keeps its key while it holds that shot.
std::vector<ShotID> foundGroupKeyShots(const std::vector<std::vector<ShotID>>& shots, const std::vector<ShotID>& used);

// The group's moment; a name met before in this answer (counted in `names`)
// gets " 2", " 3" and so on.
Moment foundGroupMoment(const SearchIndex& index, const FoundGroup& group, ShotID keyShot,
                        std::map<std::string, std::int64_t>& names);

// The project's groups of look-alike shots as moments, made anew only when
// the search index changed since they were last made (the timed steps
// "found_suggest" and "found_cluster"). Throws the store's errors.
std::vector<FoundMoment> loadFoundGroups(Studio& studio, ProjectID project);

// Groups are made with these options from now on: when they differ from
// the ones in use, every project's groups are made again on next use.
void useGroupOptions(Studio& studio, const GroupOptions& options);

// The position of each shot's entry in the index; the later one of two
// entries of one shot.
std::unordered_map<ShotID, std::size_t> entryIndexByShot(const SearchIndex& index);

} // namespace tarnix
