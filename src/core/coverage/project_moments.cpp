/*
 * Builds the ordered list of moments that make up a project's Coverage, and reads the project's
 * chapters from the search index. For the list, pack moments and found groups are gathered as
 * candidates, changed or dropped by the override row of the same key, and followed by the visible
 * own rows. Stored positions are applied last, to the finished list.
 */
#include "core/coverage/project_moments.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>

#include "core/coverage/found_groups.h"
#include "core/search/index_loader.h"
#include "core/search/search_index.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "domain/coverage/moment_pack.h"
#include "store/labels.h"
#include "store/moments.h"

namespace tarnix {

std::vector<Chapter> chapters(Studio& studio, ProjectID project) {
    return runCommand(studio, "chapters", std::nullopt, [&] {
        // The index must be loaded before the lookup, or the project's chapters might not be in it
        // yet.
        ensureIndexLoaded(studio, project);
        const auto found = searchIndex(studio).chapters().find(project);
        return found == searchIndex(studio).chapters().end() ? std::vector<Chapter>{} : found->second;
    });
}

std::vector<Moment> moments(Studio& studio, ProjectID project) {
    std::vector<Moment> candidates = MomentPack::resolve(activeLabels(*studio.store, project).packs).second;
    std::map<std::string, MomentRow> rowsByKey;
    std::vector<MomentRow> ownRows;
    for (MomentRow& row : moments(*studio.store, project)) {
        if (row.packKey)
            rowsByKey.insert_or_assign(*row.packKey, std::move(row));
        else
            ownRows.push_back(std::move(row));
    }
    // Found groups join before the edits are applied, so override rows work on them as on pack
    // moments.
    for (FoundMoment& found : loadFoundGroups(studio, project)) candidates.push_back(std::move(found.moment));

    std::vector<Moment> answer;
    for (Moment& moment : candidates) {
        if (const auto edit = rowsByKey.find(moment.key); edit != rowsByKey.end()) {
            const MomentRow& row = edit->second;
            if (row.hidden) continue;
            moment.name = row.name;
            moment.query = row.query;
            moment.policy = row.policy;
            // A row without a chapter leaves the moment's own one standing, so an override can't
            // clear it.
            if (row.chapter) moment.chapter = row.chapter;
        }
        answer.push_back(std::move(moment));
    }
    for (const MomentRow& row : ownRows)
        if (!row.hidden)
            answer.push_back({MomentPack::ownID(row.id), row.name, row.query, row.chapter, row.policy, std::nullopt});

    std::unordered_map<std::string, std::int64_t> positions;
    for (const auto& [key, row] : rowsByKey)
        if (row.position > 0) positions[key] = row.position;
    // Only edits of shipped and found moments switch the stored order on;
    // own rows alone keep the built order.
    if (positions.empty()) return answer;
    for (const MomentRow& row : ownRows)
        if (row.position > 0) positions[MomentPack::ownID(row.id)] = row.position;
    // Moments without a position sort as the largest number. With A at 2, B at 1 and C and D
    // unplaced, the order is B, A, C, D; the stable sort keeps C before D as built.
    const auto position = [&](const Moment& moment) {
        const auto found = positions.find(moment.key);
        return found == positions.end() ? std::numeric_limits<std::int64_t>::max() : found->second;
    };
    std::stable_sort(answer.begin(), answer.end(),
                     [&](const Moment& a, const Moment& b) { return position(a) < position(b); });
    return answer;
}

} // namespace tarnix
