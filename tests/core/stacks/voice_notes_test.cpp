/*
 * Takes voice notes from start to finish or cancel with a fake dictation that the tests make
 * speak, fail or hang while starting. Words travel from the dictation over the main queue to the
 * studio's voice note state and to the stream that startVoiceNote returns, so a test drains the
 * queue before it reads either. Finishing stores the trimmed text as an annotation, and cancelling
 * drops it. The dictation starts away from the queue, so a note can end before its dictation
 * listens, and several tests pin down what happens then.
 */
#include <gtest/gtest.h>

#include "core/stacks/voice_note_state.h"
#include "core/stacks/voice_notes.h"
#include "store/annotations.h"
#include "store/settings.h"
#include "support/fake_dictation.h"
#include "support/stacks_fixture.h"

namespace tarnix {
namespace {

// The test and the studio share one dictation, which lets a test steer it after the studio has
// been built.
StudioAdapters dictating(const std::shared_ptr<testing::FakeDictation>& dictation) {
    StudioAdapters adapters = testing::plainAdapters();
    adapters.dictation = dictation;
    return adapters;
}

// A base of its own, so that the dictation exists before the studio takes it.
struct Dictating {
    std::shared_ptr<testing::FakeDictation> dictation = std::make_shared<testing::FakeDictation>();
};

// Bases are built from left to right, so Dictating has to stay ahead of StacksStudio; the other
// way round, the constructor would read the pointer before it is set.
struct VoiceNotesTest : ::testing::Test, Dictating, testing::StacksStudio {
    VoiceNotesTest() : StacksStudio(dictating(dictation)) {}
    // A failed test must not leave the studio's close waiting for a start.
    void TearDown() override { dictation->starts.release(); }

    ShotID shot = video[0].id;

    // Ending a note must clear all three: the running note, its text and its last update. Words
    // that could not be stored leave the last two set, which is not idle.
    bool idle() {
        return !isTakingVoiceNote(studio) && studio.voiceNote.voiceText.empty() && !studio.voiceNote.voiceUpdate;
    }

    // Starts a note and waits until its dictation listens.
    std::shared_ptr<VoiceNoteStream> listen() {
        std::shared_ptr<VoiceNoteStream> stream = startVoiceNote(studio, std::nullopt);
        // An EXPECT and not an ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(testing::drainUntil(service.queue, [&] { return dictation->listening(); }));
        return stream;
    }
    // Whether the dictation stops: as its note ends, or right after when the
    // note ended as its start returned.
    bool stopped() {
        return testing::drainUntil(service.queue, [&] { return !dictation->listening(); });
    }
};

TEST_F(VoiceNotesTest, OneNoteAtATime) {
    const std::shared_ptr<VoiceNoteStream> stream = listen();
    try {
        startVoiceNote(studio, std::nullopt);
        ADD_FAILURE() << "a second start";
    } catch (const DictationError& error) {
        EXPECT_EQ(error.kind(), DictationError::Kind::alreadyRunning);
        EXPECT_STREQ(error.what(), "Already listening.");
    }
    // The refused second start must not disturb the first note, which goes on hearing words.
    dictation->say("still here");
    service.queue.drain();
    EXPECT_TRUE(isTakingVoiceNote(studio));
    EXPECT_EQ(studio.voiceNote.voiceText, "still here");
    EXPECT_EQ(stream->next()->text, "still here");
    // A note started without a project asks for no language.
    EXPECT_TRUE(dictation->languages.empty());
}

TEST_F(VoiceNotesTest, FinishingWithNothingSaidKeepsNoNote) {
    listen();
    // Only white space, so the trimmed text is empty: no annotation is written, yet the note still
    // gets its timing row, with zero characters.
    dictation->say(" \n");
    EXPECT_EQ(finishVoiceNote(studio, shot, {0, 1}), std::nullopt);
    EXPECT_EQ(timings("voice_note"), (std::vector<std::optional<std::string>>{"chars=0"}));
    EXPECT_TRUE(timings("add_annotation").empty());
    EXPECT_TRUE(idle());
    EXPECT_TRUE(stopped());

    // Idle: nothing to finish or cancel.
    EXPECT_EQ(finishVoiceNote(studio, shot, {0, 1}), std::nullopt);
    cancelVoiceNote(studio);
    // Still the one row from before, as finishing or cancelling while idle is not timed.
    EXPECT_EQ(timings("voice_note").size(), 1u);
}

TEST_F(VoiceNotesTest, FinishingKeepsTheLastWordsTrimmedAsAnUndoableNote) {
    listen();
    // Each update carries the whole text so far, so the next one replaces this instead of
    // following it.
    dictation->say("ca");
    // The last words may still wait for the main queue when the key is let go.
    dictation->say("  cafe\u0301 \n", true);
    const std::optional<Annotation> note = finishVoiceNote(studio, shot, {1, 3});
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text, "cafe\u0301");
    EXPECT_EQ(note->range, (TimeRange{1, 3}));
    // The e and its combining accent are two code points but one character, so the count is 4 and
    // not 5.
    EXPECT_EQ(timings("voice_note"), (std::vector<std::optional<std::string>>{"chars=4"}));
    EXPECT_EQ(timings("add_annotation").size(), 1u);
    EXPECT_TRUE(idle());

    ASSERT_EQ(studio.undoManager.undoActionName(), "Annotate");
    studio.undoManager.undo();
    EXPECT_EQ(annotation(store, note->id), std::nullopt);
    studio.undoManager.redo();
    // The redo brings the annotation back under the same id.
    EXPECT_EQ(annotation(store, note->id), note);
}

TEST_F(VoiceNotesTest, WordsThatCannotBeStoredStayReadable) {
    listen();
    dictation->say("keep me", true);
    // No shot has this id, so storing throws. The note is over all the same, but its text stays in
    // the state so that the user's words are not lost.
    EXPECT_ANY_THROW(finishVoiceNote(studio, ShotID(999), {0, 1}));
    EXPECT_FALSE(isTakingVoiceNote(studio));
    EXPECT_EQ(studio.voiceNote.voiceText, "keep me");
    ASSERT_TRUE(studio.voiceNote.voiceUpdate);
    EXPECT_EQ(studio.voiceNote.voiceUpdate->text, "keep me");
}

TEST_F(VoiceNotesTest, ASlowReaderSeesTheNewestUpdates) {
    const std::shared_ptr<VoiceNoteStream> stream = listen();
    // The stream keeps the newest eight updates. Of "0" to "9" the first two are dropped, so the
    // first read gives "2" and seven remain, while the studio's own state already shows "9".
    for (int k = 0; k < 10; ++k) dictation->say(std::to_string(k));
    service.queue.drain();
    EXPECT_EQ(stream->next()->text, "2");
    EXPECT_EQ(studio.voiceNote.voiceUpdate->text, "9");
    // next() gives nothing once no update waits, which ends the loop although the note is still
    // running.
    int left = 0;
    while (stream->next()) ++left;
    EXPECT_EQ(left, 7);
}

TEST_F(VoiceNotesTest, ADictationThatFailsEndsTheStreamAndWaitsForCancel) {
    dictation->refusal = DictationError::Kind::noInputDevice;
    // The start returns normally even though the dictation refuses; the failure arrives later,
    // through the stream.
    const std::shared_ptr<VoiceNoteStream> refused = startVoiceNote(studio, std::nullopt);
    EXPECT_TRUE(testing::drainUntil(service.queue, [&] { return refused->ended(); }));
    EXPECT_THROW(std::rethrow_exception(refused->failure()), DictationError);
    // A failed dictation does not end the note by itself. Only the cancel below makes the studio
    // idle and lets another note start.
    EXPECT_TRUE(isTakingVoiceNote(studio));
    cancelVoiceNote(studio);
    EXPECT_TRUE(idle());

    dictation->refusal.reset();
    const std::shared_ptr<VoiceNoteStream> stream = listen();
    int calls = 0;
    stream->onChange = [&](VoiceNoteStream&) { ++calls; };
    dictation->say("half");
    dictation->end(std::make_exception_ptr(DictationError(DictationError::Kind::notPermitted)));
    service.queue.drain();
    EXPECT_TRUE(stream->ended());
    // One call for the words and one for the end.
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(isTakingVoiceNote(studio));
    // Words heard before the failure stay, so they can still be read.
    EXPECT_EQ(studio.voiceNote.voiceText, "half");
}

// The dictation's start loads its model, which takes long.
TEST_F(VoiceNotesTest, TheQueueRunsWhileTheDictationStarts) {
    dictation->starts.hold();
    const std::shared_ptr<VoiceNoteStream> stream = startVoiceNote(studio, std::nullopt);
    // Waits until the start is really under way and held; otherwise the queue could run freely
    // simply because nothing had begun.
    ASSERT_TRUE(dictation->starts.awaitArrivals(1));
    bool ran = false;
    service.queue.post([&] { ran = true; });
    // The start is still held here, so the posted job can run only if the start does not block the
    // queue.
    service.queue.drain();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(isTakingVoiceNote(studio));

    dictation->starts.release();
    ASSERT_TRUE(testing::drainUntil(service.queue, [&] { return dictation->listening(); }));
    dictation->say("heard", true);
    service.queue.drain();
    EXPECT_EQ(stream->next()->text, "heard");
    EXPECT_EQ(finishVoiceNote(studio, shot, {0, 1})->text, "heard");
    EXPECT_TRUE(stopped());
}

// A note finished or cancelled before its dictation listens leaves the
// dictation stopped, its start is followed by a stop or never made, and the
// next note's start waits for it: the dictation never has two callers.
TEST_F(VoiceNotesTest, ANoteEndedWhileItsDictationStartsLeavesNothingListening) {
    dictation->starts.hold();
    const std::shared_ptr<VoiceNoteStream> finished = startVoiceNote(studio, std::nullopt);
    ASSERT_TRUE(dictation->starts.awaitArrivals(1));
    // Finishes without waiting for the held start: nothing was heard, so there is no annotation,
    // and the studio is idle at once.
    EXPECT_EQ(finishVoiceNote(studio, shot, {0, 1}), std::nullopt);
    EXPECT_TRUE(idle());
    EXPECT_EQ(timings("voice_note"), (std::vector<std::optional<std::string>>{"chars=0"}));
    const std::shared_ptr<VoiceNoteStream> cancelled = startVoiceNote(studio, std::nullopt);
    cancelVoiceNote(studio);
    EXPECT_TRUE(idle());
    // Three notes have now begun while the first one's start is still held. This one has to wait
    // its turn.
    const std::shared_ptr<VoiceNoteStream> next = startVoiceNote(studio, std::nullopt);

    dictation->starts.release();
    ASSERT_TRUE(testing::drainUntil(service.queue,
                                    [&] { return finished->ended() && cancelled->ended() && dictation->listening(); }));
    // Being ended early counts as a plain end of the stream, not as a failure.
    EXPECT_FALSE(finished->failure());
    EXPECT_FALSE(cancelled->failure());
    // Two starts for three notes: the first, which was already under way, and the last. The middle
    // note was cancelled before its turn, so its start is never made.
    EXPECT_EQ(dictation->starts.arrivals(), 2);
    dictation->say("the next one", true);
    EXPECT_EQ(finishVoiceNote(studio, shot, {0, 1})->text, "the next one");
    EXPECT_TRUE(stopped());
    EXPECT_FALSE(dictation->overlapped());
}

TEST_F(VoiceNotesTest, AProjectsNoteIsHeardInItsLanguage) {
    // The setting is read afresh at each start, and with none set a project's note asks for
    // "auto".
    setSpeechLanguage(store, "fr-FR");
    startVoiceNote(studio, project);
    cancelVoiceNote(studio);
    setSpeechLanguage(store, std::nullopt);
    startVoiceNote(studio, project);
    cancelVoiceNote(studio);
    EXPECT_EQ(dictation->languages, (std::vector<std::optional<std::string>>{"fr-FR", "auto"}));
}

TEST_F(VoiceNotesTest, TheChosenMicrophoneIsKeptAndMayBeMissing) {
    dictation->present = {{"hw:1", "USB", false}, {"default", "Built-in", true}};
    EXPECT_EQ(audioInputs(studio), (AudioInputChoice{dictation->present, std::nullopt, false}));
    setAudioInput(studio, "hw:2");
    EXPECT_EQ(dictation->input, "hw:2");
    // "hw:2" is not among the present inputs, yet the choice is kept and reported as missing
    // rather than replaced by the default.
    EXPECT_EQ(audioInputs(studio), (AudioInputChoice{dictation->present, "hw:2", true}));
    setAudioInput(studio, "hw:1");
    EXPECT_FALSE(audioInputs(studio).missing);
    // Only the two choices are timed; listing the inputs writes no row.
    EXPECT_EQ(timings("set_audio_input").size(), 2u);
}

// With no dictation adapter a start throws, but finishing and listing inputs answer empty, so
// callers need no check before those two.
TEST(VoiceNotesWithoutDictation, NothingCanBeHeard) {
    testing::StacksStudio studio;
    try {
        startVoiceNote(studio.studio, std::nullopt);
        ADD_FAILURE() << "a start without dictation";
    } catch (const DictationError& error) {
        EXPECT_EQ(error.kind(), DictationError::Kind::unavailable);
    }
    EXPECT_EQ(finishVoiceNote(studio.studio, studio.video[0].id, {0, 1}), std::nullopt);
    EXPECT_TRUE(audioInputs(studio.studio).inputs.empty());
    EXPECT_TRUE(studio.timings("voice_note").empty());
}

} // namespace
} // namespace tarnix
