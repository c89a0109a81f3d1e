/*
 * Flattens a coverage sheet into one list of headings, moments and reject groups, addressed by row
 * number, and answers questions about that list. load rebuilds the rows as a whole, and the other
 * methods read them together with the set of moments left out. That set holds moment keys and not
 * row numbers, so it still fits after a reload has moved the rows.
 */
#include "app/coverage/coverage_rows.h"

#include <algorithm>

namespace tarnix {

std::optional<std::string> CoverageRows::identity(const Row& row) {
    if (const auto* moment = std::get_if<MomentCoverage>(&row)) return moment->moment.key;
    if (const auto* group = std::get_if<Suggested>(&row)) return "suggested/" + std::string(toText(group->reason));
    return std::nullopt;
}

void CoverageRows::load(const Coverage& coverage, const std::optional<std::vector<Suggestion>>& given) {
    // Has to be settled before the sheet is replaced below. The first load has no sheet to compare
    // with and so counts as a new project.
    const bool sameProject = sheet && sheet->project == coverage.project;
    // On a reload of the same project the set stays as it is, so a moment that has become missing
    // since is not left out by itself.
    if (!sameProject) {
        unchecked.clear();
        for (const MomentCoverage& row : coverage.rows)
            if (row.mark == MomentCoverage::Mark::missing) unchecked.insert(row.moment.key);
    }
    sheet = coverage;
    // An empty list that was given replaces the held suggestions. Only a list not given at all can
    // keep them.
    if (given)
        suggestions = *given;
    else if (!sameProject)
        suggestions.clear();

    std::vector<Row> built;
    for (const Coverage::Section& section : coverage.sections()) {
        built.emplace_back(Part{section.chapter ? section.chapter->name : std::string("Across the day")});
        for (const MomentCoverage& row : section.rows) built.emplace_back(row);
    }
    if (!suggestions.empty()) {
        built.emplace_back(Part{"Probably not"});
        // Groups come in the order of allRejectReasons, and suggestions keep their own order
        // inside a group. A reason without suggestions gets no row.
        for (RejectReason reason : allRejectReasons) {
            Suggested group{reason, {}};
            for (const Suggestion& suggestion : suggestions)
                if (suggestion.reason == reason) group.suggestions.push_back(suggestion);
            if (!group.suggestions.empty()) built.emplace_back(std::move(group));
        }
    }
    rows = std::move(built);
}

std::vector<std::string> CoverageRows::includedMoments() const {
    std::vector<std::string> keys;
    for (const Row& row : rows)
        if (const auto* moment = std::get_if<MomentCoverage>(&row))
            if (!unchecked.contains(moment->moment.key) && !moment->picks.empty()) keys.push_back(moment->moment.key);
    return keys;
}

CoverageRows::Totals CoverageRows::totals() const {
    Totals totals;
    for (const Row& row : rows) {
        const auto* moment = std::get_if<MomentCoverage>(&row);
        if (!moment || unchecked.contains(moment->moment.key)) continue;
        // Picks from 10 to 14 and from 20.5 to 22 add 2 selects and 5.5 seconds.
        for (const MomentPick& pick : moment->picks) {
            ++totals.selects;
            totals.seconds += pick.range.end - pick.range.start;
        }
    }
    return totals;
}

std::optional<int> CoverageRows::rowOf(const std::string& wanted) const {
    // A heading has no identity and so never equals the wanted text.
    for (std::size_t index = 0; index < rows.size(); ++index)
        if (identity(rows[index]) == wanted) return static_cast<int>(index);
    return std::nullopt;
}

std::optional<int> CoverageRows::nextSelectable(std::optional<int> from, int step) const {
    const int count = static_cast<int>(rows.size());
    // Starts one place outside the list, so the first step lands on its edge: with five rows, step
    // 1 goes from -1 to 0 and step -1 from 5 to 4. The step must not be 0, or a heading would hold
    // the loop forever.
    int row = from ? *from : (step < 1 ? count : -1);
    while (true) {
        row += step;
        if (row < 0 || row >= count) return std::nullopt;
        if (!std::holds_alternative<Part>(rows[static_cast<std::size_t>(row)])) return row;
    }
}

void CoverageRows::toggleAll(const std::vector<std::string>& keys) {
    // Decided before the loop, which changes the very set it reads. If only b of a and b is left
    // out, both go in; the next call leaves both out.
    const bool noneLeftOut =
        std::none_of(keys.begin(), keys.end(), [this](const std::string& key) { return unchecked.contains(key); });
    for (const std::string& key : keys)
        if (noneLeftOut)
            unchecked.insert(key);
        else
            unchecked.erase(key);
}

std::vector<MomentCoverage> CoverageRows::momentsAt(const std::vector<int>& at) const {
    std::vector<MomentCoverage> moments;
    // Headings, suggested groups and row numbers out of range are skipped.
    for (int row : at)
        if (const Row* shown = this->at(row))
            if (const auto* moment = std::get_if<MomentCoverage>(shown)) moments.push_back(*moment);
    return moments;
}

const CoverageRows::Row* CoverageRows::at(int row) const {
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return nullptr;
    return &rows[static_cast<std::size_t>(row)];
}

} // namespace tarnix
