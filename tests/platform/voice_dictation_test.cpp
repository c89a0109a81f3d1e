#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "media/word_joining.h"
#include "platform/alsa_voice_dictation.h"
#include "platform/capture_device.h"
#include "platform/dictation_transcript.h"
#include "platform/pocket_sphinx_decoder.h"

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

// What a dictation delivered from its thread, each update with when it came.
class Delivered {
public:
    using Clock = testing::CaptureDevice::Clock;

    DictationSink sink() {
        return {[this](const DictationUpdate& update) {
                    std::lock_guard lock(mutex_);
                    updates_.push_back({Clock::now(), update});
                    return true;
                },
                [this](std::exception_ptr failure) {
                    std::lock_guard lock(mutex_);
                    finished_ = failure;
                    ended_.notify_all();
                }};
    }
    std::vector<std::pair<Clock::time_point, DictationUpdate>> updates() {
        std::lock_guard lock(mutex_);
        return updates_;
    }
    // Waits for the updates to end, a minute at most; whether they did.
    bool ended() {
        std::unique_lock lock(mutex_);
        return ended_.wait_for(lock, std::chrono::minutes(1), [&] { return finished_.has_value(); });
    }
    // Waits a minute at most for a read of silence after some words.
    bool readsSilenceAfterWords() {
        for (const auto givenUp = Clock::now() + std::chrono::minutes(1); Clock::now() < givenUp;) {
            bool words = false;
            for (const auto& [when, update] : updates()) {
                words = words || !update.text.empty();
                if (words && update.level == 0) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Waits a minute at most for settled words and a read of silence after
    // them.
    bool settlesWordsAndReadsSilence() {
        for (const auto givenUp = Clock::now() + std::chrono::minutes(1); Clock::now() < givenUp;) {
            bool settled = false;
            for (const auto& [when, update] : updates()) {
                settled = settled || (update.isFinal && !update.text.empty());
                if (settled && update.level == 0) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::exception_ptr failure() {
        std::lock_guard lock(mutex_);
        return finished_.value_or(nullptr);
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<std::pair<Clock::time_point, DictationUpdate>> updates_;
    std::optional<std::exception_ptr> finished_;
};

// When the device opened since the start has said its last word, waiting
// a minute at most for the opening.
std::optional<Delivered::Clock::time_point> lastWordOf(const testing::CaptureDevice& device,
                                                       Delivered::Clock::time_point started) {
    const auto givenUp = Delivered::Clock::now() + std::chrono::minutes(1);
    while (!device.lastWordGiven(started) && Delivered::Clock::now() < givenUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return device.lastWordGiven(started);
}

std::optional<SpeechModel> english() { return SpeechLocales(SpeechLocales::defaultModelFolders()).model("en-US"); }

TEST(AlsaVoiceDictation, ADeviceSpeakingAPhraseGivesItsWordsAndMovesTheMeter) {
    const std::optional<SpeechModel> model = english();
    if (!model) GTEST_SKIP() << "no en-us model (pocketsphinx-en-us)";
    testing::CaptureDevice device(testing::spokenPhrase);
    const std::vector<std::string> expected = testing::heardInOneGo(*model, device);
    ASSERT_GE(expected.size(), 4u) << "pocketsphinx hears too little of espeak-ng's phrase to compare";

    AlsaVoiceDictation dictation{SpeechLocales(SpeechLocales::defaultModelFolders())};
    ASSERT_TRUE(dictation.isAvailable());
    Delivered delivered;
    const Delivered::Clock::time_point started = Delivered::Clock::now();
    dictation.start(delivered.sink());
    const std::optional<Delivered::Clock::time_point> spoken = lastWordOf(device, started);
    ASSERT_TRUE(spoken);
    const Delivered::Clock::time_point lastWord = *spoken;
    std::this_thread::sleep_until(lastWord + std::chrono::milliseconds(1200));
    // On a busy machine the dictation may lag behind the device.
    ASSERT_TRUE(delivered.settlesWordsAndReadsSilence());
    dictation.stop();
    ASSERT_TRUE(delivered.ended());
    EXPECT_EQ(delivered.failure(), nullptr);

    const auto updates = delivered.updates();
    ASSERT_GE(updates.size(), 2u);
    const DictationUpdate& last = updates.back().second;
    EXPECT_TRUE(last.isFinal);
    const std::vector<std::string> heard = testing::wordsOf(last.text);
    EXPECT_TRUE(testing::heardMostOf(expected, heard))
        << "heard \"" << last.text << "\", in one go \"" << joinWords(expected) << "\"";

    // While the words are heard the level rises and moves; in the silence
    // after them it falls to nothing.
    std::set<float> speaking;
    float loudest = 0;
    for (const auto& [when, update] : updates) {
        if (update.isFinal && !update.text.empty()) break;
        speaking.insert(update.level);
        loudest = std::max(loudest, update.level);
    }
    EXPECT_GE(speaking.size(), 5u);
    EXPECT_GT(loudest, 0.6f);
    EXPECT_EQ(updates[updates.size() - 2].second.level, 0) << "the meter falls in silence";
}

// An unplugged microphone ends the dictation by itself, and what was heard
// until then is its last word.
TEST(AlsaVoiceDictation, ADeviceThatGoesAwayEndsTheDictationWithWhatWasHeard) {
    const std::optional<SpeechModel> model = english();
    if (!model) GTEST_SKIP() << "no en-us model (pocketsphinx-en-us)";
    testing::CaptureDevice device(testing::spokenPhrase);
    const std::vector<std::string> expected = testing::heardInOneGo(*model, device);
    AlsaVoiceDictation dictation{SpeechLocales(SpeechLocales::defaultModelFolders())};
    Delivered delivered;
    const Delivered::Clock::time_point started = Delivered::Clock::now();
    dictation.start(delivered.sink());
    const std::optional<Delivered::Clock::time_point> spoken = lastWordOf(device, started);
    ASSERT_TRUE(spoken);
    std::this_thread::sleep_until(*spoken + std::chrono::milliseconds(200));
    // On a busy machine the dictation may lag behind the device: unplugged
    // once it reads the silence after the words, before their utterance ends.
    ASSERT_TRUE(delivered.readsSilenceAfterWords());
    device.vanish();
    ASSERT_TRUE(delivered.ended()) << "the dictation ends without a stop";
    EXPECT_EQ(delivered.failure(), nullptr);
    const DictationUpdate last = delivered.updates().back().second;
    EXPECT_TRUE(last.isFinal);
    EXPECT_TRUE(testing::heardMostOf(expected, testing::wordsOf(last.text))) << last.text;

    dictation.stop();
    try {
        dictation.start(Delivered().sink());
        FAIL() << "started on a device that is gone";
    } catch (const DictationError& error) {
        EXPECT_EQ(error.kind(), DictationError::Kind::noInputDevice);
    }
}

// A device that cannot be opened leaves this computer without dictation,
// said in the dictation's own words, and nothing reaches the sink.
TEST(AlsaVoiceDictation, ADeviceThatCannotBeOpenedLeavesDictationUnavailable) {
    if (std::filesystem::exists("/dev/snd")) GTEST_SKIP() << "this machine has sound devices";
    const testing::CaptureDevice device(testing::CaptureDevice::Missing{});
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
        EXPECT_EQ(error.kind(), DictationError::Kind::noInputDevice);
        EXPECT_STREQ(error.what(), "No microphone connected.");
    }
    dictation.stop();
    dictation.stop();
    EXPECT_FALSE(called);
}

} // namespace
} // namespace tarnix
