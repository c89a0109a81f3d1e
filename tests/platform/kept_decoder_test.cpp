#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include "media/pcm_audio.h"
#include "platform/audio_fixture.h"
#include "platform/kept_decoder.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

SpeechModel englishModel() {
    const std::optional<SpeechModel> model = SpeechLocales(SpeechLocales::defaultModelFolders()).model("en-US");
    if (!model) throw std::runtime_error("no en-us model (pocketsphinx-en-us)");
    return *model;
}

std::vector<std::int16_t> spoken(const std::filesystem::path& caf, const std::string& words, double silenceBefore = 0) {
    if (!testing::makeSpeech(caf, words, silenceBefore)) throw std::runtime_error("espeak-ng or sox failed");
    std::vector<std::int16_t> samples;
    for (float sample : PCMAudio::read(caf).samples) samples.push_back(static_cast<std::int16_t>(sample * 32768));
    return samples;
}

// A decoder kept from a dictation that was stopped while someone spoke still
// hears the next one, its times counted from the new start.
TEST(KeptDecoder, AnUtteranceLeftOpenIsDroppedByTheNextStart) {
    testing::TempDir dir;
    const std::vector<std::int16_t> samples = spoken(dir / "speech.caf", "good morning everyone");
    // Words late in the dropped utterance: kept, they would come first.
    const std::vector<std::int16_t> late = spoken(dir / "late.caf", "hello and welcome", 2);
    PocketSphinxDecoder decoder(englishModel());
    decoder.startUtterance();
    decoder.feed(late);

    decoder.startUtterance();
    decoder.feed(samples);
    const std::vector<RecognizedWord> words = decoder.endUtterance();
    ASSERT_FALSE(words.empty());
    EXPECT_LT(words.front().start, 1.0);
}

TEST(KeptDecoder, TheModelIsLoadedOnceAndLentFromDictationToDictation) {
    std::atomic<int> loads = 0;
    const auto counting = [&](const SpeechModel& model) {
        ++loads;
        return KeptDecoder::loadDecoder(model);
    };
    const SpeechModel english = englishModel();
    KeptDecoder kept(counting);
    kept.prepare(english);
    kept.prepare(english);
    // The take waits for the load under way rather than loading its own.
    std::unique_ptr<PocketSphinxDecoder> first = kept.take(english);
    ASSERT_TRUE(first);
    EXPECT_EQ(loads, 1);
    PocketSphinxDecoder* lent = first.get();
    kept.keep(english, std::move(first));
    kept.prepare(english);
    std::unique_ptr<PocketSphinxDecoder> again = kept.take(english);
    EXPECT_EQ(again.get(), lent);
    EXPECT_EQ(loads, 1);

    // Another language's model is another decoder, and takes the place.
    // (The loads tell; a new decoder may lie where a freed one lay.)
    SpeechModel other = english;
    other.locale = "en-GB";
    kept.keep(english, std::move(again));
    std::unique_ptr<PocketSphinxDecoder> british = kept.take(other);
    EXPECT_TRUE(british);
    EXPECT_EQ(loads, 2);
    kept.keep(other, std::move(british));
    EXPECT_TRUE(kept.take(english));
    EXPECT_EQ(loads, 3);
}

// A keeper that goes while its model loads, as the studio does at quit,
// does not wait for the load, which ends on its own and frees its decoder.
// The stand-in load is held until the keeper has gone: a keeper that waited
// for it would go only when the deadline gives up and opens the gate.
TEST(KeptDecoder, GoingWhileALoadRunsDoesNotWaitForIt) {
    const SpeechModel english = englishModel();
    // Held by the load too, which may end after the test has.
    struct Signals {
        std::promise<void> started, gate, loaded;
    };
    const auto signals = std::make_shared<Signals>();
    std::future<void> started = signals->started.get_future();
    std::future<void> loaded = signals->loaded.get_future();
    auto keeper =
        std::make_unique<KeptDecoder>([signals, opened = signals->gate.get_future().share()](const SpeechModel& model) {
            signals->started.set_value();
            opened.wait();
            std::unique_ptr<PocketSphinxDecoder> decoder = KeptDecoder::loadDecoder(model);
            signals->loaded.set_value();
            return decoder;
        });
    keeper->prepare(english);
    ASSERT_EQ(started.wait_for(std::chrono::minutes(1)), std::future_status::ready);

    auto going = std::async(std::launch::async, [&] { keeper.reset(); });
    const std::future_status gone = going.wait_for(std::chrono::minutes(1));
    signals->gate.set_value();
    EXPECT_EQ(gone, std::future_status::ready) << "the keeper waited for the load";
    // The load runs to its end after its keeper has gone.
    EXPECT_EQ(loaded.wait_for(std::chrono::minutes(1)), std::future_status::ready);
}

TEST(KeptDecoder, AModelThatDoesNotLoadIsReportedByTheTake) {
    SpeechModel broken = englishModel();
    broken.locale = "xx-XX";
    broken.acousticModel = "/nowhere/acoustic";
    KeptDecoder kept;
    kept.prepare(broken);
    try {
        kept.take(broken);
        FAIL() << "loaded";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "The speech model for xx-XX could not be loaded.");
    }
    // The language that loads still does.
    EXPECT_TRUE(kept.take(englishModel()));
}

} // namespace
} // namespace tarnix
