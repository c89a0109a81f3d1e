#include <gtest/gtest.h>

#include <QLabel>
#include <algorithm>
#include <filesystem>

#include "core/stacks/voice_notes.h"
#include "media/word_joining.h"
#include "notes_fixture.h"
#include "platform/alsa_voice_dictation.h"
#include "platform/capture_device.h"

namespace tarnix {
namespace {

using testing::CaptureDevice;
using testing::NotesBench;
using testing::processEventsUntil;

std::optional<SpeechModel> english() { return SpeechLocales(SpeechLocales::defaultModelFolders()).model("en-US"); }

// The viewer's voice notes dictating through ALSA from the microphone
// given, which is made first: the dictation looks for its device when it is
// made.
struct HeardBench : NotesBench {
    explicit HeardBench(const CaptureDevice&)
        : NotesBench(std::make_shared<AlsaVoiceDictation>(SpeechLocales(SpeechLocales::defaultModelFolders()))) {}

    VoiceHUD& hud = *voiceNotes.voiceHUD;

    // When the key last went down.
    CaptureDevice::Clock::time_point pressed;

    // The voice note key held down, then let go.
    void press() {
        pressed = CaptureDevice::Clock::now();
        voiceNotes.startVoiceNote();
    }
    void release() { voiceNotes.releaseVoiceKey(); }
    bool studioTakesNote() {
        return service.thread.run([&] { return isTakingVoiceNote(*service.studio); });
    }
    // Runs the window until the device has said its last word and then for
    // the time given.
    bool hearUntilAfterTheLastWord(const CaptureDevice& device, std::chrono::milliseconds after) {
        if (!processEventsUntil([&] { return device.lastWordGiven(pressed).has_value(); })) return false;
        const auto until = *device.lastWordGiven(pressed) + after;
        return processEventsUntil([&] { return CaptureDevice::Clock::now() >= until; });
    }
};

TEST(VoiceNotesHeard, HoldingTheKeyOverASpeakingMicrophoneKeepsItsWordsOnTheMarkedRange) {
    const std::optional<SpeechModel> model = english();
    if (!model) GTEST_SKIP() << "no en-us model (pocketsphinx-en-us)";
    const CaptureDevice device(testing::spokenPhrase);
    const std::vector<std::string> expected = testing::heardInOneGo(*model, device);
    HeardBench window(device);
    ASSERT_EQ(window.voiceNotes.canDictate, true);
    ASSERT_TRUE(window.show(window.result(1, 1.2)));
    window.viewer.marks.setMarks(1.4, 2.2, true);
    const TimeRange marked = *window.viewer.state.markedRange();

    window.press();
    ASSERT_TRUE(window.hud.isVisible());
    // The meter rises with the words.
    double fullest = 0;
    ASSERT_TRUE(processEventsUntil([&] {
        fullest = std::max(fullest, window.hud.meter->fill());
        const auto lastWord = device.lastWordGiven(window.pressed);
        return lastWord && CaptureDevice::Clock::now() >= *lastWord;
    }));
    EXPECT_GT(fullest, 0.4);
    ASSERT_TRUE(window.hearUntilAfterTheLastWord(device, std::chrono::milliseconds(800)));
    // On a busy machine the dictation may lag behind the device.
    EXPECT_TRUE(processEventsUntil([&] { return window.hud.meter->fill() < 0.05; }))
        << "the meter falls in the silence after the words";
    window.release();

    ASSERT_TRUE(processEventsUntil([&] { return window.status().startsWith("noted: "); }))
        << window.status().toStdString();
    const std::vector<Annotation> stored = window.notesOf(window.shots[1].id);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].range, marked);
    EXPECT_TRUE(testing::heardMostOf(expected, testing::wordsOf(stored[0].text)))
        << "kept \"" << stored[0].text << "\"";
    EXPECT_EQ(window.hud.transcript->text().toStdString(), stored[0].text);
    window.settle();
    EXPECT_FALSE(window.studioTakesNote());
}

// The microphone unplugged while the key is held: the overlay keeps the
// words heard, and the release keeps them as the note.
TEST(VoiceNotesHeard, AMicrophoneUnpluggedMidNoteKeepsWhatWasHeard) {
    const std::optional<SpeechModel> model = english();
    if (!model) GTEST_SKIP() << "no en-us model (pocketsphinx-en-us)";
    CaptureDevice device(testing::spokenPhrase);
    const std::vector<std::string> expected = testing::heardInOneGo(*model, device);
    HeardBench window(device);
    ASSERT_TRUE(window.show(window.result(1, 1.2)));

    window.press();
    ASSERT_TRUE(window.hearUntilAfterTheLastWord(device, std::chrono::milliseconds(200)));
    // On a busy machine the dictation may lag behind the device: unplugged
    // once the meter falls in the silence after the words.
    ASSERT_TRUE(processEventsUntil([&] { return window.hud.meter->fill() < 0.15; }));
    device.vanish();
    window.settle();
    QTest::qWait(600);
    EXPECT_TRUE(window.hud.isVisible()) << "the words heard stay until the key is released";
    window.release();

    ASSERT_TRUE(processEventsUntil([&] { return window.status().startsWith("noted: "); }))
        << window.status().toStdString();
    const std::vector<Annotation> stored = window.notesOf(window.shots[1].id);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(testing::heardMostOf(expected, testing::wordsOf(stored[0].text)))
        << stored[0].text << " / " << joinWords(expected);
    EXPECT_EQ(window.hud.transcript->text().toStdString(), stored[0].text);
    EXPECT_EQ(stored[0].range, window.shots[1].range);
}

// A configuration naming a microphone whose file is not there: the key says
// dictation is not available before anything shows, and keeps nothing.
TEST(VoiceNotesHeard, AMicrophoneThatCannotBeOpenedSaysDictationIsNotAvailable) {
    if (std::filesystem::exists("/dev/snd")) GTEST_SKIP() << "this machine has sound devices";
    const CaptureDevice device(CaptureDevice::Missing{});
    HeardBench window(device);
    ASSERT_TRUE(window.show(window.result(1, 1.2)));
    EXPECT_EQ(window.voiceNotes.canDictate, false);
    window.press();
    EXPECT_EQ(window.status(), "dictation isn't available on this computer");
    EXPECT_FALSE(window.hud.isVisible());
    window.release();
    window.settle();
    EXPECT_FALSE(window.studioTakesNote());
    EXPECT_TRUE(window.notesOf(window.shots[1].id).empty());
}

} // namespace
} // namespace tarnix
