/*
 * Covers how a moment is marked from its counts and policy, how picks are put in recorded order,
 * and how rows are grouped into chapter sections. The small builders pick and row fill just the
 * fields that ordering and grouping depend on. Sections follow the sheet's chapter list, with rows
 * that match no chapter gathered at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "domain/coverage/moment_coverage.h"

namespace tarnix {
namespace {

using Mark = MomentCoverage::Mark;
using Pick = MomentPolicy::Pick;

TEST(CoverageMarks, CountsAndPolicyDecideTheMark) {
    struct Case {
        std::int64_t shots, angles, limit;
        Pick angleWish;
        Mark expected;
    };
    // No shots means missing, even with 3 angles counted. A single shot is thin if the limit
    // allows more, or if all angles are wished for and there is just one; with a limit of 1 and
    // the best angle wished, the same counts are found. Two shots are enough under a limit of 6.
    const Case cases[] = {
        {0, 0, 1, Pick::best, Mark::missing}, {0, 3, 6, Pick::all, Mark::missing}, {1, 1, 6, Pick::best, Mark::thin},
        {1, 1, 1, Pick::all, Mark::thin},     {1, 1, 1, Pick::best, Mark::found},  {1, 2, 1, Pick::all, Mark::found},
        {2, 0, 6, Pick::all, Mark::found},
    };
    for (const auto& c : cases) {
        const MomentPolicy policy{c.limit, Pick::all, c.angleWish, true, true};
        EXPECT_EQ(CoverageMarks::mark(c.shots, c.angles, policy), c.expected)
            << c.shots << " shots, " << c.angles << " angles, limit " << c.limit;
    }
    EXPECT_EQ(coverageMarkFromText("thin"), Mark::thin);
    EXPECT_EQ(coverageMarkFromText("Thin"), std::nullopt);
}

MomentPick pick(std::int64_t shot, std::string path, std::optional<double> recordedAt, double start) {
    MomentPick result;
    result.shot.id = ShotID(shot);
    result.clip.path = std::move(path);
    if (recordedAt) result.clip.recordedAt = Date{*recordedAt};
    result.range = {start, start + 1};
    return result;
}

TEST(MomentPick, RecordedOrderPutsDatedFirstThenPathsByNumber) {
    const double ten = 36000;
    struct Case {
        const char* name;
        MomentPick earlier, later;
    };
    // Dated picks compare by recording time plus range start: 10 + 5 = 15 comes before 0 + 30,
    // though its clip began later. In the last row both instants are 5 past ten, so the shot id
    // decides, ahead of the path. Undated paths compare digit runs as numbers, and capital B sorts
    // before small a.
    const Case cases[] = {
        {"instants, not recording starts", pick(1, "/b", ten + 10, 5), pick(2, "/a", ten, 30)},
        {"dated before undated", pick(9, "/z", ten + 99999, 500), pick(1, "/a", std::nullopt, 0)},
        {"9 before 10", pick(2, "/card/C9.mov", std::nullopt, 50), pick(1, "/card/C10.mov", std::nullopt, 0)},
        {"case matters", pick(2, "/card/B.mov", std::nullopt, 0), pick(1, "/card/a.mov", std::nullopt, 0)},
        {"same path by start", pick(2, "/a", std::nullopt, 1), pick(1, "/a", std::nullopt, 2)},
        {"same instant by shot", pick(1, "/b", ten, 5), pick(2, "/a", ten + 4, 1)},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(MomentPick::isEarlier(c.earlier, c.later)) << c.name;
        // Both directions are checked because sorting needs a strict order: two picks may not each
        // come before the other, nor a pick before itself.
        EXPECT_FALSE(MomentPick::isEarlier(c.later, c.earlier)) << c.name;
    }
    const auto same = pick(1, "/a", std::nullopt, 0);
    EXPECT_FALSE(MomentPick::isEarlier(same, same));
}

MomentCoverage row(const char* key, std::optional<std::string> chapter) {
    MomentCoverage result;
    result.moment.key = key;
    result.chapter = std::move(chapter);
    return result;
}

TEST(Coverage, SectionsFollowChaptersAndGatherTheRest) {
    const Chapter ceremony{"ceremony", "Ceremony", {}, {}, 4};
    const Chapter party{"party", "Party", {}, {}, 0};
    const Chapter dinner{"dinner", "Dinner", {}, {}, 2};
    const auto vows = row("vows", "ceremony"), rings = row("rings", "ceremony"), cake = row("cake", "dinner");
    const auto wide = row("wide", std::nullopt), stray = row("stray", "brunch");

    // Rows arrive out of chapter order. Each section keeps their relative order, so vows stays
    // ahead of rings; the empty party chapter gets no section, and "brunch", which no chapter has
    // as its key, joins the chapterless row at the end.
    const Coverage sheet{ProjectID(1), {ceremony, party, dinner}, {cake, vows, wide, rings, stray}};
    const std::vector<Coverage::Section> expected{
        {ceremony, {vows, rings}}, {dinner, {cake}}, {std::nullopt, {wide, stray}}};
    EXPECT_EQ(sheet.sections(), expected);

    const Coverage known{ProjectID(1), {ceremony}, {vows}};
    EXPECT_EQ(known.sections(), (std::vector<Coverage::Section>{{ceremony, {vows}}}));

    // Without a chapter list even "dinner" is unknown, so both rows fall into one section with no
    // chapter.
    const Coverage plain{ProjectID(1), {}, {cake, wide}};
    EXPECT_EQ(plain.sections(), (std::vector<Coverage::Section>{{std::nullopt, {cake, wide}}}));

    Coverage other = sheet;
    // A change deep inside one row's picks has to reach the equality and the hash of the whole
    // sheet.
    other.rows[0].picks.push_back(pick(1, "/a", std::nullopt, 0));
    EXPECT_NE(other, sheet);
    EXPECT_NE(std::hash<Coverage>{}(other), std::hash<Coverage>{}(sheet));
}

} // namespace
} // namespace tarnix
