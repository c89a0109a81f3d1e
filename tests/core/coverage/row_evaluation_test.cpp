/*
 * Feeds hand-made hit lists to evaluateRow over small in-memory indexes and checks the row that
 * comes back: its counts, mark, picks, reasons and chapter. No search runs, so a test decides the
 * rank by the order in which it lists its hits. Sheet owns the index, sync rows, voices and
 * options and hands them over anew on each call, so a test may change them between two calls. The
 * index has to be filled before hits are made, since a hit copies its shot and clip from an index
 * entry.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/coverage/found_groups.h"
#include "core/coverage/row_evaluation.h"
#include "picked_shots.h"
#include "support/search_entries.h"

namespace tarnix {
namespace {

using testing::indexOf;
using testing::shotEntry;

// An index, its sync rows and voices, and a row evaluated against them.
struct Sheet {
    SearchIndex index;
    std::unordered_map<ClipID, ClipSync> syncs;
    ProjectVoices voices;
    // Edges are unset so that expected ranges follow from the keyframe, the matched stretch or the
    // speech alone.
    CoverageOptions options = [] {
        CoverageOptions plain;
        plain.edges.reset();
        return plain;
    }();

    explicit Sheet(std::vector<IndexEntry> entries) : index(indexOf(std::move(entries))) {}

    MomentCoverage evaluate(const Moment& moment, std::vector<ShotResult> hits) const {
        // Both lookups are rebuilt here from the current index and syncs, so clips synced after an
        // earlier call count in the next one.
        const auto positions = entryIndexByShot(index);
        const SameMoments sameMoments(index, syncs);
        return evaluateRow({index, positions, sameMoments, voices, options}, moment, ProjectID{1}, std::move(hits),
                           std::nullopt);
    }

    // The hit on the shot of entry i, with the given folded takes.
    ShotResult hit(std::size_t i, std::vector<ShotResult> takes = {}) const {
        // i is a position in the index, counted from 0, so with shot(1) first, hit(0) is shot 1.
        // The reason "matched" is what later shows up in a pick's why.
        const IndexEntry& entry = index.entry(i);
        return {entry.shot, entry.clip, 1, std::nullopt, std::nullopt, {"matched"}, {}, false, std::move(takes)};
    }

    void synced(std::vector<std::int64_t> clips) {
        for (std::int64_t clip : clips) {
            ClipSync row = ClipSync::reference(ClipID{clip});
            // The first clip is the clock's reference, for itself too: synced({1, 2, 3}) gives
            // three rows that name clip 1. An empty list never reaches front().
            row.referenceID = ClipID{clips.front()};
            syncs[row.clipID] = row;
        }
    }
};

Moment momentTaking(std::int64_t limit, MomentPolicy::Pick takes = MomentPolicy::Pick::best,
                    MomentPolicy::Pick angles = MomentPolicy::Pick::best) {
    Moment moment;
    moment.key = "core/vows";
    moment.name = "Vows";
    moment.query = "vows";
    moment.pack = "core";
    moment.policy.limit = limit;
    moment.policy.takes = takes;
    moment.policy.angles = angles;
    return moment;
}

using testing::pickedShots;

// Shot n on clip n, 0..20 s with its keyframe at 5 s.
IndexEntry shot(std::int64_t n) {
    IndexEntry entry = shotEntry(n, n, {0, 20});
    entry.shot.keyframe = 5;
    return entry;
}

TEST(RowEvaluationTest, NoHitsMakeAMissingRowOfNothing) {
    const Sheet sheet({shot(1)});
    const MomentCoverage row = sheet.evaluate(momentTaking(6), {});
    EXPECT_EQ(row.mark, MomentCoverage::Mark::missing);
    EXPECT_EQ(row.shots, 0);
    EXPECT_EQ(row.setups, 0);
    // An evaluated row has one take even without hits, unlike a row turned away before its search,
    // which has 0.
    EXPECT_EQ(row.takes, 1);
    EXPECT_EQ(row.cameras, 0);
    EXPECT_EQ(row.angles, 0);
    EXPECT_EQ(row.seconds, 0);
    EXPECT_FALSE(row.speakers);
    EXPECT_TRUE(row.picks.empty());
    EXPECT_FALSE(row.chapter);
}

TEST(RowEvaluationTest, FoldedTakesCountAndArePickedAsThePolicySays) {
    const Sheet sheet({shot(1), shot(2), shot(3)});
    const std::vector<ShotResult> hits{sheet.hit(0, {sheet.hit(1), sheet.hit(2)})};

    const MomentCoverage best = sheet.evaluate(momentTaking(6), hits);
    // The hit and its two folded takes count as 3 shots of 20 s, hence 60 s, but as one setup.
    EXPECT_EQ(best.shots, 3);
    EXPECT_EQ(best.setups, 1);
    EXPECT_EQ(best.takes, 3);
    EXPECT_EQ(best.seconds, 60);
    EXPECT_EQ(pickedShots(best), std::vector<std::int64_t>{1});
    EXPECT_EQ(best.picks[0].why, "Vows \u00b7 matched \u00b7 best of 3 takes \u00b7 clip1.mov");
    // Without a matched stretch the pick is 8 s placed as the keyframe
    // divides the shot.
    EXPECT_EQ(best.picks[0].range, (TimeRange{3, 11}));

    const MomentCoverage all = sheet.evaluate(momentTaking(6, MomentPolicy::Pick::all), hits);
    EXPECT_EQ(pickedShots(all), (std::vector<std::int64_t>{1, 2, 3}));
    for (const MomentPick& pick : all.picks) EXPECT_EQ(pick.why.find("best of"), std::string::npos);
}

TEST(RowEvaluationTest, OneShotIsThinUnlessOneIsAllTheMomentAsksForFromEveryAngle) {
    Sheet sheet({shot(1), shot(2)});
    const auto markOf = [&](std::int64_t limit, MomentPolicy::Pick angles) {
        return sheet.evaluate(momentTaking(limit, MomentPolicy::Pick::best, angles), {sheet.hit(0)}).mark;
    };
    EXPECT_EQ(markOf(1, MomentPolicy::Pick::best), MomentCoverage::Mark::found);
    EXPECT_EQ(markOf(2, MomentPolicy::Pick::best), MomentCoverage::Mark::thin);
    // Asking for all angles makes a lone camera thin even at a limit of 1; a second clip on the
    // same clock settles it.
    EXPECT_EQ(markOf(1, MomentPolicy::Pick::all), MomentCoverage::Mark::thin);
    sheet.synced({1, 2});
    EXPECT_EQ(markOf(1, MomentPolicy::Pick::all), MomentCoverage::Mark::found);
}

TEST(RowEvaluationTest, OtherCamerasOfAPickedMomentAreAnglesNeverPicksOfTheirOwn) {
    Sheet sheet({shot(1), shot(2), shot(3)});
    sheet.synced({1, 2, 3});

    // Every angle: the hit and the first other camera fill a limit of 2.
    const MomentCoverage angles =
        sheet.evaluate(momentTaking(2, MomentPolicy::Pick::best, MomentPolicy::Pick::all), {sheet.hit(0)});
    EXPECT_EQ(pickedShots(angles), (std::vector<std::int64_t>{1, 2}));
    // This pick came from the shared clock and not from a hit, so its reason has no "matched".
    EXPECT_EQ(angles.picks[1].why, "Vows \u00b7 clip2.mov");
    // angles counts the three cameras on the moment, one more than the limit let in as picks.
    EXPECT_EQ(angles.angles, 3);

    // A hit on another camera at the same moment is skipped, yet counted.
    const MomentCoverage best = sheet.evaluate(momentTaking(6), {sheet.hit(0), sheet.hit(1)});
    EXPECT_EQ(pickedShots(best), std::vector<std::int64_t>{1});
    EXPECT_EQ(best.shots, 2);
    EXPECT_EQ(best.setups, 2);
    EXPECT_EQ(best.seconds, 40);
}

TEST(RowEvaluationTest, CamerasDifferingOnlyInCaseAreOne) {
    std::vector<IndexEntry> entries{shot(1), shot(2), shot(3), shot(4), shot(5)};
    entries[0].clip.cameraLabel = "Cam A";
    entries[1].clip.cameraLabel = "cam a";
    entries[2].clip.cameraModel = "FX6";
    const Sheet sheet(entries);
    const MomentCoverage row =
        sheet.evaluate(momentTaking(6), {sheet.hit(0), sheet.hit(1), sheet.hit(2), sheet.hit(3), sheet.hit(4)});
    // Cam A, FX6, and the two clips with neither label nor model.
    EXPECT_EQ(row.cameras, 3);
    EXPECT_TRUE(row.picks[0].why.ends_with("Cam A"));
    EXPECT_TRUE(row.picks[3].why.ends_with("clip4.mov"));
}

TEST(RowEvaluationTest, APartOfTheDayHoldingFourFifthsOfThePicksFilesTheRow) {
    // Footage of fifteen days or more is filed by month; the first ten
    // shots are the hits, the rest only spread the days.
    const auto dated = [](std::int64_t n, int month) {
        const double start = month == 3 ? 1709294400 : 1714564800; // 1 March, 1 May 2024, noon
        // Each n lands on a date of its own, n days after the first of its month, so 16 shots make
        // 16 days and the filing is by month.
        return shotEntry(n, n, {0, 20}, testing::vectorOf({}), Date{start + 86400.0 * static_cast<double>(n)});
    };
    // Of ten picks 8 are exactly four fifths and file the row, 7 fall short, and 5 are an even
    // split.
    for (const auto& [march, chapter] : std::vector<std::pair<int, std::optional<std::string>>>{
             {8, "2024-03"}, {7, std::nullopt}, {5, std::nullopt}}) {
        std::vector<IndexEntry> entries;
        for (std::int64_t n = 1; n <= 10; ++n) entries.push_back(dated(n, n <= march ? 3 : 5));
        for (std::int64_t n = 11; n <= 16; ++n) entries.push_back(dated(n, 3));
        const Sheet sheet(entries);
        std::vector<ShotResult> hits;
        for (std::size_t i = 0; i < 10; ++i) hits.push_back(sheet.hit(i));
        const MomentCoverage row = sheet.evaluate(momentTaking(10), hits);
        ASSERT_EQ(row.picks.size(), 10u);
        EXPECT_EQ(row.chapter, chapter) << march;

        // A moment's own part of the day stands when the project has it.
        Moment own = momentTaking(10);
        own.chapter = "2024-05";
        // There are no picks to go by here, so the chapter can come from the moment alone; May has
        // footage in each of the three cases.
        EXPECT_EQ(sheet.evaluate(own, {}).chapter, "2024-05") << march;
        own.chapter = "2023-01";
        EXPECT_FALSE(sheet.evaluate(own, {}).chapter) << march;
    }
}

TEST(RowEvaluationTest, EverySpeakerIsPickedOnceBeforeAnyoneTwice) {
    Sheet sheet({shot(1), shot(2), shot(3), shot(4), shot(5)});
    const auto heard = [&](std::int64_t clip, const std::string& key, const std::string& name) {
        VoicedTurn voiced;
        voiced.turn.clipID = ClipID{clip};
        voiced.turn.range = {0, 20};
        voiced.voice.key = key;
        voiced.voice.name = name;
        sheet.voices[ClipID{clip}].push_back(voiced);
    };
    heard(1, "anna", "Anna");
    heard(2, "anna", "Anna");
    heard(3, "ben", "Ben");
    heard(5, "ben", "Ben");
    Moment moment = momentTaking(6);
    moment.policy.perSpeaker = true;
    const MomentCoverage row =
        sheet.evaluate(moment, {sheet.hit(0), sheet.hit(1), sheet.hit(2), sheet.hit(3), sheet.hit(4)});
    // Anna's first shot and Ben's first come before the rest, which keep hit order: 2, 4, 5. Shot
    // 4 has no voice and so gets no early place.
    EXPECT_EQ(pickedShots(row), (std::vector<std::int64_t>{1, 3, 2, 4, 5}));
    EXPECT_EQ(row.voices, (std::vector<std::string>{"Anna", "Ben"}));
    EXPECT_EQ(row.speakers, 2);
    EXPECT_EQ(row.picks[0].why, "Vows \u00b7 matched \u00b7 Anna \u00b7 clip1.mov");
}

TEST(RowEvaluationTest, AMatchedStretchIsThePickUnlessSpeechOrEdgesReplaceIt) {
    IndexInputs inputs;
    inputs.entries = {shot(1)};
    inputs.segments = {{ClipID{1}, {6, 9}, "i do", {}}};
    Sheet sheet({});
    sheet.index = SearchIndex::build(std::move(inputs));
    ShotResult hit = sheet.hit(0);
    hit.hitRange = TimeRange{12, 15};
    // The hit time lies within the spoken line at 6..9 while the matched stretch lies outside it,
    // so the two policies must give different ranges.
    hit.hitTime = 7;
    EXPECT_EQ(sheet.evaluate(momentTaking(6), {hit}).picks[0].range, (TimeRange{12, 15}));
    Moment spoken = momentTaking(6);
    spoken.policy.utterance = true;
    const TimeRange said = sheet.evaluate(spoken, {hit}).picks[0].range;
    // The line is widened by 0.1 s before and 0.15 s after: 6 - 0.1 = 5.9 and 9 + 0.15 = 9.15.
    EXPECT_NEAR(said.start, 5.9, 1e-9);
    EXPECT_NEAR(said.end, 9.15, 1e-9);
}

} // namespace
} // namespace tarnix
