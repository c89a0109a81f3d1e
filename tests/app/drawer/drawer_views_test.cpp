/*
 * Drives the drawer's widgets without a visible window where it can, and checks what they draw,
 * which callbacks they run and what they tell assistive technology. paint() renders a widget into
 * an image, and sameColour() compares single pixels of it. Tests write the views' public fields
 * directly; after replacing the lanes of a stack view they call lanesChanged(), which Blocks does
 * for the lanes it is given. Callbacks run inside the simulated event, so counts are checked
 * straight after a click, while the timed flash has to wait in the event loop.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <cstdlib>

#include "app/drawer/coverage_entry.h"
#include "app/drawer/selects_filmstrip.h"
#include "app/drawer/stack_blocks_view.h"
#include "app/drawer/stack_progress_view.h"
#include "app/studio_on_thread.h"

namespace tarnix {
namespace {

using Position = StackBlocksView::Position;

// Leaving out DrawWindowBackground keeps spots the widget does not paint transparent, so a test
// can tell them by an alpha of 0. Rendering runs the paint code on the spot, so fields written
// just before show up without an update(). The widget needs a size first, as the image takes it
// over.
QImage paint(QWidget& view) {
    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    view.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// Colours as an 8-bit picture holds them.
::testing::AssertionResult sameColour(const QColor& drawn, const QColor& wanted) {
    // Two steps of slack per channel take up the rounding to 8 bits: 100 against 102 passes, 100
    // against 103 does not. Alpha is not compared, so an undrawn pixel counts as black.
    const auto off = [](int a, int b) { return std::abs(a - b) > 2; };
    if (off(drawn.red(), wanted.red()) || off(drawn.green(), wanted.green()) || off(drawn.blue(), wanted.blue()))
        return ::testing::AssertionFailure() << drawn.name().toStdString() << " is not " << wanted.name().toStdString();
    return ::testing::AssertionSuccess();
}

// The 400 pixels stand for the longer of total and target, so a time lands at time / longer * 400.
TEST(StackProgressView, FillsLengthProgressAndTheTickOverTheTarget) {
    StackProgressView bar;
    bar.resize(400, 20);
    const auto at = [&](double x) { return paint(bar).pixelColor(int(x), 10); };
    // Nothing but the track without running time.
    bar.target = 120;
    EXPECT_TRUE(sameColour(at(200), StackProgressView::trackColour()));

    // 60 of 120 fills half the bar, up to x = 200: 100 lies in the fill and 300 still on the
    // track.
    bar.total = 60;
    EXPECT_FALSE(sameColour(at(100), StackProgressView::trackColour()));
    EXPECT_TRUE(sameColour(at(300), StackProgressView::trackColour()));

    // Now the running time is the longer one and spans the bar, which puts the tick at 90 / 120 *
    // 400 = 300. The elapsed 500 is past the end and is cut to the full length, so 390 shows
    // progress, while at 300 the tick lies on top of it.
    bar.total = 120;
    bar.target = 90;
    bar.elapsed = 500;
    EXPECT_TRUE(sameColour(at(300), StackProgressView::tickColour()));
    EXPECT_TRUE(sameColour(at(390), StackProgressView::progressColour()));
}

TEST(StackProgressView, ClicksAndDragsSeekToAClampedFraction) {
    StackProgressView bar;
    bar.resize(400, 20);
    std::vector<double> seeks;
    bar.onSeek = [&](double fraction) { seeks.push_back(fraction); };
    bar.total = 60;
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(100, 10));
    // The fraction is of the running time, not of the bar's width. With this target 60 covers only
    // 200 pixels, so x = 300 would be 1.5 and is clamped to 1.
    bar.target = 120;
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(300, 10));
    bar.target.reset();
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(10, 10));
    // A move event has no button of its own; the held left button in the second place is what
    // makes it a drag. It ends 40 pixels left of the bar and so clamps to 0.
    QMouseEvent beyond(QEvent::MouseMove, QPointF(-40, 10), bar.mapToGlobal(QPointF(-40, 10)), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &beyond);
    // Two clicks, one press and one move make four: a release adds no seek. An assertion, because
    // the lines below index the vector.
    ASSERT_EQ(seeks.size(), 4u);
    EXPECT_DOUBLE_EQ(seeks[0], 0.25);
    EXPECT_DOUBLE_EQ(seeks[1], 1.0);
    EXPECT_DOUBLE_EQ(seeks[3], 0.0);
}

TEST(SelectsFilmstrip, ShowsFramesACountAndOneSentence) {
    SelectsFilmstrip strip;
    strip.show({}, 0);
    EXPECT_TRUE(strip.isHidden());
    EXPECT_EQ(strip.accessibleName(), "No selects");

    // Five frames without a picture still get their cells, and the two that do not fit are added
    // to them in the spoken sentence: 5 + 2 = 7.
    strip.show(std::vector<std::optional<QImage>>(5), 2);
    EXPECT_EQ(strip.cells.size(), 5u);
    EXPECT_EQ(strip.more->text(), "+2");
    EXPECT_FALSE(strip.more->isHidden());
    EXPECT_EQ(strip.accessibleName(), "7 selects. Click to open the stack.");
    // Showing the same number of frames again must reuse the cells, so the pointer to the first
    // one stays the same.
    const FilmFrame* first = strip.cells.front();
    strip.show(std::vector<std::optional<QImage>>(5), 0);
    EXPECT_EQ(strip.cells.front(), first);
    EXPECT_TRUE(strip.more->isHidden());

    int taps = 0;
    strip.onTap = [&] { ++taps; };
    QTest::mouseClick(&strip, Qt::LeftButton);
    // The press that assistive technology sends must reach the same onTap as the mouse, which
    // makes the second tap.
    QAccessible::queryAccessibleInterface(&strip)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    EXPECT_EQ(taps, 2);
}

TEST(SelectsFilmstrip, AFlashStartsAmberAndComesToRest) {
    FilmFrame frame;
    flashBorder(frame);
    EXPECT_EQ(frame.borderColour, QColor::fromRgbF(1.0f, 0.702f, 0.251f));
    EXPECT_EQ(frame.borderWidth, 2);
    QTest::qWait(60);
    // A second flash 60 ms after the first must start at the full width again and still come to
    // rest, with no colour of its own and a width of 1.
    flashBorder(frame);
    EXPECT_EQ(frame.borderWidth, 2);
    EXPECT_TRUE(testing::processEventsUntil([&] { return !frame.borderColour; }));
    EXPECT_EQ(frame.borderWidth, 1);
}

TEST(CoverageEntry, ClickAndPressRunTheTapAndCurrentDrawsTheHighlight) {
    CoverageEntry entry;
    entry.resize(260, 32);
    int taps = 0;
    // Pressed before there is an onTap: this must pass quietly and is not among the two taps
    // counted below.
    QAccessible::queryAccessibleInterface(&entry)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    entry.onTap = [&] { ++taps; };
    // There is no release, so the tap has to run on the press itself.
    QTest::mousePress(&entry, Qt::LeftButton);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(&entry);
    spoken->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(spoken->role(), QAccessible::Button);
    EXPECT_EQ(spoken->text(QAccessible::Name), "Coverage");
    // The middle of the top edge, clear of the text. It stays transparent until the entry is
    // current, which works only because paint() leaves out the background.
    EXPECT_EQ(paint(entry).pixelColor(130, 2).alpha(), 0);
    entry.setCurrent(true);
    EXPECT_GT(paint(entry).pixelColor(130, 2).alpha(), 0);
}

// Holds a view in a known size with its lanes laid out. The frames tested below are worked out
// from that width and height.
struct Blocks {
    StackBlocksView view;
    Blocks(std::vector<StackBlocksView::Lane> lanes, int wide = 600, int high = 180) {
        view.resize(wide, high);
        view.lanes = std::move(lanes);
        view.lanesChanged();
    }
};

StackBlocksView::Lane lane(const QString& name, std::vector<double> durations) {
    StackBlocksView::Lane made;
    made.name = name;
    made.durations = std::move(durations);
    return made;
}

TEST(StackBlocksView, LaysBlocksOutByDurationOrEqually) {
    // A gap of 4 leaves 400 of the 404 pixels, shared 1 to 3: 100 and 300, the second starting at
    // 104. In equal mode both get 200.
    Blocks one({lane("A", {1, 3})}, 404, 100);
    std::vector<QRectF> frames = one.view.blockFrames(0);
    EXPECT_EQ(frames[0], QRectF(0, 0, 100, 100));
    EXPECT_EQ(frames[1], QRectF(104, 0, 300, 100));
    one.view.mode = BlockMode::equal;
    EXPECT_EQ(one.view.blockFrames(0)[1], QRectF(204, 0, 200, 100));

    // Two lanes share 206 - 6 = 200 pixels of height, so the second starts at 106, and blocks
    // begin at 96 instead of 0. Durations that are all zero give equal widths, and a block too
    // short to see is held at 2 pixels.
    Blocks two({lane("A", {0, 0}), lane("B", {100, 0.001})}, 500, 206);
    EXPECT_EQ(two.view.blockFrames(0)[0].left(), 96);
    EXPECT_DOUBLE_EQ(two.view.blockFrames(0)[0].width(), two.view.blockFrames(0)[1].width());
    EXPECT_EQ(two.view.blockFrames(1)[1].width(), 2);
    EXPECT_EQ(two.view.laneFrames()[1], QRectF(0, 106, 500, 100));
    // The gap between lanes lands a drop in the nearer end.
    EXPECT_EQ(two.view.dropLocation({300, 102})->first, 0);
    // The gap runs from 100 to 106 and belongs to no lane, yet a drop at 102 still finds one,
    // being above its middle at 103.
    EXPECT_FALSE(two.view.laneAt(102));
    // Each lane is now 150 high and the gap runs from 150 to 156, so drops on either side of 153
    // go to different lanes.
    two.view.resize(500, 306);
    EXPECT_EQ(two.view.dropLocation({300, 152})->first, 0);
    EXPECT_EQ(two.view.dropLocation({300, 154})->first, 1);
}

TEST(StackBlocksView, PlayheadSitsInsideItsBlockWithoutRepainting) {
    Blocks one({lane("A", {2, 0, 4})}, 412, 100);
    // The first drawing has to be over before drawCount is read, or it would be counted against
    // the playhead.
    one.view.show();
    QApplication::processEvents();
    const int drawn = one.view.drawCount;
    // The first block ends at 2 and the second lasts no time, so 3 is one second into the third
    // block's four: a quarter of its width. The layer starts one pixel left of that point.
    one.view.setPlayhead(3);
    const std::vector<QRectF> frames = one.view.blockFrames(0);
    EXPECT_NEAR(one.view.playheadLayer->geometry().left(), frames[2].left() + 0.25 * frames[2].width() - 1, 1);
    // Past the end of the lane the playhead stays at the last block's right edge.
    one.view.setPlayhead(60);
    EXPECT_NEAR(one.view.playheadLayer->geometry().left(), frames[2].right() - 1, 1);
    QApplication::processEvents();
    EXPECT_EQ(one.view.drawCount, drawn);
    one.view.setPlayhead(std::nullopt);
    EXPECT_TRUE(one.view.playheadLayer->isHidden());
}

TEST(StackBlocksView, DraggingABlockAlongItsLaneAimsAtTheNextSlot) {
    Blocks one({lane("A", {1, 1, 1, 1})}, 412, 100);
    std::vector<std::pair<Position, Qt::KeyboardModifiers>> selects;
    // The hook writes the selection back into the view, as the view's owner would, before the drag
    // goes on.
    one.view.hooks.onSelect = [&](Position at, StackBlocksView::SelectMode) {
        one.view.selected = {at};
        selects.push_back({at, {}});
    };
    std::optional<std::tuple<Position, Position, int>> moved;
    one.view.hooks.onMove = [&](Position from, Position to, int slot) { moved = {from, to, slot}; };
    const std::vector<QRectF> frames = one.view.blockFrames(0);
    QTest::mousePress(&one.view, Qt::LeftButton, {}, frames[1].center().toPoint());
    // Blocks are 100 wide with gaps of 4, so this is x = 288, past the middle of the third block
    // at 258. The drop falls into the gap behind it, slot 3.
    const QPointF over = frames[2].center() + QPointF(30, 0);
    QMouseEvent move(QEvent::MouseMove, over, one.view.mapToGlobal(over), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&one.view, &move);
    EXPECT_EQ(one.view.dropSlot, 3);
    // Slots count the dragged block where it stood, targets do not: taking block 1 out moves slot
    // 3 down to index 2.
    EXPECT_EQ(one.view.dropTarget, (Position{0, 2}));
    QTest::mouseRelease(&one.view, Qt::LeftButton, {}, over.toPoint());
    ASSERT_TRUE(moved);
    EXPECT_EQ(std::get<1>(*moved), (Position{0, 2}));
    EXPECT_EQ(std::get<2>(*moved), 3);

    // Back where it was: no move.
    moved.reset();
    QTest::mousePress(&one.view, Qt::LeftButton, {}, frames[1].center().toPoint());
    // Still over the block's own place, so dropping it there would change nothing and onMove must
    // stay silent.
    QMouseEvent home(QEvent::MouseMove, frames[1].center() + QPointF(6, 0),
                     one.view.mapToGlobal(frames[1].center() + QPointF(6, 0)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&one.view, &home);
    QTest::mouseRelease(&one.view, Qt::LeftButton, {}, frames[1].center().toPoint());
    EXPECT_FALSE(moved);
}

// Blocks keep what they drew for the next draw: after every change a view
// must draw as one that shows that state for the first time.
TEST(StackBlocksView, EachRedrawShowsWhatAFreshViewWould) {
    const auto filled = [](QRgb colour) {
        QImage picture(160, 90, QImage::Format_ARGB32);
        picture.fill(colour);
        return picture;
    };
    const QImage thumbnail = filled(qRgb(90, 90, 90));
    // One setting of the view. Defaults are the plain state, so an entry names just what differs;
    // designated initialisers must keep the order of the fields.
    struct State {
        const char* name = "";
        std::vector<Position> selected = {};
        std::optional<Position> lead = std::nullopt;
        bool keyboard = false;
        std::optional<Position> dragged = std::nullopt;
        QRgb frame = qRgb(200, 40, 40);
        bool madeLast = false;
        QString label = "A001";
        int wide = 600;
    };
    const QRgb blue = qRgb(40, 40, 200);
    // The order matters: the kept view goes through these one after another, so each entry tests
    // the step from the one before. The last goes back to plain, where leftovers of frame, label,
    // mark or width would show.
    const std::vector<State> states = {
        {.name = "plain"},
        {.name = "two selected", .selected = {{0, 0}, {0, 1}}, .lead = Position{0, 1}},
        {.name = "with the keyboard", .selected = {{0, 0}, {0, 1}}, .lead = Position{0, 1}, .keyboard = true},
        {.name = "one dragged", .selected = {{0, 1}}, .lead = Position{0, 1}, .dragged = Position{0, 1}},
        {.name = "new frames", .selected = {{0, 1}}, .lead = Position{0, 1}, .frame = blue},
        {.name = "made by Make Stacks, lead moved", .lead = Position{0, 2}, .frame = blue, .madeLast = true},
        {.name = "another label", .frame = blue, .madeLast = true, .label = "C003"},
        {.name = "narrower", .frame = blue, .madeLast = true, .label = "C003", .wide = 480},
        {.name = "plain again"},
    };
    QImage frame;
    // Writes all that a State holds, also the empty values, so nothing of the state before is left
    // in the view by the test itself. The frame is set before lanesChanged(), since the hook hands
    // out whatever it holds then.
    const auto show = [&](StackBlocksView& view, const State& state) {
        StackBlocksView::Lane shown = lane("A", {2, 1, 3});
        shown.thumbnails = {thumbnail, thumbnail, thumbnail};
        shown.labels = {state.label, "B002", ""};
        shown.tarnixs = {false, false, state.madeLast};
        view.resize(state.wide, 100);
        view.lanes = {shown};
        view.selected = state.selected;
        view.selectedLead = state.lead;
        view.setHasKeyboard(state.keyboard);
        if (state.dragged)
            view.dragging = StackBlocksView::Press{*state.dragged, {}};
        else
            view.dragging.reset();
        frame = filled(state.frame);
        view.lanesChanged();
    };
    StackBlocksView kept;
    kept.hooks.frameAt = [&](int, int, double) -> std::optional<QImage> { return frame; };
    for (const State& state : states) {
        show(kept, state);
        const QImage again = paint(kept);
        StackBlocksView fresh;
        // Both views ask the same hook and so get the same frame; a difference in the pictures can
        // come only from what the kept view remembers.
        fresh.hooks.frameAt = kept.hooks.frameAt;
        show(fresh, state);
        EXPECT_TRUE(again == paint(fresh)) << state.name;
    }

    // Frames that stop coming are counted at every draw, and each tile keeps
    // the picture it last drew.
    const QImage before = paint(kept);
    const int missed = kept.missCount;
    kept.hooks.frameAt = [](int, int, double) -> std::optional<QImage> { return std::nullopt; };
    kept.redraw();
    EXPECT_TRUE(paint(kept) == before);
    kept.redraw();
    paint(kept);
    // Two rounds of redraw and paint with no frame to be had: one miss per tile and round, so
    // three tiles would add six.
    EXPECT_EQ(kept.missCount - missed, 2 * int(kept.lastDrawn.size()));
}

TEST(StackBlocksView, AssistiveTechnologyHearsEveryBlock) {
    StackBlocksView::Lane interview = lane("Interview", {1, 2, 4.3, 1, 1});
    // Shorter than the five durations: blocks past its end have no mark.
    interview.tarnixs = {false, false, true};
    Blocks two({interview, lane("B-roll", {})}, 600, 206);
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&two.view);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), "2 stacks");
    ASSERT_EQ(group->childCount(), 5);
    QAccessibleInterface* third = group->child(2);
    EXPECT_EQ(third->role(), QAccessible::Button);
    EXPECT_EQ(third->text(QAccessible::Name), "select 3, 4.3 seconds, Interview, select 3 of 5, made by Make Stacks");
    EXPECT_EQ(group->indexOfChild(third), 2);
    // Set without lanesChanged(): the state is read from the view when asked, not kept from when
    // the child was made.
    two.view.selected = {{0, 2}};
    EXPECT_TRUE(third->state().selected);
    Blocks alone({lane("Solo", {1})});
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&alone.view)->text(QAccessible::Name), "Stack");
}

} // namespace
} // namespace tarnix
