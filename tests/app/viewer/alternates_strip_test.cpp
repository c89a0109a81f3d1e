/*
 * Checks the strip of alternates at two levels: alone, for its captions, picks and drags, and
 * inside a viewer, where the studio's answer fills it. In the viewer the state holds the list and
 * the current index, and the strip's cells mirror them; stepping changes the index and the shot
 * shown but keeps the list. The viewer's lookups run through the studio thread, so a test flushes
 * before it reads what they brought.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "app/kit/status_line.h"
#include "app/viewer/alternates_strip.h"
#include "core/search/ranking_options.h"
#include "core/selects/alternates.h"
#include "viewer_fixture.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;
using testing::ViewerBench;

// Builds an alternate whose shot lasts one second from the given start. Without a recording time
// the clip's date is left untouched, which the captions treat as undated.
Alternate alternate(Alternate::Kind kind, std::int64_t shot, double start, std::optional<double> recorded,
                    std::optional<std::string> label = std::nullopt, std::optional<std::string> model = std::nullopt) {
    Alternate made;
    made.kind = kind;
    made.shot.id = ShotID{shot};
    made.shot.range = {start, start + 1};
    made.range = made.shot.range;
    if (recorded) made.clip.recordedAt = Date{*recorded};
    made.clip.cameraLabel = std::move(label);
    made.clip.cameraModel = std::move(model);
    return made;
}

TEST(AlternatesStrip, CaptionsNumberTakesByRecordingAndNameTheCamera) {
    using Kind = Alternate::Kind;
    // Takes are numbered by recording time and not by place in the list: 300, 100 and 200 become
    // takes 3, 1 and 2. An angle is named by its camera's label, then by its model, and by the
    // word "Angle" when it has neither.
    const std::vector<Alternate> list{
        alternate(Kind::take, 1, 0, 300), // X, recorded last
        alternate(Kind::take, 2, 0, 100), // Y, first
        alternate(Kind::take, 3, 0, 200), // Z
        alternate(Kind::angle, 4, 0, 100, std::nullopt, std::string("FX6")),
        alternate(Kind::angle, 5, 0, 100, std::string("B cam"), std::string("FX6")),
        alternate(Kind::angle, 6, 0, 100),
        alternate(Kind::line, 7, 0, 100),
    };
    const char* captions[] = {"Take 3", "Take 1", "Take 2", "FX6", "B cam", "Angle", "Same line"};
    for (std::size_t index = 0; index < list.size(); ++index)
        EXPECT_EQ(AlternatesStrip::caption(list[index], list), captions[index]) << index;

    // Undated counts as earliest; the same date goes by the shot's start.
    const std::vector<Alternate> takes{alternate(Kind::take, 1, 5, 100), alternate(Kind::take, 2, 2, 100),
                                       alternate(Kind::take, 3, 9, std::nullopt)};
    // The undated shot comes first, as take 1. The other two share the date 100, so the one
    // starting at 2 is take 2 and the one starting at 5 is take 3.
    EXPECT_EQ(AlternatesStrip::caption(takes[0], takes), "Take 3");
    EXPECT_EQ(AlternatesStrip::caption(takes[1], takes), "Take 2");
    EXPECT_EQ(AlternatesStrip::caption(takes[2], takes), "Take 1");
    // Shot 9 is not in the list. Sorted in by its date it would follow the undated take and be
    // number 2, so the 1 is what a take outside the list gets.
    EXPECT_EQ(AlternatesStrip::caption(alternate(Kind::take, 9, 0, 1), takes), "Take 1");
}

TEST(AlternatesStrip, APressPicksAtOnceAndOnlyMoreThanFourPixelsDrag) {
    QWidget window;
    AlternatesStrip strip(&window);
    std::vector<Alternate> list{alternate(Alternate::Kind::take, 1, 0, 1), alternate(Alternate::Kind::take, 2, 0, 2)};
    list[1].reasons = {"steadier", "in focus"};
    std::vector<int> picks;
    std::vector<int> drags;
    strip.onPick = [&](int index) { picks.push_back(index); };
    // Records the call and gives no item, so no system drag begins, which could hold up the test.
    strip.dragOut = [&](int index) -> std::optional<DragItem> {
        drags.push_back(index);
        return std::nullopt;
    };
    strip.show(list, 1);
    strip.resize(400, 62);
    window.show();
    ASSERT_EQ(strip.cells.size(), 2u);
    EXPECT_TRUE(strip.cells[1]->isCurrent);
    EXPECT_FALSE(strip.cells[0]->isCurrent);
    EXPECT_EQ(strip.reasons->status(), "Take 2 · steadier · in focus");

    AlternateCell& cell = *strip.cells[1];
    const QPoint press(20, 15);
    QTest::mousePress(&cell, Qt::LeftButton, {}, press);
    // The pick has come already, before any release, so the release at the end of a drag is not
    // needed for it.
    EXPECT_EQ(picks, (std::vector<int>{1}));
    const auto moveTo = [&](QPoint to) {
        // No button caused this event, but the left one is held during it; without the held button
        // it would be a mere hover.
        QMouseEvent move(QEvent::MouseMove, to, cell.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&cell, &move);
    };
    moveTo(press + QPoint(3, 0));
    EXPECT_TRUE(drags.empty());
    // The distance counts from the press, 5 px, and not from the previous move, which is only 2 px
    // away.
    moveTo(press + QPoint(5, 0));
    EXPECT_EQ(drags, (std::vector<int>{1}));
    QTest::mouseRelease(&cell, Qt::LeftButton, {}, press + QPoint(5, 0));
    EXPECT_FALSE(cell.pressed);

    strip.markCurrent(0, list);
    EXPECT_TRUE(strip.cells[0]->isCurrent);
    // The first alternate has no reasons, so its caption stands alone without a separator.
    EXPECT_EQ(strip.reasons->status(), "Take 1");
    // An index beyond the two cells is accepted and leaves the line empty, so no earlier caption
    // stays behind.
    strip.markCurrent(5, list);
    EXPECT_TRUE(strip.reasons->status().isEmpty());
}

// The viewer over the luma clip with its three shots as alternates, the
// middle one current.
struct AlternatesBench : ViewerBench {
    // The reasons carry the index, so a test can tell from the viewer's explanation which
    // alternate it took.
    std::vector<Alternate> three() const {
        std::vector<Alternate> list;
        for (std::size_t index = 0; index < shots.size(); ++index) {
            Alternate made;
            made.kind = Alternate::Kind::take;
            made.shot = shots[index];
            made.clip = clip;
            made.range = shots[index].range;
            made.reasons = {"take " + std::to_string(index)};
            made.isCurrent = index == 1;
            list.push_back(made);
        }
        return list;
    }
};

TEST(ViewerAlternates, TheStudiosTakesFillTheStripAndOneAlternateHidesIt) {
    AlternatesBench bench;
    ViewerController& viewer = *bench.viewer;
    const auto other = bench.addLongClip();
    // Both clips are marked as indexed on the studio thread, where the store is used, before the
    // viewer asks for alternates.
    bench.service.thread.run([&] {
        for (const ClipID clip : {bench.clip.id, other.clip.id})
            setIndexState(*bench.service.store, clip, IndexState::indexed, std::nullopt);
    });
    // The luma clip's three shots look alike: takes of one another.
    viewer.showResult(bench.result(1, 1.5));
    ASSERT_TRUE(bench.flush(viewer));
    ASSERT_EQ(viewer.state.alternates().size(), 3u);
    EXPECT_TRUE(viewer.views.alternatesStrip->isVisible());
    EXPECT_EQ(viewer.views.alternatesStrip->height(), 62);
    EXPECT_EQ(viewer.state.alternates()[static_cast<std::size_t>(viewer.state.alternateIndex())].shot.id,
              bench.shots[1].id);
    EXPECT_TRUE(
        viewer.views.alternatesStrip->cells[static_cast<std::size_t>(viewer.state.alternateIndex())]->isCurrent);

    // The long clip's shot is like no other: its only alternate is itself.
    std::size_t found = 0;
    // Asks the studio directly first, so that a change in what counts as alike fails here and not
    // as a puzzling state of the strip. Writing to the local is fine because run() returns only
    // once the work is done.
    bench.service.thread.run([&] {
        found =
            alternates(*bench.service.studio, other.shots[0].id, std::nullopt, {}, RankingOptions::production()).size();
    });
    ASSERT_EQ(found, 1u);
    viewer.showResult(ShotResult(other.shots[0], other.clip, 1, 2.0, std::nullopt, {}, {}, false, {}));
    ASSERT_TRUE(bench.flush(viewer));
    EXPECT_FALSE(viewer.views.alternatesStrip->isVisible());
    EXPECT_EQ(viewer.views.alternatesStrip->height(), 0);
    // A list holding only the shot itself is kept as no list at all.
    EXPECT_TRUE(viewer.state.alternates().empty());
}

TEST(ViewerAlternates, SteppingWrapsAroundAndKeepsTheSelectToSwapInto) {
    AlternatesBench bench;
    ViewerController& viewer = *bench.viewer;
    // A reference, so it follows the host's count as the steps below raise it.
    const int& focused = bench.host.focused;
    Range range;
    range.id = RangeID{42};
    range.shotID = bench.shots[1].id;
    range.range = {1.2, 2.2};
    viewer.showStackItem(range, bench.clip, bench.shots[1]);
    ASSERT_TRUE(bench.flush(viewer));
    EXPECT_EQ(viewer.state.swapTarget(), RangeID{42});
    // Replaces whatever the studio found with a known list whose current entry is 1, so the steps
    // go 1, 2, 0 and back to 2.
    viewer.alternates.show(bench.three());

    viewer.alternates.cycle(1);
    EXPECT_EQ(viewer.state.alternateIndex(), 2);
    viewer.alternates.cycle(1);
    EXPECT_EQ(viewer.state.alternateIndex(), 0) << "next on the last picks the first";
    ASSERT_TRUE(viewer.state.current());
    EXPECT_EQ(viewer.state.current()->shot.id, bench.shots[0].id);
    EXPECT_EQ(viewer.state.current()->hitRange, bench.shots[0].range);
    EXPECT_EQ(viewer.state.current()->why, (std::vector<std::string>{"take 0"}));
    EXPECT_TRUE(viewer.views.alternatesStrip->cells[0]->isCurrent);
    EXPECT_EQ(viewer.state.alternates().size(), 3u) << "stepping keeps the list";
    viewer.alternates.cycle(-1);
    EXPECT_EQ(viewer.state.alternateIndex(), 2) << "previous on the first picks the last";
    // One focus for each of the three steps, those that wrap included.
    EXPECT_EQ(focused, 3);
    EXPECT_FALSE(viewer.state.shownItem());
    // The viewer no longer shows the stack's item itself, yet still knows which select a swap
    // would change.
    EXPECT_EQ(viewer.state.swapTarget(), RangeID{42});

    // A search result is not a select: nothing to swap into.
    viewer.showResult(bench.result(2, 3.5));
    EXPECT_FALSE(viewer.state.swapTarget());

    viewer.alternates.show({bench.three()[0]});
    viewer.alternates.cycle(1);
    EXPECT_EQ(viewer.state.alternateIndex(), 0);
    // The list held shot 0 while shot 2 was on screen, so a step that merely wrapped to index 0
    // would have changed the shot.
    EXPECT_EQ(viewer.state.current()->shot.id, bench.shots[2].id) << "one alternate: nothing to step to";
}

} // namespace
} // namespace tarnix
