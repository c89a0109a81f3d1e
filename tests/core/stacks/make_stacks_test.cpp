/*
 * Fills a project's stacks from hand-built coverage sheets and compares the whole project, written
 * as one line of text, with what is expected. The sheets go to writeStacks, which puts each row's
 * picks into the stack of its chapter, replaces selects of earlier runs and leaves the editor's
 * alone. The checks then read stacks, ranges and outcome events back from the store, so they see
 * what was saved. Undo is part of most tests: a run has to come back as one step, and a failed run
 * must leave no step, no rows and no pending outcomes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/stacks/make_stacks.h"
#include "core/stacks/range_commands.h"
#include "core/studio/studio_error.h"
#include "store/moments.h"
#include "store/outcomes.h"
#include "support/stacks_fixture.h"

namespace tarnix {
namespace {

// A project's stacks and selects as one line: "Name[chapter]: v0/moment,
// v1 | ...", selects by their shot (v0..v3 of the video, p the photo) and
// moment.
struct SheetStudio : testing::StacksStudio {
    // The clip is looked up in the store and dereferenced unchecked, so the shot must belong to a
    // stored clip. Start and end are not checked here, which lets tests pass picks that
    // writeStacks has to refuse or adjust.
    MomentPick pick(const Shot& shot, double start, double end) {
        return MomentPick{shot, *clip(store, shot.clipID), TimeRange{start, end}, "picked"};
    }

    // The key doubles as the moment's name. A row without a chapter belongs to no part of the day,
    // and its picks end up in the stack called Selects.
    MomentCoverage row(const std::string& key, std::optional<std::string> chapter, std::vector<MomentPick> picks) {
        MomentCoverage row;
        row.moment.key = key;
        row.moment.name = key;
        row.moment.pack = "pack";
        row.chapter = std::move(chapter);
        row.picks = std::move(picks);
        return row;
    }

    // The two chapters are the same for every sheet and stand in shooting order. Rows refer to
    // them by key, "ceremony", while a stack made for one takes the name, "Ceremony".
    Coverage sheet(std::vector<MomentCoverage> rows) {
        Coverage sheet;
        sheet.project = project;
        sheet.chapters = {{"ceremony", "Ceremony", {}, {}, 0}, {"party", "Party", {}, {}, 0}};
        sheet.rows = std::move(rows);
        return sheet;
    }

    // A shot that is neither one of the videos nor the photo gives "?", so an unexpected select
    // shows in the failing line and is not silently skipped.
    void appendShot(std::string& text, ShotID shot) const {
        for (std::size_t i = 0; i < video.size(); ++i)
            if (video[i].id == shot) {
                text.append(1, 'v').append(std::to_string(i));
                return;
            }
        text.append(shot == photo.id ? "p" : "?");
    }

    // A stack without a chapter prints empty brackets, and a select without a moment prints its
    // shot alone. "v1 v0/rings" thus reads as one select of the editor's followed by one made by a
    // run.
    std::string describe() {
        std::string text;
        for (const Stack& stack : stacks(store, project)) {
            if (!text.empty()) text.append(" | ");
            text.append(stack.name).append("[").append(stack.chapter.value_or("")).append("]:");
            for (const Range& range : ranges(store, stack.id)) {
                text.append(" ");
                appendShot(text, range.shotID);
                if (range.moment) text.append("/").append(*range.moment);
            }
        }
        return text;
    }

    std::vector<Range> allRanges() {
        std::vector<Range> all;
        for (const Stack& stack : stacks(store, project))
            for (const Range& range : ranges(store, stack.id)) all.push_back(range);
        return all;
    }

    std::vector<PrepOutcome> outcomes() {
        std::vector<PrepOutcome> found;
        for (const PrepOutcomeEvent& event : outcomeEvents(store, std::nullopt)) found.push_back(event.outcome);
        return found;
    }
};

// The studio part is kept apart from the test base class so that MakeStacksTargets can build a new
// SheetStudio for each of its cases.
struct MakeStacksTest : ::testing::Test, SheetStudio {};

TEST_F(MakeStacksTest, AFirstRunFillsAStackPerPartInShootingOrderAndUndoesAsOneStep) {
    // An empty stack named Selects exists beforehand. The row without a chapter has to reuse it,
    // which the id check below confirms, and the stack takes the chapter "selects" on the way.
    const Stack lone = insertStack(store, project, "Selects", std::nullopt);
    // The rings picks are given with v1 before v0 and must come out in shooting order. The vows
    // row has no picks and adds nothing, so the total is 2 + 1 + 2 = 5 selects.
    const Coverage picks = sheet({
        row("rings", "ceremony", {pick(video[1], 2.5, 5), pick(video[0], 0, 2.5)}),
        row("dance", "party", {pick(video[2], 5, 7.5)}),
        row("cake", std::nullopt, {pick(video[3], 7.5, 10), pick(photo, 3, 3)}),
        row("vows", "ceremony", {}),
    });
    const MakeStacksReport report = writeStacks(studio, picks, std::nullopt);
    const std::string made =
        "Ceremony[ceremony]: v0/rings v1/rings | Party[party]: v2/dance | Selects[selects]: v3/cake p/cake";
    EXPECT_EQ(describe(), made);
    const std::vector<Range> written = allRanges();
    // The photo's pick runs from 3 to 3, which would be empty for a video. For a photo the range
    // is replaced by one from 0 to photoRangeSeconds.
    EXPECT_EQ(written.back().range, (TimeRange{0, photoRangeSeconds}));
    EXPECT_EQ(written.back().why, "picked");
    ASSERT_EQ(report.stacks.size(), 3u);
    EXPECT_EQ(report.stacks[0].id, lone.id);
    EXPECT_EQ(MakeStacksReport::summary(report.stacks, report.added, report.kept), "3 stacks, 5 selects");
    EXPECT_EQ(outcomes(), std::vector<PrepOutcome>(5, PrepOutcome::made));
    EXPECT_EQ(stackChanges, 1);

    ASSERT_EQ(studio.undoManager.undoActionName(), "Make Stacks");
    studio.undoManager.undo();
    // The reused stack remains but loses the chapter the run gave it, and the outcome events go
    // with the selects. Redo must bring back rows equal to the first ones, not merely similar
    // selects.
    EXPECT_EQ(describe(), "Selects[]:");
    EXPECT_TRUE(outcomes().empty());
    studio.undoManager.redo();
    EXPECT_EQ(allRanges(), written);
    EXPECT_EQ(stacks(store, project), report.stacks);
    EXPECT_EQ(outcomes().size(), 5u);
}

TEST_F(MakeStacksTest, ARerunReplacesItsOwnSelectsAndLeavesTheEditorsAlone) {
    const Coverage picks = sheet({row("rings", "ceremony", {pick(video[0], 0, 2.5), pick(video[1], 2.5, 5)})});
    writeStacks(studio, picks, std::nullopt);
    const std::vector<Range> first = allRanges();
    setRange(studio, first[1].id, 3, 4); // the editor's now: its moment goes

    const MakeStacksReport report = writeStacks(studio, picks, std::nullopt);
    // The editor's v1 stays where it is and the new v0 follows it. The pick for v1 is not added a
    // second time, which is why one select is added and one kept.
    EXPECT_EQ(describe(), "Ceremony[ceremony]: v1 v0/rings");
    EXPECT_EQ(report.added, 1);
    EXPECT_EQ(report.kept, 1);
    EXPECT_EQ(MakeStacksReport::summary(report.stacks, report.added, report.kept),
              "1 stack, 1 select; your 1 left alone");
    const std::vector<PrepOutcomeEvent> events = outcomeEvents(store, std::nullopt);
    // Two made events come from the first run and one from the editor's change of range; the
    // second run adds a replaced and a made. The replaced event carries the old select's id, the
    // made event a new one. After the undo, the first three are left.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[3].outcome, PrepOutcome::replaced);
    EXPECT_EQ(events[3].range, first[0].id.raw);
    EXPECT_EQ(events[4].outcome, PrepOutcome::made);
    EXPECT_NE(events[4].range, first[0].id.raw);

    studio.undoManager.undo();
    const std::vector<Range> back = allRanges();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], first[0]);
    EXPECT_EQ(describe(), "Ceremony[ceremony]: v0/rings v1");
    EXPECT_EQ(outcomes().size(), 3u);
}

TEST_F(MakeStacksTest, OnlyTheChosenMomentsOrThoseThatAreGoneAreReplaced) {
    // Unlike "pack/gone", this moment is still stored, though hidden and without a row in the
    // sheet. That difference decides whether its selects survive a run over every row.
    insertMoment(store, MomentRow{0, project, "pack/hidden", "Hidden", "q", std::nullopt, {}, true, 0}, false);
    const Coverage rows = sheet({row("pack/a", "ceremony", {}), row("pack/b", "party", {})});
    struct Case {
        const char* name;
        std::optional<std::vector<std::string>> keys;
        std::string left;
    };
    // With no key list, selects of moments that have a row go, and so does "pack/gone", which no
    // longer exists. A list limits the run to its keys, so "pack/gone" then stays. An empty list
    // is not the same as none: it removes nothing.
    const Case cases[] = {
        {"every row", std::nullopt, "Cuts[]: v0/pack/hidden v0/found/77 v1"},
        {"one row", std::vector<std::string>{"pack/b"}, "Cuts[]: v0/pack/a v0/pack/hidden v0/found/77 v0/pack/gone v1"},
        {"no row", std::vector<std::string>{},
         "Cuts[]: v0/pack/a v0/pack/b v0/pack/hidden v0/found/77 v0/pack/gone v1"},
    };
    for (const Case& c : cases) {
        const Stack cuts = insertStack(store, project, "Cuts", std::nullopt);
        for (const char* moment : {"pack/a", "pack/b", "pack/hidden", "found/77", "pack/gone"}) select(cuts.id, moment);
        select(cuts.id, std::nullopt, 1);
        const MakeStacksReport report = writeStacks(studio, rows, c.keys);
        EXPECT_EQ(describe(), c.left) << c.name;
        EXPECT_EQ(MakeStacksReport::summary(report.stacks, report.added, report.kept), "Nothing to make") << c.name;
        EXPECT_EQ(studio.undoManager.undoActionName(), "Make Stacks") << c.name;
        // Clears the project for the next case, since describe prints all stacks and would
        // otherwise show this one too.
        deleteStack(store, cuts.id);
    }
}

TEST_F(MakeStacksTest, AFailingRunLeavesTheEarlierSelectsAndNoStep) {
    const Coverage earlier = sheet({row("rings", "ceremony", {pick(video[0], 0, 2.5), pick(video[1], 2.5, 5)})});
    writeStacks(studio, earlier, std::nullopt);
    const std::vector<Range> before = allRanges();
    // The trigger makes each insert into the range table fail with "disk full", so the run breaks
    // while it is writing. It has to be dropped again, or the checks and cases that follow would
    // work on a store that still refuses.
    const auto refuseInserts = [this](bool refuse) {
        StudioStore::Guard conn = store.connection();
        conn->run(refuse ? "CREATE TEMP TRIGGER refuse BEFORE INSERT ON range BEGIN SELECT RAISE(ABORT, 'disk full'); "
                           "END"
                         : "DROP TRIGGER refuse");
    };
    struct Case {
        const char* name;
        Coverage sheet;
        std::optional<std::vector<std::string>> keys;
        bool refuse;
        std::string message;
    };
    // In the first case the rings row is good and only the later cake pick is refused, so a run
    // that wrote row by row without undoing would leave v2 behind. The second mixes a known key
    // with an unknown one for the same reason.
    const Case cases[] = {
        {"a pick empty in its clip",
         sheet({row("rings", "ceremony", {pick(video[2], 5, 7.5)}), row("cake", "party", {pick(video[3], 11, 12)})}),
         std::nullopt, false, "the out point has to come after the in point, inside the clip"},
        {"a key naming no row", earlier, std::vector<std::string>{"rings", "pack/nope"}, false,
         "this project has no such moment"},
        {"a store that refuses", earlier, std::nullopt, true, "disk full"},
    };
    for (const Case& c : cases) {
        if (c.refuse) refuseInserts(true);
        try {
            writeStacks(studio, c.sheet, c.keys);
            ADD_FAILURE() << c.name;
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.name << ": " << error.what();
        }
        if (c.refuse) refuseInserts(false);
        EXPECT_EQ(allRanges(), before) << c.name;
        EXPECT_EQ(outcomes().size(), 2u) << c.name;
        // Outcomes gathered by a failed command must be dropped, or the next command would record
        // them as its own.
        EXPECT_TRUE(studio.outcomesThisCommand.empty()) << c.name;
    }
    EXPECT_EQ(stackChanges, 1);
    // A single undo empties the project and nothing more can be undone: only the first run left a
    // step, and none of the three failures did.
    studio.undoManager.undo();
    EXPECT_FALSE(studio.undoManager.canUndo());
    EXPECT_EQ(describe(), "");
}

TEST_F(MakeStacksTest, TheCommandWithNoKeysMakesNothingAndStillOneStep) {
    const MakeStacksReport report = makeStacks(studio, project, std::vector<std::string>{});
    EXPECT_EQ(MakeStacksReport::summary(report.stacks, report.added, report.kept), "Nothing to make");
    EXPECT_EQ(report, (MakeStacksReport{{}, 0, 0}));
    makeStacks(studio, project, std::nullopt);
    // The detail is the number of keys given, "0" for the empty list, and is absent when no list
    // is passed. Each of the two runs still leaves its own undo step, although neither changed a
    // stack.
    EXPECT_EQ(timings("make_stacks"), (std::vector<std::optional<std::string>>{"0", std::nullopt}));
    studio.undoManager.undo();
    ASSERT_EQ(studio.undoManager.undoActionName(), "Make Stacks");
    studio.undoManager.undo();
    EXPECT_FALSE(studio.undoManager.canUndo());
    EXPECT_TRUE(stacks(store, project).empty());
}

TEST(MakeStacksTargets, APartFindsItsStackByChapterOrAnEmptyStackOfItsName) {
    struct Case {
        const char* name;
        const char* stack;
        std::optional<std::string> chapter;
        bool holdsOwn;
        std::string after;
    };
    // A matching chapter wins whatever the stack is called and whatever it holds. Matching by name
    // ignores case but needs an empty stack without a chapter; if it holds selects, a second stack
    // of the same name is made. A stack called Selects is not taken for the ceremony, empty or
    // not.
    const Case cases[] = {
        {"its chapter, whatever the name", "Whatever", "ceremony", true, "Whatever[ceremony]: v1 v0/rings"},
        {"its name in other case, empty", "CEREMONY", std::nullopt, false, "CEREMONY[ceremony]: v0/rings"},
        {"its name, holding selects", "Ceremony", std::nullopt, true, "Ceremony[]: v1 | Ceremony[ceremony]: v0/rings"},
        {"a lone Selects holding selects", "Selects", std::nullopt, true,
         "Selects[]: v1 | Ceremony[ceremony]: v0/rings"},
        {"a lone selects", "selects", std::nullopt, false, "selects[]: | Ceremony[ceremony]: v0/rings"},
    };
    for (const Case& c : cases) {
        // A new studio per case keeps stacks and undo steps from carrying over, so the one undo
        // below belongs to this run.
        SheetStudio s;
        const Stack stack = insertStack(s.store, s.project, c.stack, c.chapter);
        if (c.holdsOwn) s.select(stack.id, std::nullopt, 1);
        writeStacks(s.studio, s.sheet({s.row("rings", "ceremony", {s.pick(s.video[0], 0, 2.5)})}), std::nullopt);
        EXPECT_EQ(s.describe(), c.after) << c.name;
        s.studio.undoManager.undo();
        // Compares the whole stack, so a chapter that was adopted has to be gone again and a stack
        // that was made has to be removed.
        EXPECT_EQ(stacks(s.store, s.project), std::vector<Stack>{stack}) << c.name;
    }
}

} // namespace
} // namespace tarnix
