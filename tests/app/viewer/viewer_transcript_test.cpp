/*
 * Drives a real viewer on a test bench to check the transcript beside the clip: the words it
 * loads, the status it gives when there are none, and the marks and playback that mouse input on
 * words leads to. Speech stages and words are written to the bench's store, the viewer is told to
 * show or reload, and the event loop runs until the result reaches the view. Store changes
 * therefore come before the show or reload that is to pick them up.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTextDocument>

#include "app/kit/status_line.h"
#include "app/viewer/range_bar.h"
#include "app/viewer/transcript_view.h"
#include "store/claims.h"
#include "transcript_words.h"
#include "viewer_fixture.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;
using testing::spoken;
using testing::ViewerBench;

// Runs the event loop until the view holds exactly this many words. If the count already matches,
// it proves nothing about a reload still under way.
bool showsWords(const ViewerController& viewer, std::size_t count) {
    return processEventsUntil([&] { return viewer.views.transcript->words.size() == count; });
}

// The store is written on the service's own thread through its run call. Leaving out the error
// passes an empty one to the store along with the stage.
void setSpeechStage(ViewerBench& bench, IndexState stage, std::optional<std::string> error = std::nullopt) {
    bench.service.thread.run([&] { setAudioState(*bench.service.store, bench.clip.id, stage, error); });
}

TEST(ViewerTranscript, AClipWithoutSpeechSaysSoAndAQueryChangeReloadsTheWords) {
    ViewerBench bench;
    ViewerController& viewer = *bench.viewer;
    setSpeechStage(bench, IndexState::indexed);
    ASSERT_TRUE(bench.show(bench.result(1, 1.5)));
    ASSERT_TRUE(processEventsUntil([&] { return viewer.views.transcript->empty->isVisible(); }));
    EXPECT_EQ(viewer.views.transcript->empty->status(), "No speech in this clip");
    // The clip counts as loaded even though it has no words, so an empty transcript differs from
    // one that was not fetched.
    EXPECT_EQ(viewer.state.loads().transcriptClip, bench.clip.id);

    bench.addTranscript(bench.clip.id, {spoken(1, {{"they", 1.1, 1.3}, {"walked", 1.4, 1.8}, {"home", 1.9, 2.2}})});
    // A reload reads the words anew for the clip shown.
    viewer.reloadTranscript();
    ASSERT_TRUE(showsWords(viewer, 3));
    EXPECT_FALSE(viewer.views.transcript->empty->isVisible());
    const auto underlined = [&](int word) {
        QTextCursor cursor(viewer.views.transcript->text->document());
        // QTextCursor::charFormat describes the character before the cursor, so one past the
        // word's start reads its first letter.
        cursor.setPosition(viewer.views.transcript->words[static_cast<std::size_t>(word)].range.location + 1);
        return cursor.charFormat().fontUnderline();
    };
    EXPECT_FALSE(underlined(1));
    // The query word "walk" is expected to underline "walked", word 1, so the match is not on the
    // whole word.
    viewer.state.setQueryWords({"walk"});
    viewer.reloadTranscript();
    // Three words were there before this reload, so the count alone would pass at once; the
    // underline shows that the new query took effect. The size test comes first to keep the index
    // valid.
    ASSERT_TRUE(processEventsUntil([&] { return viewer.views.transcript->words.size() == 3 && underlined(1); }));
    // The playhead's word became current and its segment bright.
    EXPECT_EQ(viewer.views.transcript->currentIndex, 1);
}

// A clip not yet listened to to the end, or whose listening failed, has no
// silence to tell of.
TEST(ViewerTranscript, ASilentClipIsSaidToHaveNoSpeechOnlyOnceItsSpeechStageEnded) {
    ViewerBench bench;
    ViewerController& viewer = *bench.viewer;
    const QString name = QString::fromStdString(bench.clip.filename);
    struct Case {
        IndexState stage;
        std::optional<std::string> error;
        QString said;
    };
    // A pending stage gives an empty status, though the empty view itself stays visible. For a
    // failure, the text before the colon in the error picks the message: "speech" leads to advice
    // to try again online, "audio" to a file that couldn't be read.
    const Case cases[] = {
        {IndexState::pending, std::nullopt, ""},
        {IndexState::indexing, std::nullopt, "Listening to this clip\u2026"},
        {IndexState::indexed, std::nullopt, "No speech in this clip"},
        {IndexState::failed, "speech: the recogniser could not be reached",
         "The speech in this clip couldn't be heard. " + name +
             " couldn't be transcribed. Try again when this computer is online."},
        {IndexState::failed, "audio: decoding failed",
         "The speech in this clip couldn't be heard. Tarnix couldn't read the audio in " + name + "."},
    };
    ASSERT_TRUE(bench.show(bench.result(1, 1.5)));
    for (const Case& each : cases) {
        setSpeechStage(bench, each.stage, each.error);
        viewer.reloadTranscript();
        // There is no word count to wait for here, so the pending work is flushed before the
        // status is read.
        ASSERT_TRUE(bench.flush(viewer));
        EXPECT_EQ(viewer.views.transcript->empty->status(), each.said) << toText(each.stage);
        EXPECT_TRUE(viewer.views.transcript->empty->isVisible());
    }
    // Words are words whatever the stage says.
    setSpeechStage(bench, IndexState::indexing);
    bench.addTranscript(bench.clip.id, {spoken(1, {{"early", 1.1, 1.3}})});
    viewer.reloadTranscript();
    ASSERT_TRUE(showsWords(viewer, 1));
    EXPECT_FALSE(viewer.views.transcript->empty->isVisible());
}

TEST(ViewerTranscript, DraggedWordsBecomeMarksWithAirSnappedOutToFrames) {
    ViewerBench bench;
    ViewerController& viewer = *bench.viewer;
    // Word indices run on across segments: the second segment's words are 2 and 3, and "part"
    // occurs twice, as 1 and 3.
    bench.addTranscript(bench.clip.id, {spoken(0, {{"first", 0.3, 0.7}, {"part", 0.8, 0.95}}),
                                        spoken(1.2, {{"second", 1.23, 1.7}, {"part", 1.8, 2.31}})});
    ASSERT_TRUE(bench.show(bench.result(1, 1.5)));
    ASSERT_TRUE(showsWords(viewer, 4));
    TranscriptView& transcript = *viewer.views.transcript;
    const auto point = [&](int word) {
        return transcript.text->rangeRect(transcript.words[static_cast<std::size_t>(word)].range).center().toPoint();
    };
    QWidget* surface = transcript.text->viewport();
    QTest::mousePress(surface, Qt::LeftButton, {}, point(2));
    // A move event names no button of its own; the left button goes in as the one held down, which
    // makes this a drag.
    QMouseEvent move(QEvent::MouseMove, point(3), surface->mapToGlobal(point(3)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(surface, &move);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, point(3));
    // 1.23 − 0.1 down to a frame start, 2.31 + 0.15 up to a frame end.
    ASSERT_TRUE(viewer.state.inPoint() && viewer.state.outPoint());
    // With frames of 0.04 s, 1.13 falls in frame 28, which starts at 1.12, and 2.46 is 61.5
    // frames, taken up to 62 or 2.48.
    EXPECT_NEAR(*viewer.state.inPoint(), 1.12, 1e-9);
    EXPECT_NEAR(*viewer.state.outPoint(), 2.48, 1e-9);
    EXPECT_EQ(viewer.views.rangeBar->inPoint, viewer.state.inPoint());
    // The marks come back as the solid kept bar over the words.
    ASSERT_TRUE(transcript.text->kept);
    EXPECT_TRUE(transcript.text->kept->marked);
    EXPECT_EQ(transcript.text->kept->range.location, transcript.words[2].range.location);

    // A click on a word plays from just before it.
    QTest::mouseClick(surface, Qt::LeftButton, {}, point(1));
    // Frame 13 starts at 0.52 s, ahead of word 1 at 0.8 s. The dragged selection of words 2 to 3
    // outlives the click.
    ASSERT_TRUE(bench.settlesOn(13)) << bench.frame();
    EXPECT_EQ(transcript.selection, (TranscriptView::Selection{2, 3}));
    // Marks set another way clear the word selection.
    viewer.showResult(bench.result(2, 3.5));
    EXPECT_FALSE(transcript.selection);
}

TEST(ViewerTranscript, AnAnswerForAClipNoLongerShownIsDropped) {
    ViewerBench bench;
    ViewerController& viewer = *bench.viewer;
    const auto other = bench.addLongClip();
    bench.addTranscript(bench.clip.id, {spoken(0, {{"old", 0.1, 0.4}})});
    bench.addTranscript(other.clip.id, {spoken(0, {{"new", 0.1, 0.4}, {"words", 0.5, 0.9}})});
    viewer.showResult(bench.result(1, 1.5));
    // No events are processed between the two calls here, so the second clip replaces the first
    // before the test lets any answer in. The clips have one and two words, which tells their
    // transcripts apart.
    viewer.showResult(ShotResult(other.shots[0], other.clip, 1, 2.0, std::nullopt, {}, {}, false, {}));
    ASSERT_TRUE(bench.flush(viewer));
    EXPECT_EQ(viewer.views.transcript->words.size(), 2u);
    EXPECT_EQ(viewer.state.loads().transcriptClip, other.clip.id);
    // Showing nothing clears the words and the loaded clip at once, with no event loop run before
    // the checks.
    viewer.showResult(std::nullopt);
    EXPECT_TRUE(viewer.views.transcript->words.empty());
    EXPECT_FALSE(viewer.state.loads().transcriptClip);
}

} // namespace
} // namespace tarnix
