/*
 * Runs keeping, deleting and the stack commands through a whole work area, by key presses and menu
 * actions on the main window, and checks the outcome in the store, drawer, grid and viewer.
 * KeepScene sets up the common start: three search results, the first one chosen, and a current
 * stack with one select, so a successful keep makes two. An action is stored on the service
 * thread, then the drawer reloads, then the grid moves on; tests therefore wait for a late sign of
 * it before reading the rest. Motion sets whether widgets animate or jump to their end.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMimeData>
#include <QPropertyAnimation>
#include <QVariantAnimation>

#include "app/carried_drag.h"
#include "app/coverage/coverage_flow.h"
#include "app/coverage/coverage_sheets.h"
#include "app/coverage/coverage_table.h"
#include "app/coverage/coverage_view.h"
#include "app/drawer/flying_picture.h"
#include "app/drawer/selects_filmstrip.h"
#include "app/kit/theme.h"
#include "app/main_window/keep_flow.h"
#include "app/panel_answers.h"
#include "app/pieces/nle_drag.h"
#include "app/search/completion_list.h"
#include "app/search/results_grid_controller.h"
#include "app/viewer/alternates_strip.h"
#include "app/viewer/mpv_player.h"
#include "app/viewer/range_bar.h"
#include "app/viewer/viewer_controller.h"
#include "core/studio/studio_error.h"
#include "core/studio/user_message.h"
#include "keep_fixture.h"
#include "store/feedback.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::KeepWindow;
using testing::processEventsUntil;

// Reduce Motion as the test asks, put back after it.
struct Motion {
    // The old setting is read in the initialiser, before the body overwrites it. Declare a Motion
    // ahead of the window: locals are destroyed in reverse order, so the window then lives and
    // dies under the setting asked for.
    explicit Motion(bool reduced) : before(Theme::reduceMotion()) { Theme::setReduceMotion(reduced); }
    ~Motion() { Theme::setReduceMotion(before); }
    bool before;
};

// By dynamic_cast: the picture is no QObject subclass of its own to Qt.
std::vector<FlyingPicture*> flying(KeepWindow& window) {
    // The search covers all descendants of the main window, and the list is empty when nothing
    // flies. The pointers hold only until the picture is deleted, so ask again after processing
    // events.
    std::vector<FlyingPicture*> found;
    for (QWidget* child : window.main.findChildren<QWidget*>())
        if (auto* picture = dynamic_cast<FlyingPicture*>(child)) found.push_back(picture);
    return found;
}

// Three clips of eight one-second shots, one hit each for "beach", and a
// stack "Selects" already holding one select.
struct KeepScene : KeepWindow {
    Stack stack;
    // The order counts. Clips are stored before the projects are read and the search runs, and
    // makeStack comes before any keep because it makes "Selects" the current stack, the one a keep
    // adds to.
    KeepScene() {
        addClips(3, 8);
        open();
        searchBeach(3);
        stack = makeStack("Selects");
        // Written straight into the store, behind the drawer's back, so the drawer shows this
        // select only after the reload below. It is the first second of the third clip.
        service.thread.run([&] {
            insertRange(*service.store, stack.id, clips[2][0], {0, 1}, std::nullopt, std::nullopt, std::nullopt);
        });
        testing::probe(main).drawer()->reload();
        settleDrawer();
    }
    void keep() { press(Qt::Key_E); }
};

TEST(KeepFlow, TheKeyKeepsTheMarkedRangeLastInTheStackFlashesTheFilmstripAndMovesOn) {
    const Motion reduced(true);
    KeepScene window;
    // A copy, because the keep moves the viewer on to the next result and current() would then be
    // another shot.
    const ShotResult shown = *testing::probe(window.main).viewer()->state.current();
    ASSERT_EQ(window.grid.selectedIndex(), 0);
    // The marks run over several one-second shots. The range is kept whole and filed under the
    // shot being shown.
    testing::probe(window.main).viewer()->state.setMarks(2.0, 5.5);

    window.keep();
    // Moving on is the last step of a keep, so once the second result is chosen the store and the
    // drawer can be read without further waits.
    ASSERT_TRUE(processEventsUntil([&] { return window.grid.selectedIndex() == 1; }));
    const std::vector<Range> stored = window.rangesOf(window.stack.id);
    ASSERT_EQ(stored.size(), 2U);
    EXPECT_EQ(stored.back().shotID, shown.shot.id);
    EXPECT_DOUBLE_EQ(stored.back().range.start, 2.0);
    EXPECT_DOUBLE_EQ(stored.back().range.end, 5.5);
    // Keeping a result also records feedback for the search that found it: one entry, the shot
    // paired with true.
    const auto feedback = window.service.thread.run([&] { return feedbackForQuery(*window.service.store, "beach"); });
    EXPECT_EQ(feedback, (std::vector<std::pair<ShotID, bool>>{{shown.shot.id, true}})) << "the last query went along";

    DrawerController& drawer = *testing::probe(window.main).drawer();
    ASSERT_EQ(drawer.state.items().size(), 2U) << "reloaded before moving on";
    EXPECT_EQ(drawer.state.items().back().range.id, stored.back().id) << "the new block is the lane's last";
    ASSERT_EQ(drawer.views.filmstrip->cells.size(), 2U);
    EXPECT_TRUE(drawer.views.filmstrip->cells.back()->flash) << "the last frame flashes";
    EXPECT_FALSE(drawer.views.filmstrip->cells.front()->flash);
    EXPECT_TRUE(flying(window).empty()) << "nothing flies under Reduce Motion";
    EXPECT_EQ(testing::probe(window.main).viewer()->state.current()->shot.id, window.grid.results()[1].shot.id)
        << "the next one is shown";
}

TEST(KeepFlow, WithoutMarksTheHintPointsAreKept) {
    const Motion reduced(true);
    KeepScene window;
    ViewerController& viewer = *testing::probe(window.main).viewer();
    // The shot found again with its hit there and no marks.
    viewer.state.clearMarks();
    // A copy is altered and handed back through takeResult, so the viewer takes it in as it would
    // a result from the grid.
    ShotResult hit = *viewer.state.current();
    hit.moments.clear();
    hit.hitTime += 1;
    // With one-second shots these ends fall on no shot's edge, so 1.25 and 3.75 in the store can
    // only have come from the hit's range.
    hit.hitRange = TimeRange{1.25, 3.75};
    viewer.state.takeResult(hit, std::nullopt);
    window.keep();
    ASSERT_TRUE(processEventsUntil([&] { return window.rangesOf(window.stack.id).size() == 2; }));
    const Range kept = window.rangesOf(window.stack.id).back();
    EXPECT_DOUBLE_EQ(kept.range.start, 1.25);
    EXPECT_DOUBLE_EQ(kept.range.end, 3.75);
}

TEST(KeepFlow, ARefusedKeepSaysWhyInTheStatusLineAndTheGridStays) {
    // Motion is on so that a picture could fly; otherwise the check for none at the end would
    // prove nothing.
    const Motion moving(false);
    KeepScene window;
    // Beyond the end of the eight-second clip: nothing of it is left.
    testing::probe(window.main).viewer()->state.setMarks(50, 60);
    window.keep();
    ASSERT_TRUE(processEventsUntil([&] { return !window.status().isEmpty(); }));
    // Compared with the message made from the same error, so a change of wording does not break
    // the test.
    EXPECT_EQ(window.status().toStdString(),
              userMessage(std::make_exception_ptr(StudioError(StudioError::Case::emptyRange))));
    EXPECT_EQ(window.grid.selectedIndex(), 0);
    // Still the one select that the scene put there.
    EXPECT_EQ(window.rangesOf(window.stack.id).size(), 1U);
    EXPECT_TRUE(flying(window).empty()) << "the picture is dropped unseen";
}

TEST(KeepFlow, WithMotionTheShotsPictureFliesFromTheViewerToTheNewBlockAndIsGoneAfter) {
    const Motion moving(false);
    KeepScene window;
    // Open at once: a drawer still growing would move the block the picture
    // is flying to.
    testing::probe(window.main).drawerPane().setExpanded(true);
    window.settleDrawer();
    const ShotResult shown = *testing::probe(window.main).viewer()->state.current();
    QImage thumbnail(160, 90, QImage::Format_RGB32);
    thumbnail.fill(Qt::darkCyan);
    // Put into the cache by hand under the shown shot's ID, so there is a picture to fly without
    // waiting for one to be made.
    testing::probe(window.main).thumbnails()->cache.insert(shown.shot.id, thumbnail, 1);

    window.keep();
    ASSERT_TRUE(processEventsUntil([&] { return !flying(window).empty(); }));
    // The reference, and the animation found under it, die with the picture at the end of its
    // flight. All checks on them must come before the wait for an empty list below.
    FlyingPicture& picture = *flying(window).front();
    EXPECT_TRUE(picture.isVisible());
    // The viewer's area in the main window's coordinates, to compare with the picture's start.
    const QRect viewer(testing::probe(window.main).viewer()->mapTo(&window.main, QPoint()),
                       testing::probe(window.main).viewer()->size());
    EXPECT_TRUE(viewer.contains(picture.start())) << "it starts over the viewer";
    // Equal products mean the 160 by 90 shape is kept, and the tolerance allows one pixel of
    // height for rounding. A width of 320 with a height of 180 gives 28800 on both sides; a height
    // of 179 gives 28640, which is off by 160 and still passes.
    EXPECT_NEAR(picture.start().width() * 90, picture.start().height() * 160, 160) << "fitted, its shape kept";
    const auto* move = picture.findChild<QPropertyAnimation*>();
    ASSERT_NE(move, nullptr);
    // Asked for once the picture is flying, when the new block is already in the drawer and has a
    // place to land on.
    const std::optional<QRect> landing = testing::probe(window.main).drawer()->keepLandingRect();
    ASSERT_TRUE(landing);
    EXPECT_EQ(move->endValue().toRect(), *landing) << "it lands on the new block";

    ASSERT_TRUE(processEventsUntil([&] { return flying(window).empty(); })) << "deleted at the end of its flight";
    EXPECT_EQ(window.grid.selectedIndex(), 1);
}

TEST(KeepFlow, DrawerToggleOpensToItsHeightWithTheKeysOnTheStackAndShutsBackToTheGrid) {
    KeepScene window;
    DrawerController& drawer = *testing::probe(window.main).drawer();
    window.press(Qt::Key_QuoteLeft, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(drawer.state.isExpanded());
    // Worked out from the number of lanes and the stored height, as no fixed height would fit
    // every stack count.
    const int open = drawerOpenHeight(int(drawer.state.laneStacks().size()), storedDrawerHeight());
    EXPECT_EQ(drawer.heights.drawer, open);
    // It grows there over the theme's curve.
    QWidget& slot = *testing::probe(window.main).drawerView();
    // heights.drawer holds the goal at once, while the slot follows as events are processed. Right
    // after the key press it must still be lower, or the drawer would have jumped.
    EXPECT_LT(slot.height(), open);
    EXPECT_TRUE(processEventsUntil([&] { return slot.height() == open; }));
    EXPECT_TRUE(drawer.views.body->isVisible());
    EXPECT_FALSE(drawer.views.strip->isVisible());
    EXPECT_EQ(probe(window.main).state().focus, MainViewController::Focus::stack);
    EXPECT_EQ(drawer.state.selectedIndex(), 0) << "the stack's first select takes the keys";

    window.press(Qt::Key_QuoteLeft, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(drawer.state.isExpanded());
    // Shut does not mean gone: the drawer keeps a height of 40.
    EXPECT_EQ(drawer.heights.drawer, 40);
    EXPECT_TRUE(processEventsUntil([&] { return slot.height() == 40; }));
    EXPECT_EQ(probe(window.main).state().focus, MainViewController::Focus::grid);
    {
        // Under Reduce Motion it opens and shuts at once.
        const Motion still(true);
        // No events are processed between the press and the check, so the height must be right
        // when the press returns. The value of open still holds, since no stack was added or
        // removed.
        window.press(Qt::Key_QuoteLeft, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(slot.height(), open);
        window.press(Qt::Key_QuoteLeft, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(slot.height(), 40);
    }

    // From the query field the menu item puts the completions away and
    // takes the keys back for the panels.
    testing::probe(window.main).queryField()->textView->setFocus();
    // Typed text gives the completions something to show, so that hiding them can be seen.
    testing::probe(window.main).queryField()->textView->insertPlainText(" b");
    QApplication::processEvents();
    QAction item;
    // Goes through perform, as a menu item does, because the query field has the keyboard focus at
    // this point.
    window.main.perform("toggleDrawer", item);
    EXPECT_TRUE(drawer.state.isExpanded());
    EXPECT_FALSE(testing::probe(window.main).queryField()->textView->hasFocus());
    EXPECT_TRUE(testing::probe(window.main).completionList()->isHidden());
}

// The lanes take a result dragged from the grid. The marked range and an
// alternate dragged out of the viewer, and a block dragged past the
// drawer's edge (which ends its move) and brought back, copy to other
// applications only: over the lanes nothing is offered, and letting go adds
// nothing.
TEST(KeepFlow, OnlyAResultFromTheGridIsOfferedToTheLanes) {
    // The drawer opens at once, so the positions worked out below stay true while the drags run.
    const Motion reduced(true);
    KeepScene window;
    window.press(Qt::Key_QuoteLeft, Qt::ControlModifier | Qt::AltModifier);
    DrawerController& drawer = *testing::probe(window.main).drawer();
    StackBlocksView& blocks = *drawer.views.blocks;
    ASSERT_TRUE(drawer.state.isExpanded());
    ASSERT_GT(blocks.height(), 40);
    ViewerController& viewer = *testing::probe(window.main).viewer();
    viewer.marks.setMarks(2.0, 5.5, true);
    RangeBar& bar = *viewer.views.rangeBar;
    ASSERT_TRUE(bar.inPoint && bar.outPoint && bar.duration > 0);
    // The middle of the marked range as a pixel on the bar. Marks of 2.0 and 5.5 have their middle
    // at 3.75; with a duration of 8 and a width of 800 that is pixel 375. The assertion above
    // rules out a division by zero.
    const int marked = int((*bar.inPoint + *bar.outPoint) / 2 / bar.duration * bar.width());
    // Alternates are made by hand from the grid's results, so the strip has cells to drag without
    // a search for them.
    std::vector<Alternate> takes;
    for (const ShotResult& result : window.grid.results()) {
        Alternate take;
        take.shot = result.shot;
        take.clip = result.clip;
        take.range = result.shot.range;
        takes.push_back(take);
    }
    viewer.alternates.show(takes);
    QApplication::processEvents();
    ASSERT_FALSE(viewer.views.alternatesStrip->cells.empty());
    QWidget& take = *viewer.views.alternatesStrip->cells.back();
    // The centre of the first block in the first lane, which is the scene's one select.
    const QPoint block = blocks.blockFrames(0).front().center().toPoint();
    GridView& grid = *window.grid.collectionView;
    // The second result's cell. visualRect answers in the viewport's coordinates, which is why the
    // viewport and not the grid is the widget dragged from.
    const QPoint cell = grid.visualRect(grid.model()->index(1, 0)).center();

    // from and to are in the widget's own coordinates. A y of -40 lies above its top edge, so the
    // pointer leaves the widget during the drag.
    struct Case {
        const char* source;
        QWidget* widget;
        QPoint from;
        QPoint to;
        bool offered;
    };
    // The grid last: its press shows another result in the viewer.
    const Case cases[] = {
        {"the marked range", &bar, {marked, bar.height() / 2}, {marked, -40}, false},
        {"an alternate", &take, take.rect().center(), take.rect().center() + QPoint(0, -40), false},
        {"a block out and back", &blocks, block, {block.x(), -40}, false},
        {"a result", grid.viewport(), cell, cell + QPoint(40, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const QMimeData* data = testing::dragOutOf(*c.widget, c.from, c.to);
        ASSERT_NE(data, nullptr);
        // All four drags carry this format, so the lanes cannot tell a grid result from the rest
        // by the format alone.
        EXPECT_TRUE(data->hasFormat(NLEDrag::shotType));
        EXPECT_EQ(testing::offeredOverLanes(blocks, *data), c.offered);
        EXPECT_FALSE(blocks.dropTarget) << "let go, nothing is aimed at";
    }
    window.settleDrawer();
    // The offered result was let go as well, so the stack still holds only the scene's select.
    EXPECT_EQ(window.rangesOf(window.stack.id).size(), 1U);
    EXPECT_EQ(drawer.state.items().size(), 1U);
}

TEST(KeepFlow, ShuttingTheDrawerDuringAStackPreviewEndsItAndPausesThePlayer) {
    KeepScene window;
    DrawerController& drawer = *testing::probe(window.main).drawer();
    ViewerController& viewer = *testing::probe(window.main).viewer();
    // The scene leaves the drawer shut, so one toggle opens it.
    probe(window.main).drawerPane().toggle();
    drawer.previewFromSelection(0, false);
    // The viewer and the drawer each keep their own preview flag. Both must be set here for the
    // checks after the shutting to mean anything.
    ASSERT_TRUE(viewer.state.isPreviewing());
    ASSERT_TRUE(drawer.state.previewing());
    window.press(Qt::Key_QuoteLeft, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(drawer.state.isExpanded());
    EXPECT_FALSE(viewer.state.isPreviewing());
    EXPECT_FALSE(drawer.state.previewing()) << "the viewer told the drawer";
    // A rate of 0 is a paused player.
    EXPECT_EQ(viewer.player->rate(), 0);
}

TEST(KeepFlow, DeleteFollowsTheFocusTheDrawerAndTheStoryArea) {
    enum class Acts { rejectsResult, removesSelect, deletesCoverage };
    struct Case {
        const char* what;
        MainViewController::Focus focus;
        bool drawerOpen;
        bool story;
        Acts acts;
    };
    using F = MainViewController::Focus;
    // The stack has its say only while the drawer is open; with the drawer shut, a focus on the
    // stack counts as the grid. In the story area coverage takes the grid's place.
    const Case cases[] = {
        {"grid, drawer shut", F::grid, false, false, Acts::rejectsResult},
        {"grid while the drawer is open", F::grid, true, false, Acts::rejectsResult},
        {"stack while the drawer is shut", F::stack, false, false, Acts::rejectsResult},
        {"stack in the open drawer", F::stack, true, false, Acts::removesSelect},
        {"story, grid", F::grid, true, true, Acts::deletesCoverage},
        {"story, stack while the drawer is shut", F::stack, false, true, Acts::deletesCoverage},
    };
    for (const Case& c : cases) {
        KeepScene window;
        MainViewController& main = window.main;
        // Gathers the moments that coverage asks to remove, so such a delete is counted here.
        std::vector<Moment> removed;
        if (c.story) {
            probe(main).story().setMode(true);
            window.settleDrawer();
            // The story area loads its own coverage first. A sheet set before that has finished
            // could be replaced by the loaded one.
            ASSERT_TRUE(processEventsUntil([&] { return !testing::probe(main).coverageFlow()->coverageLoading; }));
            window.settleDrawer();
            CoverageView& coverage = *testing::probe(main).coverageFlow()->coverage;
            coverage.setSheet(testing::sheetOf(window.project.raw, {testing::row("vows", "Vows", {4})}));
            const auto vows = std::ranges::find_if(coverage.state.rows, [](const CoverageRows::Row& row) {
                return CoverageRows::identity(row) == "vows";
            });
            // Checked before the row number is taken from the iterator, since end() would give an
            // index past the last row.
            ASSERT_NE(vows, coverage.state.rows.end());
            coverage.table->selectionModel()->setCurrentIndex(
                coverage.model->index(int(vows - coverage.state.rows.begin())), QItemSelectionModel::ClearAndSelect);
            coverage.actions.onRemoveMoment = [&](const Moment& moment) { removed.push_back(moment); };
        }
        probe(main).drawerPane().setExpanded(c.drawerOpen);
        main.setFocus(c.focus);
        // A select is chosen in every case, and so is a grid result. Only the focus, the drawer
        // and the story area are left to decide what goes.
        testing::probe(main).drawer()->select(0);
        // Taken before the delete, which may move the grid's choice to another result.
        const ShotID chosen = window.grid.selectedResult()->shot.id;
        QAction item;
        ASSERT_TRUE(main.validate("delete", item)) << c.what;
        main.perform("delete", item);
        window.service.thread.run([] {});
        window.settleDrawer();

        // A reject is looked for among the flow's pending ones, not in the store.
        const bool rejected = window.flow.pendingRejects().contains(chosen);
        EXPECT_EQ(rejected, c.acts == Acts::rejectsResult) << c.what;
        // The scene's stack holds one select, so removing it leaves the stack empty. The three
        // checks together also show that the other two kinds of delete did not happen.
        EXPECT_EQ(window.rangesOf(window.stack.id).empty(), c.acts == Acts::removesSelect) << c.what;
        EXPECT_EQ(removed.size(), c.acts == Acts::deletesCoverage ? 1U : 0U) << c.what;
    }
}

TEST(KeepFlow, DeletingTheCurrentStackSaysSoAndLeavesTheOthers) {
    KeepScene window;
    // makeStack makes the new stack current, so this is the one that deleteStack acts on.
    const Stack interviews = window.makeStack("Interviews");
    QAction item;
    ASSERT_TRUE(window.main.validate("deleteStack", item));
    window.main.perform("deleteStack", item);
    ASSERT_TRUE(processEventsUntil([&] { return window.status() == "Deleted Interviews"; }))
        << window.status().toStdString();
    const std::vector<Stack> left =
        window.service.thread.run([&] { return stacks(*window.service.store, window.project); });
    // The drawer's own first stack, "Stack 1", and "Selects" stay.
    EXPECT_EQ(left.size(), 2U);
    EXPECT_TRUE(std::ranges::none_of(left, [](const Stack& stack) { return stack.name == "Interviews"; }));
    // Another stack must have become current, so that the drawer is not left without one.
    ASSERT_TRUE(testing::probe(window.main).drawer()->state.currentStack());
    EXPECT_NE(testing::probe(window.main).drawer()->state.currentStack()->id, interviews.id);
}

TEST(KeepFlow, LeavingTheFilledWindowClearsOnlyItsRestoreHint) {
    struct Case {
        QString status;
        QString after;
    };
    // The first text is the restore hint and is cleared; the second is some other message and must
    // survive the restore.
    const Case cases[] = {{"press ` to restore", ""}, {"kept 2 · press on", "kept 2 · press on"}};
    for (const Case& c : cases) {
        KeepScene window;
        // Set by hand, so only the leaving of the filled window is under test.
        probe(window.main).maximize().panel = MainViewController::Panel::viewer;
        window.main.showStatus(c.status);
        probe(window.main).maximize().restore();
        EXPECT_FALSE(probe(window.main).maximize().panel);
        EXPECT_EQ(window.status(), c.after) << c.status.toStdString();
    }
}

TEST(KeepFlow, TheSourceShotOfASelectShowsWithItsRangeFromTheGridOrOnItsOwn) {
    struct Case {
        bool inResults;
        const char* status;
    };
    const Case cases[] = {{true, "source shot"}, {false, "source shot (not in current results)"}};
    for (const Case& c : cases) {
        KeepScene window;
        // One hit of the second clip. When the select is to lie outside the results, another shot
        // of that clip is taken; with eight shots there, the search for one cannot come up empty.
        const ShotResult second = window.grid.results()[1];
        // A shot of the second clip the search did not answer with.
        const ShotID shot =
            c.inResults ? second.shot.id
                        : *std::ranges::find_if(window.clips[1], [&](ShotID id) { return id != second.shot.id; });
        // Stored after the scene's own select, so it stands second in the stack and is index 1 in
        // the drawer below.
        window.service.thread.run([&] {
            insertRange(*window.service.store, window.stack.id, shot, {1.5, 2.5}, std::nullopt, std::nullopt,
                        std::nullopt);
        });
        testing::probe(window.main).drawer()->reload();
        window.settleDrawer();
        probe(window.main).drawerPane().toggle();
        testing::probe(window.main).drawer()->select(1);
        testing::probe(window.main).drawer()->goToSourceShot();

        ViewerController& viewer = *testing::probe(window.main).viewer();
        ASSERT_TRUE(viewer.state.current());
        EXPECT_EQ(viewer.state.current()->shot.id, shot);
        // The range of the select comes back as the viewer's marks.
        EXPECT_EQ(viewer.state.inPoint(), 1.5);
        EXPECT_EQ(viewer.state.outPoint(), 2.5);
        EXPECT_EQ(window.status(), c.status);
        EXPECT_EQ(probe(window.main).state().focus, MainViewController::Focus::grid);
        // A source shot found among the results is chosen in the grid, here index 1. One that is
        // not leaves the choice where it was, at 0.
        EXPECT_EQ(window.grid.selectedIndex(), c.inResults ? std::optional<int>(1) : std::optional<int>(0));
    }
}

TEST(KeepFlow, TheStackKeysWorkWithoutTheMenuBar) {
    KeepScene window;
    DrawerController& drawer = *testing::probe(window.main).drawer();
    // The drawer's own first stack and "Selects".
    ASSERT_EQ(drawer.state.stacks().size(), 2U);
    ASSERT_FALSE(drawer.state.isExpanded());
    const auto current = [&] { return drawer.state.currentStack() ? drawer.state.currentStack()->id : StackID{}; };

    // stack.pick opens a shut drawer first, then goes to the stack.
    for (const int number : {1, 2}) {
        // Trying 1 and then 2 forces at least one real change of stack, whichever was current at
        // first. The drawer is shut and the grid focused again each time, so each key has to do
        // the whole job.
        SCOPED_TRACE(number);
        probe(window.main).drawerPane().setExpanded(false);
        window.main.setFocus(MainViewController::Focus::grid);
        window.press(Qt::Key(Qt::Key_0 + number), Qt::ControlModifier);
        EXPECT_TRUE(drawer.state.isExpanded());
        EXPECT_EQ(probe(window.main).state().focus, MainViewController::Focus::stack);
        ASSERT_TRUE(processEventsUntil([&] { return current() == drawer.state.stacks()[std::size_t(number - 1)].id; }));
    }

    // stack.export: the export's save panel, for the current stack.
    testing::PanelAnswers panels;
    // panels is made before the key press, so it is there to note the save panel when the export
    // asks for one.
    window.press(Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(panels.asked.size(), 1U);

    // stack.new: a stack named by its number, being renamed.
    probe(window.main).drawerPane().setExpanded(false);
    window.press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(drawer.state.isExpanded());
    // The new stack is stored and the drawer reloaded before renaming starts, so the checks below
    // can read the drawer at once.
    ASSERT_TRUE(processEventsUntil([&] { return drawer.state.renaming().has_value(); }));
    ASSERT_EQ(drawer.state.stacks().size(), 3U);
    // Two stacks were there before, so the new one is number 3.
    EXPECT_EQ(drawer.state.currentStack()->name, "Stack 3");
    EXPECT_EQ(*drawer.state.renaming(), current());
}

} // namespace
} // namespace tarnix
