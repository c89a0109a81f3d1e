#include <gtest/gtest.h>

#include <filesystem>

#include "platform/alsa_voice_dictation.h"
#include "platform/dictation_transcript.h"

namespace tarnix {
namespace {

TEST(DictationTranscript, UpdatesCarryTheWholeNoteSoFar) {
    DictationTranscript transcript;
    EXPECT_EQ(transcript.result("hello", true, 0.5f), (DictationUpdate{"hello", true, 0.5f}));
    EXPECT_EQ(transcript.result("how are", false, 0.4f), (DictationUpdate{"hello how are", false, 0.4f}));
    EXPECT_EQ(transcript.result(" how are you\n", true, 0.3f), (DictationUpdate{"hello how are you", true, 0.3f}));
    EXPECT_EQ(transcript.end(), (DictationUpdate{"hello how are you", true, 0}));
}

TEST(DictationTranscript, EmptyResultsStillGiveUpdates) {
    DictationTranscript transcript;
    EXPECT_EQ(transcript.result(" \n", false, 0.1f), (DictationUpdate{"", false, 0.1f}));
    EXPECT_EQ(transcript.result("", true, 0.1f), (DictationUpdate{"", true, 0.1f}));
    EXPECT_EQ(transcript.result("take two", true, 0.2f), (DictationUpdate{"take two", true, 0.2f}));
    // An empty final result only trims the settled words.
    EXPECT_EQ(transcript.result("", true, 0.2f), (DictationUpdate{"take two", true, 0.2f}));
    EXPECT_EQ(transcript.end(), (DictationUpdate{"take two", true, 0}));
}

TEST(AlsaVoiceDictation, LevelMeterReadsSilenceAsZeroAndClippingAsOne) {
    struct Case {
        std::vector<std::int16_t> samples;
        float level;
    };
    const Case cases[] = {
        {{}, 0},
        {{0, 0, 0, 0}, 0},
        {{32767, -32768, 32767, -32768}, 1},
        {{16384, -16384}, 1}, // -6 dBFS
        {{103, -103}, 0}, // -50 dBFS
        {{1036, -1036}, 20.0f / 44}, // -30 dBFS
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AlsaVoiceDictation::inputLevel(c.samples), c.level, 0.01) << c.samples.size();
}

// Without a sound card, this computer cannot dictate, and says so in the
// dictation's own words without crashing.
TEST(AlsaVoiceDictation, WithoutASoundCardDictationIsNotAvailable) {
    if (std::filesystem::exists("/dev/snd")) GTEST_SKIP() << "this machine has sound devices";
    AlsaVoiceDictation dictation{SpeechLocales(SpeechLocales::defaultModelFolders())};
    EXPECT_FALSE(dictation.isAvailable());
    EXPECT_TRUE(dictation.inputs().empty());
    dictation.chooseInput("plughw:CARD=USB,DEV=0");
    dictation.chooseLanguage("auto");
    bool called = false;
    try {
        dictation.start(
            {[&](const DictationUpdate&) { return called = true; }, [&](std::exception_ptr) { called = true; }});
        FAIL() << "started";
    } catch (const DictationError& error) {
        EXPECT_EQ(error.kind(), DictationError::Kind::unavailable);
        EXPECT_STREQ(error.what(), "Dictation is not available on this computer.");
    }
    dictation.stop();
    dictation.stop();
    EXPECT_FALSE(called);
}

} // namespace
} // namespace tarnix
