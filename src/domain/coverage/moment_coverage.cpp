/*
 * Grades how well a moment is covered, orders picks, groups the rows of a sheet by chapter and
 * hashes the coverage types. The grade comes from counts the caller supplies, weighed against the
 * moment's policy, while sections only arranges copies of finished rows. The hashes build on one
 * another, from pick to row to whole sheet.
 */
#include "domain/coverage/moment_coverage.h"

#include "domain/base/closed_set.h"
#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

std::string_view toText(MomentCoverage::Mark mark) {
    switch (mark) {
    case MomentCoverage::Mark::found:
        return "found";
    case MomentCoverage::Mark::thin:
        return "thin";
    case MomentCoverage::Mark::missing:
        return "missing";
    }
    // Reached only by a value outside the enum, since each named mark returns from the switch.
    return "missing";
}

std::optional<MomentCoverage::Mark> coverageMarkFromText(std::string_view text) {
    // The candidates come from allCoverageMarks, so a new mark needs an entry in that array as
    // well as a case in toText.
    return caseFromText(allCoverageMarks, text);
}

MomentCoverage::Mark CoverageMarks::mark(std::int64_t shots, std::int64_t angles, const MomentPolicy& policy) {
    if (shots == 0) return MomentCoverage::Mark::missing;
    if (shots == 1 && policy.limit > 1) return MomentCoverage::Mark::thin;
    // Matters when the limit is 1 or less, since a higher one has already made a single shot thin.
    // One shot with one angle is thin under Pick::all, while a second angle makes it found; two
    // shots are found even from one angle.
    if (angles < 2 && shots < 2 && policy.angles == MomentPolicy::Pick::all) return MomentCoverage::Mark::thin;
    return MomentCoverage::Mark::found;
}

bool MomentPick::isEarlier(const MomentPick& a, const MomentPick& b) {
    const auto& aDate = a.clip.recordedAt;
    const auto& bDate = b.clip.recordedAt;
    if (aDate && bDate) {
        // The in point counts: a clip recorded at second 100 and entered at 30 shows second 130,
        // so it comes after one recorded at 120 and entered at 5, which shows 125.
        const double aInstant = aDate->secondsSince1970 + a.range.start;
        const double bInstant = bDate->secondsSince1970 + b.range.start;
        if (aInstant != bInstant) return aInstant < bInstant;
    } else if (aDate || bDate) {
        return aDate.has_value();
    } else {
        if (const int order = compareNumerically(a.clip.path, b.clip.path)) return order < 0;
        if (a.range.start != b.range.start) return a.range.start < b.range.start;
    }
    return a.shot.id.raw < b.shot.id.raw;
}

std::vector<Coverage::Section> Coverage::sections() const {
    std::vector<Section> result;
    // Remembers which rows a chapter took, so that rows without a chapter and rows whose key
    // matches none both end up in the last section.
    std::vector<bool> filed(rows.size(), false);
    for (const auto& chapter : chapters) {
        Section section{chapter, {}};
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].chapter == chapter.key) {
                section.rows.push_back(rows[i]);
                filed[i] = true;
            }
        if (!section.rows.empty()) result.push_back(std::move(section));
    }
    Section rest;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!filed[i]) rest.rows.push_back(rows[i]);
    if (!rest.rows.empty()) result.push_back(std::move(rest));
    return result;
}

} // namespace tarnix

namespace {

template <class Value>
void combineAll(std::size_t& seed, const std::vector<Value>& values) {
    for (const auto& value : values) tarnix::hashCombine(seed, std::hash<Value>{}(value));
}

} // namespace

std::size_t std::hash<tarnix::MomentPick>::operator()(const tarnix::MomentPick& pick) const noexcept {
    std::size_t seed = std::hash<tarnix::Shot>{}(pick.shot);
    tarnix::hashCombine(seed, std::hash<tarnix::Clip>{}(pick.clip));
    tarnix::hashCombine(seed, std::hash<tarnix::TimeRange>{}(pick.range));
    tarnix::hashCombine(seed, std::hash<std::string>{}(pick.why));
    return seed;
}

std::size_t std::hash<tarnix::MomentCoverage>::operator()(const tarnix::MomentCoverage& row) const noexcept {
    std::size_t seed = std::hash<tarnix::Moment>{}(row.moment);
    tarnix::hashCombine(seed, tarnix::hashOptional(row.chapter));
    tarnix::hashCombine(seed, std::hash<tarnix::MomentCoverage::Mark>{}(row.mark));
    for (const auto count : {row.shots, row.setups, row.takes, row.cameras, row.angles})
        tarnix::hashCombine(seed, std::hash<std::int64_t>{}(count));
    tarnix::hashCombine(seed, tarnix::hashDouble(row.seconds));
    tarnix::hashCombine(seed, tarnix::hashOptional(row.speakers));
    combineAll(seed, row.picks);
    combineAll(seed, row.voices);
    combineAll(seed, row.unheard);
    // The float is widened to suit hashDouble, and absentHash takes its place when there is no
    // answer.
    tarnix::hashCombine(seed, row.answer ? tarnix::hashDouble(*row.answer) : tarnix::absentHash);
    return seed;
}

std::size_t std::hash<tarnix::Coverage>::operator()(const tarnix::Coverage& coverage) const noexcept {
    std::size_t seed = std::hash<tarnix::ProjectID>{}(coverage.project);
    combineAll(seed, coverage.chapters);
    combineAll(seed, coverage.rows);
    return seed;
}
