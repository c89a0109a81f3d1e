#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <chrono>
#include <string>

#include "panel_in_editor.h"
#include "support/loopback_service.h"

namespace tarnix {
namespace {

using testing::PanelInEditor;
using testing::processUntil;

TEST(InsertFromThePage, PutsTheClipInTheTimelineAndGivesTheClipboardBack) {
    PanelInEditor panel;
    ASSERT_TRUE(panel.ready);
    QGuiApplication::clipboard()->setText("before");
    const MediaTime before = panel.editor.playhead();

    testing::evaluateIn(*panel.page, "document.querySelectorAll('.result .actions button')[1].click()");
    EXPECT_TRUE(processUntil([&] { return panel.status() == "Inserted into the timeline."; })) << panel.status();
    // The checks after this index the first clip, so an empty list has to end the test here.
    ASSERT_EQ(panel.editor.clips().size(), 1U);
    EXPECT_EQ(panel.editor.clips()[0].name, "Harbour.mov");
    EXPECT_FALSE(panel.editor.clips()[0].connected);
    EXPECT_EQ(panel.editor.pressed(), (std::vector<std::string>{"Ctrl+2", "Ctrl+V"}));
    EXPECT_EQ(panel.editor.playhead().seconds().value() - before.seconds().value(), 2.0);
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    // Comparing the formats, not just the text, shows that no data put there for the paste is left
    // beside the restored text.
    EXPECT_EQ(clipboard->formats(), QStringList{"text/plain"});
    EXPECT_EQ(clipboard->text(), "before");

    // Connect, with the page's other button.
    testing::evaluateIn(*panel.page, "document.querySelectorAll('.result .actions button')[2].click()");
    EXPECT_TRUE(processUntil([&] { return panel.status() == "Connected to the timeline."; })) << panel.status();
    // Clips add up over the test, so the connected one is the second.
    ASSERT_EQ(panel.editor.clips().size(), 2U);
    EXPECT_TRUE(panel.editor.clips()[1].connected);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

// Presses the mouse on the page at the point, waits until the page has
// armed a drag (its document request reaches Tarnix), and drags to the
// target, where the mouse is released.
class DragOutOfThePanel : public ::testing::Test {
protected:
    void press(QPoint at) { QTest::mousePress(panel.surface(), Qt::LeftButton, {}, at); }
    void release(QPoint at) { QTest::mouseRelease(panel.surface(), Qt::LeftButton, {}, at); }
    // Counts over the list of requests the fake Tarnix has kept, so it also tells of one made
    // earlier in the test.
    std::size_t exports() {
        std::size_t count = 0;
        for (const auto& request : panel.tarnix.requests())
            if (request.head.starts_with("POST /call/export_ranges")) ++count;
        return count;
    }
    // Starts a drag from the point (if one is armed) and drops it on the
    // target's centre.
    void dragTo(QPoint from, QWidget* target) {
        // Scheduled before the move because a running drag has its own event loop and can hold up
        // mouseMove until the drop; a release written after the move would come too late. The
        // target is the timer's context, so nothing fires once it is destroyed.
        QTimer::singleShot(300, target, [target] {
            QTest::mouseMove(target, target->rect().center());
            QTest::qWait(100);
            QTest::mouseMove(target, target->rect().center() + QPoint(4, 4));
            QTest::qWait(100);
            QTest::mouseRelease(target, Qt::LeftButton, {}, target->rect().center() + QPoint(4, 4));
        });
        // 12 pixels each way is past Qt's default drag distance of 10.
        QTest::mouseMove(panel.surface(), from + QPoint(12, 12));
        // With no drag started the timer's steps still have to run out: 300 + 100 + 100 = 500 ms,
        // inside these 800.
        QTest::qWait(800);
    }

    PanelInEditor panel;
};

TEST_F(DragOutOfThePanel, DropsTheDocumentOnTheEditor) {
    ASSERT_TRUE(panel.ready);
    const QPoint shot = panel.centreOf(".result img");
    press(shot);
    // A move made before the request would find no drag armed.
    ASSERT_TRUE(processUntil([&] { return exports() == 1; }));
    dragTo(shot, panel.editor.timelineView());
    EXPECT_TRUE(processUntil([&] { return panel.drags() == R"({"how":"dropped","why":null})"; })) << panel.drags();
    ASSERT_EQ(panel.editor.dropped().size(), 1U);
    EXPECT_EQ(panel.editor.dropped()[0], panel.tarnix.document);
    ASSERT_EQ(panel.editor.clips().size(), 1U);
    EXPECT_EQ(panel.editor.clips()[0].name, "Harbour.mov");
}

TEST_F(DragOutOfThePanel, IsCancelledWhenDroppedOnThePanel) {
    ASSERT_TRUE(panel.ready);
    const QPoint shot = panel.centreOf(".result img");
    press(shot);
    ASSERT_TRUE(processUntil([&] { return exports() == 1; }));
    // The panel itself is the target, so the mouse is let go over the widget the drag came from.
    dragTo(shot, panel.surface());
    EXPECT_TRUE(processUntil([&] { return panel.drags() == R"({"how":"cancelled","why":null})"; })) << panel.drags();
    EXPECT_TRUE(panel.editor.dropped().empty());
}

TEST_F(DragOutOfThePanel, StartsNoDragOnceAReleaseHasDroppedTheArmedOne) {
    ASSERT_TRUE(panel.ready);
    const QPoint heading = panel.centreOf("#sequence");
    press(heading);
    // The page arms while the button is down; the release drops it.
    testing::evaluateIn(*panel.page, "armDrag(state.results[0])");
    ASSERT_TRUE(processUntil([&] { return exports() == 1; }));
    release(heading);
    press(heading);
    dragTo(heading, panel.editor.timelineView());
    // dragTo lets go over the timeline, so the page's own widget still needs a release for its
    // second press.
    release(heading);
    // Gives a drag that had started after all the time to report its end, so that the empty list
    // below means something.
    QTest::qWait(500);
    EXPECT_EQ(panel.drags(), "");
    EXPECT_TRUE(panel.editor.dropped().empty());
}

TEST_F(DragOutOfThePanel, TellsThePageWhenTarnixDoesNotAnswer) {
    ASSERT_TRUE(panel.ready);
    testing::LoopbackService silent;
    silent.answerNothing();
    const QPoint heading = panel.centreOf("#sequence");
    press(heading);
    // The message goes straight to the panel with the silent service's address, past the page's
    // own arming code.
    testing::evaluateIn(*panel.page,
                        QString::fromStdString("post('drag', {url: '" + silent.url() +
                                               "/call/export_ranges', token: 'x', body: '{}', name: 'Harbour.mov'})"));
    ASSERT_TRUE(processUntil([&] { return !silent.requests().empty(); }));
    // Timed from after the request's arrival, so the 7 seconds below are a lower bound on the
    // panel's wait for an answer.
    const auto started = std::chrono::steady_clock::now();
    dragTo(heading, panel.editor.timelineView());
    EXPECT_TRUE(processUntil([&] {
        // Searched for rather than compared whole, so other entries may stand beside it in the
        // list.
        return panel.drags().find(R"({"how":"failed","why":"Tarnix did not answer in time."})") != std::string::npos;
    })) << panel.drags();
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(7));
    EXPECT_EQ(panel.status(), "Tarnix did not answer in time.");
    EXPECT_TRUE(panel.editor.dropped().empty());
}

} // namespace
} // namespace tarnix
