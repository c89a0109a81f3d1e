/*
 * Drives the viewer inside a MainViewController and checks what passes between the two. Actions
 * and key presses move the focus and the marks, clicks in the viewer take the focus from the grid,
 * an unmount notice makes it let go of its source, and index changes reach the transcript pane.
 * The tests first put a clip in the viewer and wait for it, since the later checks read its
 * current state. Changes to the store are made on the studio's thread and seen here by processing
 * events.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <functional>

#include "app/drawer/drawer_controller.h"
#include "app/keys/key_chord.h"
#include "app/kit/status_line.h"
#include "app/main_window/main_view_controller.h"
#include "app/viewer/alternates_strip.h"
#include "app/viewer/range_bar.h"
#include "app/viewer/transcript_view.h"
#include "app/viewer/transcript_words.h"
#include "app/viewer/transport_keys.h"
#include "app/viewer/viewer_controls.h"
#include "app/viewer/viewer_fixture.h"
#include "app/viewer/volume_watch.h"
#include "core/studio/index_invalidation.h"
#include "keep_fixture.h"
#include "store/claims.h"
#include "store/transcripts.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

// The viewer in the main view's slot, reached by the window's keys and by
// the notice of volumes about to be unmounted.
struct MainViewer : testing::LumaStudio {
    // The order of these two matters: main needs the service of the base, which is built first,
    // and viewer refers into main.
    MainViewController main{*service.link};
    ViewerController& viewer = *testing::probe(main).viewer();

    MainViewer() {
        main.resize(1440, 860);
        main.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&main, testing::patienceMs));
        // The keys come from the work area, not from typing a query.
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    }

    // Hands the action to the key handling by name, so the K chord and event are the same whatever
    // the action is.
    bool perform(const std::string& action, bool release = false) {
        const KeyChord chord = *KeyChord::parse("k");
        const QKeyEvent event(release ? QEvent::KeyRelease : QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k");
        return testing::probe(main).keys().performAction(action, chord, event);
    }
};

TEST(ViewerInTheMainView, TransportKeysTakeTheFocusToTheShownResult) {
    MainViewer bench;
    ASSERT_TRUE(bench.viewer.isVisibleTo(&bench.main));
    // The focus starts on the grid, so finding it on the viewer below is the doing of the step
    // action.
    ASSERT_EQ(testing::probe(bench.main).state().focus, MainViewController::Focus::grid);
    ASSERT_TRUE(testing::showAndSettle(bench.viewer, bench.result(1, 1.2)));
    EXPECT_TRUE(bench.perform("transport.stepForward"));
    EXPECT_EQ(testing::probe(bench.main).state().focus, MainViewController::Focus::viewer);
    EXPECT_TRUE(bench.viewer.views.rangeBar->hasKeyboard());
    // The numbers fit 25 frames a second: 1.2 s is frame 30, one step forward is frame 31, and 31
    // / 25 gives the 1.24 s marked below.
    EXPECT_TRUE(testing::settlesOn(bench.viewer, 31));
    EXPECT_TRUE(bench.perform("mark.in"));
    // With no in point set, -1 makes the comparison fail instead of reading an empty optional.
    EXPECT_NEAR(bench.viewer.state.inPoint().value_or(-1), 1.24, 1e-9);

    // Stop is a held key: the press holds it until the release.
    EXPECT_TRUE(bench.perform("transport.stop"));
    EXPECT_TRUE(testing::probe(bench.main).transportKeys()->stopHeld);
    // The release carries the same key that perform() pressed, but goes to releaseHeldKey rather
    // than through an action name.
    EXPECT_TRUE(
        testing::probe(bench.main).keys().releaseHeldKey(QKeyEvent(QEvent::KeyRelease, Qt::Key_K, Qt::NoModifier)));
    EXPECT_FALSE(testing::probe(bench.main).transportKeys()->stopHeld);
}

// The speech stage runs after the clip was shown: the pane says nothing
// while the clip waits to be heard, that it listens while it is heard, and
// its words come with the index change that follows, not with the next
// change of the query.
TEST(ViewerInTheMainView, AClipStillToBeHeardIsNeverSaidToHaveNoSpeech) {
    testing::KeepWindow window;
    window.addClips(1, 3);
    window.open();
    window.show(window.hitsOf(window.clips[0]));
    ViewerController& viewer = *testing::probe(window.main).viewer();
    TranscriptView& transcript = *viewer.views.transcript;
    // Both are needed: the clip's id is read from the current result next, and the pane's text is
    // judged while it shows.
    ASSERT_TRUE(testing::processEventsUntil([&] { return viewer.state.current() && transcript.empty->isVisible(); }));
    const ClipID clip = viewer.state.current()->clip.id;
    // Answers come in the order asked: past this one the clip's read is in.
    bool answered = false;
    window.service.link->call(
        viewer, [](Studio&) {}, [&answered] { answered = true; });
    ASSERT_TRUE(testing::processEventsUntil([&] { return answered; }));
    EXPECT_EQ(transcript.empty->status(), "") << "queued to be heard";

    // Runs one step of the speech stage as a single task on the studio's thread. The words go in
    // before the state changes and the announcement comes last, so whoever reads on hearing it
    // finds both. With no words given the stored transcript is left alone.
    const auto stage = [&](IndexState state, std::vector<TranscriptSegment> words) {
        window.service.thread.run([&] {
            if (!words.empty()) replaceTranscript(*window.service.store, clip, words, {});
            setAudioState(*window.service.store, clip, state, std::nullopt);
            announceIndexChange(*window.service.studio);
        });
    };
    stage(IndexState::indexing, {});
    ASSERT_TRUE(testing::processEventsUntil([&] {
        return transcript.empty->status() == "Listening to this clip\u2026";
    })) << transcript.empty->status().toStdString();
    // One segment of two words, which is the count the wait below looks for.
    stage(IndexState::indexed, {testing::spoken(0.2, {{"waves", 0.3, 0.6}, {"again", 0.7, 1.0}})});
    ASSERT_TRUE(testing::processEventsUntil([&] { return transcript.words.size() == 2; }))
        << transcript.empty->status().toStdString();
    EXPECT_FALSE(transcript.empty->isVisible());
    // Still the same clip, so the words arrived without another result being shown.
    EXPECT_EQ(viewer.state.current()->clip.id, clip);
}

TEST(ViewerInTheMainView, TheNoticeOfAnUnmountReachesTheViewer) {
    MainViewer bench;
    ASSERT_TRUE(testing::showAndSettle(bench.viewer, bench.result(1, 1.2)));
    // No events are processed between this and the checks, so the viewer has to have handled the
    // notice by the time the call returns.
    VolumeWatch::postWillUnmount(bench.card);
    EXPECT_EQ(bench.viewer.state.ejecting(), std::vector<std::filesystem::path>{bench.card});
    EXPECT_FALSE(bench.viewer.state.staged().source) << "the clip's file is let go before the drive goes";
}

TEST(ViewerInTheMainView, WorkInTheViewerGivesItTheKeysAndLetsReturnAddAgain) {
    MainViewer bench;
    ViewerController& viewer = bench.viewer;
    MainViewController& main = bench.main;
    ASSERT_TRUE(testing::showAndSettle(viewer, bench.result(1, 1.2)));
    std::vector<Alternate> takes;
    // One alternate for each shot, all of the same clip, each with its shot's own range.
    for (const Shot& shot : bench.shots) {
        Alternate take;
        take.shot = shot;
        take.clip = bench.clip;
        take.range = shot.range;
        takes.push_back(take);
    }
    viewer.alternates.show(takes);
    QApplication::processEvents();
    // Picking an alternate takes the last cell, which needs at least one to be there.
    ASSERT_FALSE(viewer.views.alternatesStrip->cells.empty());

    struct Case {
        const char* gesture;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"a click on the picture",
         [&] { QTest::mouseClick(viewer.views.clickCatcher, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100)); }},
        {"scrubbing",
         [&] {
             RangeBar& bar = *viewer.views.rangeBar;
             // A twentieth of the way along at mid height; on a bar 800 pixels wide that is x =
             // 40.
             const QPoint at(bar.width() / 20, bar.height() / 2);
             QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, at);
             QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, at);
         }},
        {"picking an alternate",
         [&] {
             // The press picks; the release lets go of the button for the
             // tests after this one.
             QWidget* take = viewer.views.alternatesStrip->cells.back();
             QTest::mousePress(take, Qt::LeftButton, Qt::NoModifier, QPoint(20, 15));
             QTest::mouseRelease(take, Qt::LeftButton, Qt::NoModifier, QPoint(20, 15));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gesture);
        // Both the focus and the flag are put back before each gesture, so a pass cannot be owed
        // to the gesture before it.
        main.setFocus(MainViewController::Focus::grid);
        // As after Return ran a search in the query field.
        testing::probe(main).keys().returnAddsArmed = false;
        c.run();
        EXPECT_EQ(testing::probe(main).state().focus, MainViewController::Focus::viewer);
        EXPECT_TRUE(testing::probe(main).keys().returnAddsArmed);
    }
}

TEST(ViewerInTheMainView, TheSourceShotKeyLeavesTheSelectForItsShotWhereverTheDrawerHasNoSelect) {
    MainViewer bench;
    ViewerController& viewer = bench.viewer;
    MainViewController& main = bench.main;
    // A select on the second shot; its bounds, 1.2 and 2.2, are what the in and out points should
    // read after the key.
    Range select;
    select.id = RangeID{42};
    select.shotID = bench.shots[1].id;
    select.range = {1.2, 2.2};
    struct Case {
        const char* where;
        MainViewController::Focus focus;
        bool drawerOpen;
    };
    const Case cases[] = {
        {"the viewer has the keys", MainViewController::Focus::viewer, false},
        {"the open drawer has the keys but no select", MainViewController::Focus::stack, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        testing::probe(main).drawerPane().setExpanded(c.drawerOpen);
        main.setFocus(c.focus);
        // Shown again in each pass, because the key press below leaves the select.
        viewer.showStackItem(select, bench.clip, bench.shots[1]);
        ASSERT_TRUE(bench.flush(viewer));
        // Without this, the later check that no item is shown could pass with none ever having
        // been there.
        ASSERT_TRUE(viewer.state.shownItem());
        // Clears the line, so the status read after the key belongs to this pass and not to the
        // previous one.
        main.showStatus({});

        // A real key press sent to the main view, so the key's binding is exercised too, unlike in
        // perform().
        QTest::keyClick(&main, Qt::Key_F, Qt::ShiftModifier);
        ASSERT_TRUE(viewer.state.current());
        EXPECT_FALSE(viewer.state.shownItem()) << "the source shot, not the select";
        EXPECT_EQ(viewer.state.current()->shot.id, bench.shots[1].id);
        // Compared exactly, so the select's bounds have to come through unrounded.
        EXPECT_EQ(viewer.state.inPoint(), 1.2);
        EXPECT_EQ(viewer.state.outPoint(), 2.2);
        EXPECT_EQ(testing::probe(main).drawer()->views.trailingLabel->status(), "source shot (not in current results)");
        // The focus ends on the grid from either starting place, the viewer or the drawer.
        EXPECT_EQ(testing::probe(main).state().focus, MainViewController::Focus::grid);
    }
}

} // namespace
} // namespace tarnix
