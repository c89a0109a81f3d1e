/*
 * Runs the voice note flow on a bench whose dictation speaks lines given by the test, and checks
 * the overlay, the status line, the stored notes and the number of searches. A note goes through
 * press, listening, spoken words and release, and the tests wait for listening before they speak.
 * Results that arrive later are awaited with processEventsUntil; what must not happen is mostly
 * checked after settle(). The last two tests work on a LevelMeter alone, its numbers and its drawn
 * pixels.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

#include "app/kit/theme.h"

#include "core/stacks/voice_notes.h"
#include "notes_fixture.h"

namespace tarnix {
namespace {

using testing::NotesBench;
using testing::processEventsUntil;

// The voice note key held down (press) and let go (release), as the
// window hands them to the flow.
struct VoiceBench : NotesBench {
    VoiceHUD& hud = *voiceNotes.voiceHUD;

    void press() { voiceNotes.startVoiceNote(); }
    // Answers whether the release ended a note.
    bool release() { return voiceNotes.releaseVoiceKey(); }
    bool listening() {
        return processEventsUntil([&] { return dictation->listening(); });
    }
    // The studio is read on its own thread, with the answer handed back, so that the question
    // doesn't race with work going on there.
    bool studioTakesNote() {
        return service.thread.run([&] { return isTakingVoiceNote(*service.studio); });
    }
};

TEST(VoiceNotes, HoldingTheKeyDictatesANoteOnTheMarkedRange) {
    VoiceBench window;
    ASSERT_TRUE(window.show(window.result(1, 1.2)));
    window.viewer.marks.setMarks(1.4, 2.2, true);
    // Read back from the viewer before the key goes down, so the stored note is compared with the
    // range the viewer itself reported at that time.
    const TimeRange marked = *window.viewer.state.markedRange();
    const int searched = window.searches();

    window.press();
    ASSERT_TRUE(window.hud.isVisible());
    EXPECT_EQ(window.hud.transcript->text(), "Listening…");
    EXPECT_EQ(window.hud.hint->text(), "Hold V, release to save");
    ASSERT_TRUE(window.listening());
    window.dictation->say("the light", false, 1);
    ASSERT_TRUE(processEventsUntil([&] { return window.hud.transcript->text() == "the light"; }));
    window.dictation->say("the light is perfect here", true, 1);
    ASSERT_TRUE(processEventsUntil([&] { return window.hud.transcript->text() == "the light is perfect here"; }));
    // Two reports of level 1 have reached the meter, one with each say: 0 goes to 0.4, then 0.4 +
    // 0.4 × (1 − 0.4) = 0.64.
    EXPECT_NEAR(window.hud.meter->fill(), 0.64, 1e-6);

    EXPECT_TRUE(window.release());
    // This status is the sign that the note is kept: once it shows, the notes are read without any
    // further waiting.
    ASSERT_TRUE(processEventsUntil([&] { return window.status() == "noted: the light is perfect here"; }));
    EXPECT_FALSE(window.dictation->overlapped());
    EXPECT_FALSE(window.dictation->listening());
    const std::vector<Annotation> stored = window.notesOf(window.shots[1].id);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].range, marked);
    EXPECT_EQ(window.hud.transcript->text(), "the light is perfect here");
    EXPECT_TRUE(
        processEventsUntil([&] { return window.noteChips() == QStringList{"0:01  the light is perfect here"}; }));
    // Keeping a note makes the window search once more; the chips, this search and the hiding of
    // the overlay follow in their own time, so each is awaited.
    EXPECT_TRUE(processEventsUntil([&] { return window.searches() == searched + 1; }));
    EXPECT_TRUE(processEventsUntil([&] { return !window.hud.isVisible(); }));
}

// With no marks set the note covers the whole range of the shot, and with a select shown it covers
// the select.
TEST(VoiceNotes, TheTargetIsTheWholeShotOrTheSelectAndTheStatusTheFirstSixty) {
    VoiceBench window;
    ASSERT_TRUE(window.show(window.result(1, 1.2)));
    const std::string sentence = "eighty characters of speech make a note longer than the status line can show here";
    ASSERT_GT(sentence.size(), 60u);
    window.press();
    ASSERT_TRUE(window.listening());
    window.dictation->say(sentence, true);
    window.release();
    ASSERT_TRUE(processEventsUntil([&] { return window.status().startsWith("noted: "); }));
    // The cut counts characters and doesn't look for a word's end: the status stops inside
    // "status", at "longer than the stat", while the sentence runs on to 81 characters.
    EXPECT_EQ(window.status().toStdString(), "noted: " + sentence.substr(0, 60));
    EXPECT_EQ(window.notesOf(window.shots[1].id).at(0).range, window.shots[1].range);

    // A stack item: the select's range.
    const Range select{RangeID{9}, StackID{1}, window.shots[2].id, {3.1, 3.6}, 0, std::nullopt, {}};
    // The select lies on another shot than the one shown so far, so the note must be found under
    // that shot, with the select's 3.1 to 3.6 as its range.
    window.viewer.showStackItem(select, window.clip, window.shots[2]);
    window.press();
    ASSERT_TRUE(window.listening());
    window.dictation->say("select", true);
    window.release();
    ASSERT_TRUE(processEventsUntil([&] { return window.status() == "noted: select"; }));
    EXPECT_EQ(window.notesOf(window.shots[2].id).at(0).range, (TimeRange{3.1, 3.6}));
}

TEST(VoiceNotes, SilenceKeepsNothingAndTheBackKeyDiscards) {
    VoiceBench window;
    ASSERT_TRUE(window.show(window.result(1, 1.2)));
    // A known text in the status line, so that a silent note which cleared or replaced it would be
    // noticed.
    window.host.say("before");
    const int searched = window.searches();

    window.press();
    ASSERT_TRUE(window.listening());
    // Taken before the release, so the time measured includes the wait for "nothing heard". A slow
    // machine only lengthens it, which is why there is a lower bound and no upper one.
    const auto released = std::chrono::steady_clock::now();
    window.release();
    ASSERT_TRUE(processEventsUntil([&] { return window.hud.transcript->text() == "nothing heard"; }));
    EXPECT_TRUE(window.hud.isVisible());
    EXPECT_EQ(window.status(), "before");
    EXPECT_TRUE(processEventsUntil([&] { return !window.hud.isVisible(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - released, std::chrono::milliseconds(1200)) << "shown for 1.2 s";

    window.press();
    ASSERT_TRUE(window.listening());
    // Words are already heard when the note is discarded, so an empty store afterwards can't be
    // put down to silence.
    window.dictation->say("scratch that");
    EXPECT_TRUE(window.voiceNotes.discardVoiceNote());
    EXPECT_EQ(window.status(), "note discarded");
    EXPECT_FALSE(window.hud.isVisible());
    EXPECT_FALSE(window.release()) << "the key-up finds nothing to keep";
    // Lets work still under way finish; checked at once, the absences below could hold merely
    // because nothing had happened yet.
    window.settle();
    EXPECT_FALSE(window.studioTakesNote());
    EXPECT_FALSE(window.dictation->listening());
    EXPECT_TRUE(window.notesOf(window.shots[1].id).empty());
    EXPECT_EQ(window.status(), "note discarded");
    EXPECT_EQ(window.searches(), searched);
}

// The last note's words show for 1.2 s; a note begun meanwhile keeps the
// overlay, which that note's hide leaves alone.
TEST(VoiceNotes, ANoteStartedWhileTheLastOneShowsKeepsTheOverlay) {
    VoiceBench window;
    ASSERT_TRUE(window.show(window.result(1, 1.2)));
    window.press();
    ASSERT_TRUE(window.listening());
    window.dictation->say("first take", true);
    window.release();
    ASSERT_TRUE(processEventsUntil([&] { return window.status() == "noted: first take"; }));
    ASSERT_TRUE(window.hud.isVisible());

    // Pressed while the first note's words are still up. The text is back to "Listening…" as soon
    // as the call returns, without waiting for the dictation to start.
    window.press();
    EXPECT_EQ(window.hud.transcript->text(), "Listening…");
    ASSERT_TRUE(window.listening());
    // Longer than the 1.2 s for which the first note's words show, so a hide still due from that
    // note would have come by now.
    QTest::qWait(1500);
    EXPECT_TRUE(window.hud.isVisible());
    EXPECT_EQ(window.hud.transcript->text(), "Listening…");
    EXPECT_EQ(window.hud.hint->text(), "Hold V, release to save");
    window.dictation->say("second take", true);
    ASSERT_TRUE(processEventsUntil([&] { return window.hud.transcript->text() == "second take"; }));
    window.release();
    ASSERT_TRUE(processEventsUntil([&] { return window.status() == "noted: second take"; }));
    EXPECT_EQ(window.notesOf(window.shots[1].id).size(), 2u);
    EXPECT_FALSE(window.dictation->overlapped());
    EXPECT_TRUE(processEventsUntil([&] { return !window.hud.isVisible(); }));
}

TEST(VoiceNotes, WithoutAShotOrAMicrophoneNothingListens) {
    VoiceBench window;
    // No shot is shown yet. The refusal comes within the call, so status and overlay are checked
    // without waiting.
    window.press();
    EXPECT_EQ(window.status(), "select a shot to annotate it");
    EXPECT_FALSE(window.hud.isVisible());
    EXPECT_FALSE(window.release());
    window.settle();
    EXPECT_FALSE(window.dictation->listening());

    // A dictation that cannot start says why and leaves no note running.
    ASSERT_TRUE(window.show(window.result(1, 1.2)));
    // Set before the key goes down, since it is the start that must fail. Unlike the missing shot,
    // this failure is reported later and has to be awaited.
    window.dictation->refusal = DictationError::Kind::noInputDevice;
    window.press();
    ASSERT_TRUE(processEventsUntil([&] { return window.status() == "No microphone connected."; }));
    EXPECT_FALSE(window.hud.isVisible());
    EXPECT_FALSE(window.voiceNotes.voiceShot);
    window.release();
    window.settle();
    EXPECT_FALSE(window.studioTakesNote());
}

TEST(VoiceNotes, AStudioWithoutDictationSaysSoBeforeAnything) {
    NotesBench window(false);
    ASSERT_TRUE(window.show(window.result(1, 1.2)));
    // Compared with false rather than tested for truth: canDictate is optional, and an answer not
    // yet known would also count as untrue.
    EXPECT_EQ(window.voiceNotes.canDictate, false);
    window.voiceNotes.startVoiceNote();
    EXPECT_EQ(window.status(), "dictation isn't available on this computer");
    EXPECT_FALSE(window.voiceNotes.voiceHUD->isVisible());
}

TEST(LevelMeter, EachReportMovesTheDrawnLevelFortyPerCentOfTheWay) {
    LevelMeter meter;
    struct Case {
        float level;
        double drawn;
    };
    // The cases share one meter, so their order matters: each starts from the level the one before
    // left. After 0.784 a report of 0 gives 0.784 × 0.6 = 0.4704. A report of -1 would then lead
    // to about -0.118, and is held at 0; a level that is not a number also ends at 0.
    const Case cases[] = {{1, 0.4}, {1, 0.64}, {1, 0.784}, {0, 0.4704}, {-1, 0}, {std::nanf(""), 0}};
    for (const Case& c : cases) {
        meter.report(c.level);
        EXPECT_NEAR(meter.fill(), c.drawn, 1e-6) << "after " << c.level;
    }
}

// A silent microphone still shows its meter: a faint white track, rounded at
// its ends, which the level fills from the left in the accent colour.
TEST(LevelMeter, DrawsItsTrackAlsoInSilence) {
    LevelMeter meter;
    const auto drawn = [&] {
        QImage image(meter.size(), QImage::Format_ARGB32);
        // Starting from transparent pixels, and rendering without the window background, the alpha
        // read below is what the meter itself painted.
        image.fill(Qt::transparent);
        meter.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QImage silent = drawn();
    const QColor track = silent.pixelColor(60, 3);
    EXPECT_NEAR(track.alphaF(), 0.12, 0.01);
    EXPECT_EQ(track.rgb() & 0xffffff, 0xffffffu);
    EXPECT_LT(silent.pixelColor(0, 0).alphaF(), 0.06) << "rounded ends";

    meter.report(1);
    const QImage heard = drawn();
    // One report of 1 fills four tenths of the width: pixel 24 lies within the fill, pixel 100
    // beyond it.
    EXPECT_EQ(heard.pixelColor(24, 3).rgb(), Theme::accent().resolve().rgb());
    EXPECT_NEAR(heard.pixelColor(100, 3).alphaF(), 0.12, 0.01) << "the track beyond the level";
}

} // namespace
} // namespace tarnix
