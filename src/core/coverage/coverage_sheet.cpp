/*
 * Builds a project's coverage sheet and the query texts its rows are searched with. A build
 * prepares the index, group options, rejects and syncs, then reads the moments and makes rows two
 * ways: found groups straight from their members, the rest by one joint search. The rows are put
 * back in the moments' order, and found rows that repeat the others are removed. A build with the
 * default options replaces the project's last sheet; other builds leave it as it was.
 */
#include "core/coverage/coverage_sheet.h"

#include <algorithm>
#include <exception>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/coverage/coverage_picks.h"
#include "core/coverage/coverage_state.h"
#include "core/coverage/found_groups.h"
#include "core/coverage/project_moments.h"
#include "core/coverage/row_evaluation.h"
#include "core/coverage/row_search.h"
#include "core/people/speakers_commands.h"
#include "core/search/index_loader.h"
#include "core/search/query_parser.h"
#include "core/search/reject_candidates.h"
#include "core/search/search_index.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "core/sync/sync_commands.h"
#include "domain/base/text.h"
#include "domain/coverage/moment_pack.h"
#include "domain/people/person.h"
#include "domain/search/attribute.h"
#include "store/labels.h"
#include "store/people.h"

namespace tarnix {

namespace {

constexpr std::string_view foundPack = "found";

bool isFound(const Moment& moment) { return moment.pack == foundPack; }

// Half or more of a found row's picks already picked by other rows repeats
// them.
constexpr double sharedPicks = 0.5;

Coverage buildCoverage(Studio& studio, ProjectID project, const CoverageOptions& options) {
    ensureIndexLoaded(studio, project);
    // Must come before loadFoundGroups, which takes its options from the studio; a change here
    // empties the cached groups.
    useGroupOptions(studio, options.grouping());
    rejectSuggestions(studio, {project});
    loadSyncs(studio, project);
    const std::vector<Moment> listed = moments(studio, project);

    SheetInputs inputs;
    inputs.options = options;
    inputs.labels = activeLabels(*studio.store, project);
    try {
        inputs.voices = voices(studio, project);
    } catch (const std::exception&) {
        // Rows are then made without anyone heard.
    }
    for (const Person& person : people(*studio.store)) inputs.peopleNames.try_emplace(person.key(), person.name);

    std::unordered_map<std::string, const Moment*> byKey;
    for (const Moment& moment : listed) byKey.try_emplace(moment.key, &moment);
    std::unordered_set<std::string> foundKeys;
    std::unordered_map<std::string, MomentCoverage> foundRows;
    // Every group's key is noted, but a group without a stored moment gets no row, because rows
    // are made only for listed moments.
    for (const FoundMoment& found : loadFoundGroups(studio, project)) {
        foundKeys.insert(found.moment.key);
        const auto stored = byKey.find(found.moment.key);
        // A group whose query the user edited is searched like any row.
        if (stored != byKey.end() && stored->second->query == found.moment.query)
            foundRows.insert_or_assign(
                found.moment.key, coveragePicks(searchIndex(studio), *stored->second, found.group.members, options));
    }

    // A found moment whose group is no longer made fails this test and has no found row either, so
    // the sheet leaves it out.
    const auto searchedFor = [&](const Moment& moment) {
        return !foundRows.contains(moment.key) && (!isFound(moment) || foundKeys.contains(moment.key));
    };
    // Searched together, so that the index's rows are read once for all.
    std::vector<Moment> searched;
    for (const Moment& moment : listed)
        if (searchedFor(moment)) searched.push_back(moment);
    std::vector<MomentCoverage> searchedRows = coverageSearches(studio, searched, project, inputs);
    auto nextSearched = searchedRows.begin();
    std::vector<MomentCoverage> rows;
    for (const Moment& moment : listed) {
        if (const auto row = foundRows.find(moment.key); row != foundRows.end()) {
            rows.push_back(row->second);
        } else if (searchedFor(moment)) {
            // Takes the results in step with the moments: both loops ask the same searchedFor, and
            // the search must return one row for each moment, in order.
            rows.push_back(std::move(*nextSearched++));
        }
    }

    std::set<std::int64_t> pickedShots;
    std::set<std::string> askedValues;
    for (const MomentCoverage& row : rows) {
        // Found rows add nothing to the two sets; otherwise a found row would be measured against
        // its own picks and count as a repeat. Two found rows that repeat only each other
        // therefore both stay.
        if (isFound(row.moment)) continue;
        for (const MomentPick& pick : row.picks) pickedShots.insert(pick.shot.id.raw);
        for (const FilterPredicate& predicate : QueryParser::parse(row.moment.query).predicates)
            if (predicate.op == FilterPredicate::Op::equals)
                askedValues.insert(predicate.values.begin(), predicate.values.end());
    }
    std::erase_if(rows, [&](const MomentCoverage& row) {
        // The always-on pack's rows show only when the footage has them.
        return isRedundantFoundRow(row, askedValues, pickedShots) ||
               (row.moment.pack == MomentPack::core().id && row.mark == MomentCoverage::Mark::missing);
    });

    Coverage sheet;
    sheet.project = project;
    if (const auto chapters = searchIndex(studio).chapters().find(project);
        chapters != searchIndex(studio).chapters().end())
        sheet.chapters = chapters->second;
    sheet.rows = std::move(rows);
    if (options == CoverageOptions{}) studio.coverage.lastSheet.insert_or_assign(project, LastSheet{sheet, listed});
    return sheet;
}

std::string withChapter(const std::string& query, const std::string& chapter) {
    return query + " " + QueryParser::predicateText({std::string(Attribute::chapter), chapter});
}

} // namespace

Coverage coverage(Studio& studio, ProjectID project, const CoverageOptions& options) {
    return runCommand(studio, "coverage", std::nullopt, [&] { return buildCoverage(studio, project, options); });
}

bool hasIndexedShots(Studio& studio, ProjectID project) {
    ensureIndexLoaded(studio, project);
    return std::ranges::any_of(searchIndex(studio).allValues(),
                               [project](const AttributeValues& shot) { return shot.entry.clip.projectID == project; });
}

std::string momentQueryText(Studio& studio, const Moment& moment, ProjectID project) {
    // A part of the day that the project lacks is dropped from the query, not searched for.
    if (moment.chapter && projectHasChapter(searchIndex(studio), project, *moment.chapter))
        return withChapter(moment.query, *moment.chapter);
    return moment.query;
}

std::string momentSearchQuery(const MomentCoverage& row) {
    // Takes the chapter found for the row, not the one the moment names, and does not check it
    // against the project.
    return row.chapter ? withChapter(row.moment.query, *row.chapter) : row.moment.query;
}

bool isRedundantFoundRow(const MomentCoverage& row, const std::set<std::string>& askedValues,
                         const std::set<std::int64_t>& pickedShots) {
    // A row without picks is never a repeat; without this test, 0 shared of 0 picks would pass the
    // share test at the end.
    if (!isFound(row.moment) || row.picks.empty()) return false;
    std::vector<std::string> words;
    const std::string name = lowercased(row.moment.name);
    std::size_t from = 0;
    // The last word ends at the name's end, where from becomes size + 1 and stops the loop.
    // "Beach, couple" gives "beach" and "couple"; empty parts are dropped.
    while (from <= name.size()) {
        const std::size_t comma = std::min(name.find(',', from), name.size());
        const std::string_view word = trimmedWhitespace(std::string_view(name).substr(from, comma - from));
        if (!word.empty()) words.emplace_back(word);
        from = comma + 1;
    }
    // all_of holds for an empty list, so a name without words must be kept from counting as fully
    // asked for.
    if (!words.empty() &&
        std::all_of(words.begin(), words.end(), [&](const std::string& word) { return askedValues.contains(word); }))
        return true;
    const auto shared = std::count_if(row.picks.begin(), row.picks.end(),
                                      [&](const MomentPick& pick) { return pickedShots.contains(pick.shot.id.raw); });
    // 2 of 4 picks reach the half and make the row a repeat; 1 of 3 stays under 1.5 and does not.
    return static_cast<double>(shared) >= sharedPicks * static_cast<double>(row.picks.size());
}

} // namespace tarnix
