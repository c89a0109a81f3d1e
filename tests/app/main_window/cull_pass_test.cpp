/*
 * Runs cull passes from the start action to their summary, over a grid of ten results with a real
 * store behind it. Each key answers for the chosen shot: the grid and the progress text move on at
 * once, while a command goes to the studio's thread and its result arrives later. Tests therefore
 * check the screen right after a key and the store only after answered(), which waits for the
 * recorded commands. Pending rejects bridge that gap, hiding a shot until its reject is stored or
 * refused.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QVariantAnimation>
#include <cstdlib>
#include <string>

#include "app/browse/explore_flow.h"
#include "app/browse/explore_strips.h"
#include "app/drawer/selects_filmstrip.h"
#include "app/main_window/cull_pass.h"
#include "app/search/result_actions.h"
#include "app/viewer/mpv_player.h"
#include "app/viewer/viewer_controller.h"
#include "app/viewer/viewer_controls.h"
#include "core/studio/user_message.h"
#include "keep_fixture.h"
#include "store/shots.h"
#include "store/sqlite_error.h"
#include "store/usage.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::KeepWindow;
using testing::processEventsUntil;

// Ten one-second shots of one clip shown as the grid's results, those at
// the given places seen by an earlier pass, and the fourth result standing
// for a take of its own beside it that the grid does not show.
struct CullScene : KeepWindow {
    // Filled from the first clip, in grid order, so shots[3] is the fourth result until a reject
    // shifts the later ones up.
    std::vector<ShotID> shots;
    ShotID take;

    explicit CullScene(std::vector<int> seen = {}, bool withStack = true) {
        addClips(2, 10);
        open();
        shots = clips[0];
        take = clips[1][0];
        std::vector<ShotResult> results = hitsOf(shots);
        for (const int index : seen) results[std::size_t(index)].seen = true;
        // The take hangs on the fourth result without a row of its own, so the grid counts ten
        // results while rejecting the fourth touches two shots.
        results[3].takes = hitsOf({take});
        show(std::move(results));
        if (withStack)
            makeStack("Selects");
        else
            // The drawer makes "Stack 1" for a project without stacks; a
            // project whose stacks were all deleted has none current.
            testing::probe(main).drawer()->state.dropCurrentStack();
        main.setFocus(MainViewController::Focus::grid);
    }

    CullPassFlow& cull() { return *testing::probe(main).cullFlow(); }
    CullPassBar& bar() { return *testing::probe(main).explore()->explore.passBar; }
    QString progress() { return bar().progress->text(); }
    // No selection reads as -1, which matches no index, so a comparison fails cleanly instead of
    // reading an empty optional.
    int chosen() { return grid.selectedIndex().value_or(-1); }
    // The shot the grid has chosen, as the viewer shows it.
    ShotID shownShot() { return testing::probe(main).viewer()->state.current()->shot.id; }
    // Reads the timing table on the studio's thread, which owns the store's work, and counts the
    // rows recorded under this action.
    std::int64_t commands(const std::string& action) {
        return service.thread.run(
            [&] { return scalarCount(*service.store, "SELECT count(*) FROM timing WHERE action = '" + action + "'"); });
    }
    // The answers sent so far have all come back.
    void answered(std::int64_t count) {
        // The count is the total since the scene was made, not since the last call, and has to
        // match exactly. A reject with its take is one command, and going back adds none.
        ASSERT_TRUE(processEventsUntil([&] { return commands("cull_shot") == count; }));
        service.thread.run([] {});
        settleDrawer();
    }
    void start() {
        QAction item;
        main.perform("startCullPass", item);
        QApplication::processEvents();
    }
};

// With 0, 1 and 5 seen, seven of the ten shots remain and index 2 is the first of them, hence "1
// of 7" with three culled before.
TEST(CullPass, StartsOnTheFirstUnseenShotOverTheFilledViewerAndCountsTheSeenOnes) {
    // The first result was seen: the pass starts on the next unseen one.
    CullScene window({0, 1, 5});
    window.start();
    ASSERT_TRUE(window.cull().cullPass);
    EXPECT_EQ(window.chosen(), 2);
    EXPECT_EQ(window.shownShot(), window.shots[2]);
    EXPECT_EQ(window.progress(), "1 of 7 · 0 kept · 0 rejected · 3 culled before");
    EXPECT_EQ(window.bar().keys->text(), "E keep to Selects · X reject · ↓ skip · ↑ back");
    EXPECT_TRUE(window.bar().isVisible());
    EXPECT_EQ(window.bar().title->text(), "Cull");
    EXPECT_EQ(probe(window.main).maximize().panel, MainViewController::Panel::viewer);
    EXPECT_FALSE(testing::probe(window.main).browseBox()->isVisible());
    EXPECT_TRUE(testing::probe(window.main).viewer()->isVisible());
    EXPECT_EQ(probe(window.main).state().focus, MainViewController::Focus::viewer);
    ASSERT_TRUE(processEventsUntil([&] { return testing::probe(window.main).viewer()->state.isLooping(); }))
        << "each shot loops";
}

TEST(CullPass, WhenAllWereSeenItCoversThemAllAndSaysSo) {
    CullScene window({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    window.start();
    ASSERT_TRUE(window.cull().cullPass);
    // The seen shots are what is being culled now, so all ten count towards the total and the
    // "culled before" part is left out.
    EXPECT_EQ(window.progress(), "1 of 10 · 0 kept · 0 rejected");
    EXPECT_EQ(window.status(), "Every shot here has been culled. Select one to go through them again.");
}

TEST(CullPass, EKeepsXRejectsWithTheTakesDownSkipsPastSeenAndUpGoesBack) {
    CullScene window({5});
    window.start();
    ASSERT_EQ(window.chosen(), 0);
    // Marks inside the one-second shot show that a keep stores the marked half second and not the
    // whole shot.
    testing::probe(window.main).viewer()->state.setMarks(0.25, 0.75);

    window.press(Qt::Key_E);
    EXPECT_EQ(window.chosen(), 1);
    EXPECT_EQ(window.progress(), "2 of 9 · 1 kept · 0 rejected · 1 culled before");
    // Once stored, the drawer shows it and its last frame flashes.
    DrawerController& drawer = *testing::probe(window.main).drawer();
    ASSERT_TRUE(processEventsUntil(
        [&] { return !drawer.views.filmstrip->cells.empty() && drawer.views.filmstrip->cells.back()->flash; }));
    window.answered(1);
    const std::vector<Range> kept = window.rangesOf(testing::probe(window.main).drawer()->state.currentStack()->id);
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(kept[0].shotID, window.shots[0]);
    EXPECT_DOUBLE_EQ(kept[0].range.start, 0.25);
    EXPECT_DOUBLE_EQ(kept[0].range.end, 0.75);
    EXPECT_TRUE(window.seenInStore(window.shots[0]));

    window.press(Qt::Key_Down); // skips the second
    window.press(Qt::Key_Down); // skips the third
    ASSERT_EQ(window.chosen(), 3);
    window.press(Qt::Key_X);
    // The fourth and its take leave at once; the fifth takes its place.
    EXPECT_EQ(window.grid.results().size(), 9U);
    EXPECT_EQ(window.chosen(), 3);
    EXPECT_EQ(window.shownShot(), window.shots[4]);
    // A pending reject reads 0 while it is only sent, and 1 below once the studio has stored it.
    // The take gets its own entry beside its shot.
    EXPECT_EQ(window.flow.pendingRejects().at(window.shots[3]), 0);
    EXPECT_EQ(window.flow.pendingRejects().at(window.take), 0);
    // Four commands so far: the keep, two skips and the reject.
    window.answered(4);
    EXPECT_TRUE(window.rejectedInStore(window.shots[3]));
    EXPECT_TRUE(window.rejectedInStore(window.take));
    EXPECT_TRUE(window.seenInStore(window.take));
    EXPECT_EQ(window.flow.pendingRejects().at(window.shots[3]), 1);
    EXPECT_EQ(window.flow.pendingRejects().at(window.take), 1);

    // The sixth was seen before: down passes over it.
    window.press(Qt::Key_Down);
    // With the fourth gone, the fifth shot sits at index 3 and the seen sixth at 4, so one step
    // down lands on index 5, the seventh shot.
    EXPECT_EQ(window.shownShot(), window.shots[6]);
    // The number is the answers given plus one: a keep, three skips and a reject make five, so
    // this is the sixth.
    EXPECT_EQ(window.progress(), "6 of 9 · 1 kept · 1 rejected · 1 culled before");
    window.press(Qt::Key_Up);
    // Going back takes the neighbouring row even if it was seen before, unlike going down, and
    // lowers the number by one.
    EXPECT_EQ(window.shownShot(), window.shots[5]);
    EXPECT_EQ(window.progress(), "5 of 9 · 1 kept · 1 rejected · 1 culled before");
    window.answered(5);
    EXPECT_TRUE(window.cull().cullPass) << "still running";
}

// A new item starts paused in the player, so the next shot loops only once
// the viewer has it there, however long its file takes to open.
TEST(CullPass, TheNextShotLoopsOnceThePlayerHasIt) {
    CullScene window;
    const std::string file = (window.service.dir / "beach1.mov").string();
    // Ten seconds of film cover all ten one-second shots. It needs ffmpeg on the path, and any
    // exit code but zero stops the test here.
    ASSERT_EQ(std::system(("ffmpeg -nostdin -y -loglevel error -f lavfi -i color=c=gray:s=64x36:r=25:d=10 "
                           "-c:v libx264 -pix_fmt yuv420p '" +
                           file + "'")
                              .c_str()),
              0);
    window.start();
    window.press(Qt::Key_Down);
    ViewerController& viewer = *testing::probe(window.main).viewer();
    // Looping alone would not prove playback, so this also waits for the player to have the shot
    // ready and a rate above zero. The check for a current item comes first because shownShot()
    // dereferences it.
    EXPECT_TRUE(processEventsUntil([&] {
        return viewer.state.current() && viewer.state.staged().readyShot == window.shownShot() &&
               viewer.player->rate() > 0;
    })) << "the shot after the answer plays";
    EXPECT_EQ(window.shownShot(), window.shots[1]);
    EXPECT_TRUE(viewer.state.isLooping());
}

TEST(CullPass, WithoutAStackKeepingOnlySaysHowToMakeOne) {
    CullScene window({}, false);
    window.start();
    const QString hint = "Keeping needs a stack: press Ctrl+N to make one.";
    EXPECT_EQ(window.status(), hint) << "said in advance";
    EXPECT_EQ(window.bar().keys->text(), "E keep · X reject · ↓ skip · ↑ back");
    // Clears the hint given at the start, so that finding it again below proves that E said it.
    window.main.showStatus({});
    window.press(Qt::Key_E);
    EXPECT_EQ(window.status(), hint);
    EXPECT_EQ(window.chosen(), 0);
    EXPECT_EQ(window.progress(), "1 of 10 · 0 kept · 0 rejected");
    // Skipping still works.
    window.press(Qt::Key_Down);
    EXPECT_EQ(window.chosen(), 1);
    // Only the skip was sent as an answer; E without a stack sends nothing, neither a cull_shot
    // nor an add_range.
    window.answered(1);
    EXPECT_EQ(window.commands("add_range"), 0);
}

TEST(CullPass, EndsAtTheLastResultWithItsSummaryAndPutsTheLayoutAndLoopingBack) {
    struct Case {
        bool wasLooping;
    };
    // The pass loops every shot itself, so both earlier settings are tried to show that the end
    // restores the old one rather than just switching looping off.
    for (const Case c : {Case{false}, Case{true}}) {
        CullScene window;
        ViewerController& viewer = *testing::probe(window.main).viewer();
        if (c.wasLooping) viewer.marks.flipLooping();
        window.start();
        // 2 keeps, 1 reject, 4 skips, and the last skip at the last result.
        for (const Qt::Key key : {Qt::Key_E, Qt::Key_Down, Qt::Key_X, Qt::Key_Down, Qt::Key_E, Qt::Key_Down})
            window.press(key);
        ASSERT_TRUE(window.cull().cullPass);
        // A move far beyond the ten results stops at the last one, where the next skip has nowhere
        // to go.
        window.grid.moveSelection(99);
        window.press(Qt::Key_Down);
        EXPECT_FALSE(window.cull().cullPass) << "skipping at the last result ends it";
        // Skips are not counted as culled: two keeps and one reject make the three.
        EXPECT_EQ(window.status(), "Culled 3 · 2 kept · 1 rejected");
        EXPECT_FALSE(window.bar().isVisible());
        EXPECT_FALSE(probe(window.main).maximize().panel);
        EXPECT_EQ(probe(window.main).state().focus, MainViewController::Focus::grid);
        EXPECT_EQ(viewer.state.isLooping(), c.wasLooping);
        EXPECT_EQ(viewer.views.loopToggle->isOn, c.wasLooping);
        // Two keeps, one reject and four skips: the skip that ends the pass is sent as well.
        window.answered(7);
    }
}

TEST(CullPass, AnEmptyGridHasNothingToCull) {
    CullScene window;
    window.show({});
    window.start();
    EXPECT_FALSE(window.cull().cullPass);
    EXPECT_EQ(window.status(), "Nothing to cull here.");
    EXPECT_FALSE(window.bar().isVisible());
}

TEST(CullPass, EscapeTheDoneButtonAndTheStartKeyAgainEachEndThePass) {
    CullScene window;
    // Each round starts a new pass in the same window, so an ended pass must leave nothing that
    // blocks the next. The change of browse mode comes last because it leaves the window in
    // another mode.
    const std::vector<std::function<void()>> enders{
        [&] { window.press(Qt::Key_Escape); },
        [&] { window.bar().done->click(); },
        [&] { window.press(Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier); },
        [&] { window.main.setBrowse(Browse::day); },
    };
    for (std::size_t at = 0; at < enders.size(); ++at) {
        window.start();
        ASSERT_TRUE(window.cull().cullPass) << at;
        enders[at]();
        EXPECT_FALSE(window.cull().cullPass) << at;
        EXPECT_EQ(window.status(), "Culled 0 · 0 kept · 0 rejected") << at;
    }
}

TEST(CullPass, ARefusedRejectLetsGoOfItsPendingMarksAndKeepsTheCountsAndTheGrid) {
    CullScene window;
    window.service.thread.run([&] {
        // The trigger makes every update of a shot row fail, so the reject reaches the store and
        // is refused there.
        window.service.store->connection()->run(
            "CREATE TRIGGER refuse BEFORE UPDATE ON shot BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    });
    // A shot whose earlier reject was stored stays hidden whatever happens.
    window.flow.rejectSent({window.shots[9]});
    // Sent and then stored, this mark stands at 1 before the pass starts. The refusal below has to
    // drop the marks of its own two shots and leave this one.
    window.flow.rejectStored({window.shots[9]});
    window.start();
    window.grid.moveSelection(3);
    window.press(Qt::Key_X);
    // The status line is empty until the refusal comes back, so any text in it means that the
    // answer has arrived.
    ASSERT_TRUE(processEventsUntil([&] { return !window.status().isEmpty(); }));
    EXPECT_EQ(window.status().toStdString(), userMessage(std::make_exception_ptr(SQLiteError(19, "disk is full"))));
    EXPECT_FALSE(window.flow.pendingRejects().contains(window.shots[3]));
    EXPECT_FALSE(window.flow.pendingRejects().contains(window.take));
    EXPECT_EQ(window.flow.pendingRejects().at(window.shots[9]), 1);
    // One answer was given, so the number is 2 although the selection had been moved to the fourth
    // row by hand. The refused reject stays in the counts.
    EXPECT_EQ(window.progress(), "2 of 10 · 0 kept · 1 rejected");
    EXPECT_EQ(window.grid.results().size(), 9U) << "the grid stays moved on";
    EXPECT_FALSE(window.rejectedInStore(window.shots[3]));
}

TEST(CullPass, RejectInTheWordsModeFlipsTheViewersShotAlone) {
    CullScene window;
    window.main.setBrowse(Browse::words);
    // In words mode X acts on the shot in the viewer, so the fourth result is put there first. It
    // carries the take, which makes the difference from a reject during a pass visible.
    testing::probe(window.main).viewer()->showResult(window.grid.results()[3]);
    window.press(Qt::Key_X);
    ASSERT_TRUE(processEventsUntil([&] { return window.rejectedInStore(window.shots[3]); }));
    EXPECT_FALSE(window.rejectedInStore(window.take)) << "takes stay";
    EXPECT_FALSE(window.cull().cullPass);
}

} // namespace
} // namespace tarnix
