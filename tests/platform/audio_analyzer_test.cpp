#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

#include "domain/base/text.h"
#include "media/pcm_audio.h"
#include "platform/audio_fixture.h"
#include "platform/pocket_sphinx_audio_analyzer.h"
#include "platform/pocket_sphinx_decoder.h"
#include "support/default_locale.h"
#include "support/temp_dir.h"
#include "support/thread_count.h"

namespace tarnix {
namespace {

const ClipID clip{42};

PocketSphinxAudioAnalyzer defaultAnalyzer() {
    return PocketSphinxAudioAnalyzer{SpeechLocales(SpeechLocales::defaultModelFolders())};
}

TEST(PocketSphinxAudioAnalyzer, TranscribesSpeechWhereItIsSaid) {
    testing::DefaultLocale english("en_US");
    testing::TempDir dir;
    const auto file = dir / "speech.caf";
    ASSERT_TRUE(testing::makeSpeech(file, "hello and welcome to the studio", 3));
    const double duration = PCMAudio::read(file).duration();

    const std::vector<TranscriptSegment> segments = defaultAnalyzer().transcribe(file, clip);
    ASSERT_FALSE(segments.empty());
    EXPECT_NEAR(segments.front().range.start, 3, 0.5);
    double previous = 0;
    for (const TranscriptSegment& segment : segments) {
        EXPECT_EQ(segment.clipID, clip);
        EXPECT_FALSE(segment.text.empty());
        EXPECT_LE(segment.range.end, duration + 1e-9);
        for (const TranscriptWord& word : segment.words) {
            EXPECT_LT(word.range.start, word.range.end) << word.text;
            EXPECT_GE(word.range.start, previous) << word.text;
            EXPECT_GE(word.range.start, 2.5) << word.text;
            EXPECT_LE(word.range.end, duration + 1e-9) << word.text;
            previous = word.range.start;
        }
    }
    EXPECT_NEAR(segments.front().words.front().range.start, 3, 0.5);
}

// Speech long enough to be heard in two pieces, with the English model.
struct LongSpeech : ::testing::Test {
    testing::DefaultLocale english{"en_US"};
    testing::TempDir dir;
    std::filesystem::path file = dir / "long.caf";
    double duration = 0;

    void SetUp() override {
        const std::string sentence = "the light was good this morning so we started with the wide shot on the hill. "
                                     "camera two stayed on the actors while the sound team recorded the room tone. ";
        ASSERT_TRUE(testing::makeSpeech(file, sentence + sentence + sentence, 1));
        duration = PCMAudio::read(file).duration();
        ASSERT_GT(duration, 25);
    }
};

// The transcript runs through the whole of it, in order, each word inside
// its segment, and no two segments overlap where a long stretch was cut.
TEST_F(LongSpeech, IsHeardWholeAndInOrder) {
    const std::vector<TranscriptSegment> segments = defaultAnalyzer().transcribe(file, clip);
    ASSERT_FALSE(segments.empty());
    std::size_t early = 0, late = 0;
    double previousEnd = 0;
    for (const TranscriptSegment& segment : segments) {
        EXPECT_GE(segment.range.start, previousEnd - 1e-9);
        EXPECT_LE(segment.range.end, duration + 1e-9);
        previousEnd = segment.range.end;
        for (const TranscriptWord& word : segment.words) {
            EXPECT_GE(word.range.start, segment.range.start - 1e-9) << word.text;
            EXPECT_LE(word.range.end, segment.range.end + 1e-9) << word.text;
            (word.range.start < duration / 2 ? early : late) += 1;
        }
    }
    EXPECT_LT(segments.front().range.start, duration / 4);
    EXPECT_GT(segments.back().range.end, duration * 3 / 4);
    // About as many words in each half as the other: neither half is lost.
    EXPECT_GT(early, (early + late) / 4);
    EXPECT_GT(late, (early + late) / 4);
}

// Runs the calling thread, and the threads it starts, on its first `cores`
// cores for as long as it lives.
class OnCores {
public:
    explicit OnCores(int cores) {
        sched_getaffinity(0, sizeof before_, &before_);
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < cores; ++cpu)
            if (CPU_ISSET(cpu, &before_)) {
                CPU_SET(cpu, &fewer);
                ++kept;
            }
        sched_setaffinity(0, sizeof fewer, &fewer);
    }
    ~OnCores() { sched_setaffinity(0, sizeof before_, &before_); }
    OnCores(const OnCores&) = delete;
    OnCores& operator=(const OnCores&) = delete;

private:
    cpu_set_t before_{};
};

std::vector<std::string> wordsOf(const std::vector<TranscriptSegment>& segments) {
    std::vector<std::string> words;
    for (const TranscriptSegment& segment : segments)
        for (const TranscriptWord& word : segment.words)
            words.push_back(format("%s %.2f-%.2f", word.text.c_str(), word.range.start, word.range.end));
    return words;
}

// Its pieces are heard side by side when cores are spare from the start,
// one after the other when none comes free, and side by side from the
// moment another recogniser ends: the same words at the same times each way.
TEST_F(LongSpeech, IsHeardTheSameHoweverItsPiecesAreScheduled) {
    const std::vector<std::string> spare = wordsOf(defaultAnalyzer().transcribe(file, clip));
    ASSERT_FALSE(spare.empty());
    {
        const OnCores one(1);
        EXPECT_EQ(wordsOf(defaultAnalyzer().transcribe(file, clip)), spare);
    }
    const OnCores two(2);
    const auto phrase = dir / "phrase.caf";
    ASSERT_TRUE(testing::makeSpeech(phrase, "good morning everyone"));
    std::future<std::vector<TranscriptSegment>> meanwhile =
        std::async(std::launch::async, [&] { return defaultAnalyzer().transcribe(phrase, clip); });
    EXPECT_EQ(wordsOf(defaultAnalyzer().transcribe(file, clip)), spare);
    EXPECT_FALSE(meanwhile.get().empty());
}

// The words heard in each file, the files heard at once, and the most
// threads the process ran meanwhile.
std::pair<std::vector<std::vector<std::string>>, std::int64_t> hearCountingThreads(
    const std::vector<std::filesystem::path>& files) {
    std::atomic<bool> hearing = true;
    std::atomic<std::int64_t> most = testing::threadCount() + 1; // with the counting thread
    std::jthread counting([&] {
        for (; hearing; std::this_thread::sleep_for(std::chrono::milliseconds(5)))
            most = std::max(most.load(), testing::threadCount());
    });
    std::vector<std::future<std::vector<TranscriptSegment>>> meanwhile;
    for (std::size_t i = 1; i < files.size(); ++i)
        meanwhile.push_back(
            std::async(std::launch::async, [&, i] { return defaultAnalyzer().transcribe(files[i], clip); }));
    std::vector<std::vector<std::string>> words{wordsOf(defaultAnalyzer().transcribe(files.front(), clip))};
    for (auto& other : meanwhile) words.push_back(wordsOf(other.get()));
    hearing = false;
    return {std::move(words), most};
}

// A long interview's speech, many more pieces than cores, is heard on a
// thread per core whatever its length, each thread taking the next piece as
// it is done, and two interviews heard at once share the helpers: the same
// words at the same times, in the same order, as when a thread hears each
// piece.
TEST_F(LongSpeech, ManyMorePiecesThanCoresAreHeardOnAThreadPerCore) {
    const auto interview = dir / "interview.caf";
    const std::string sentence = "the light was good this morning so we started with the wide shot on the hill. "
                                 "camera two stayed on the actors while the sound team recorded the room tone. ";
    std::string text;
    for (int turn = 0; turn < 5; ++turn) text += sentence;
    ASSERT_TRUE(testing::makeSpeech(interview, text, 1));
    // Three pieces and more: more than two cores' threads.
    ASSERT_GT(PCMAudio::read(interview).duration(), 36);

    const std::int64_t alone = testing::threadCount();
    const auto [spare, spareThreads] = hearCountingThreads({interview});
    ASSERT_FALSE(spare.front().empty());
    // However many cores are spare, the counting thread and at most three
    // helpers: recognisers hold about 110 MB each, and four at most hear.
    EXPECT_LE(spareThreads, alone + 4);
    const OnCores two(2);
    const auto [onTwo, twoThreads] = hearCountingThreads({interview});
    EXPECT_EQ(onTwo.front(), spare.front());
    // The counting thread and one helper.
    EXPECT_LE(twoThreads, alone + 2);
    const auto [together, togetherThreads] = hearCountingThreads({interview, interview});
    EXPECT_EQ(together.front(), spare.front());
    EXPECT_EQ(together.back(), spare.front());
    // The counting thread, the second interview's own and one helper for both.
    EXPECT_LE(togetherThreads, alone + 3);
}

// A short spoken phrase as the decoder takes it, and the English model.
struct SpokenPhrase : ::testing::Test {
    testing::TempDir dir;
    PCMAudio audio;
    std::vector<std::int16_t> samples;
    std::optional<SpeechModel> model;

    void SetUp() override {
        ASSERT_TRUE(testing::makeSpeech(dir / "speech.caf", "good morning everyone"));
        audio = PCMAudio::read(dir / "speech.caf");
        for (float sample : audio.samples) samples.push_back(static_cast<std::int16_t>(sample * 32768));
        model = SpeechLocales(SpeechLocales::defaultModelFolders()).model("en-US");
        ASSERT_TRUE(model);
    }
};

using PocketSphinxDecoderTest = SpokenPhrase;

TEST_F(PocketSphinxDecoderTest, WordsCarryConfidences) {
    PocketSphinxDecoder decoder(*model);
    for (int utterance = 0; utterance < 2; ++utterance) {
        decoder.startUtterance();
        decoder.feed(samples);
        const std::vector<RecognizedWord> words = decoder.endUtterance();
        ASSERT_FALSE(words.empty());
        for (const RecognizedWord& word : words) {
            EXPECT_GE(word.confidence, 0) << word.text;
            EXPECT_LE(word.confidence, 1) << word.text;
            EXPECT_LT(word.start, word.end) << word.text;
            EXPECT_LE(word.end, audio.duration() + 0.01) << word.text;
            EXPECT_EQ(word.text.find_first_of("<[("), std::string::npos) << word.text;
        }
        // A second utterance of the same decoder counts from its own start.
        EXPECT_LT(words.front().start, 1.0);
    }
}

// Recognisers load their models at the same time on several threads, as
// the audio lanes start them, and each hears what one made alone hears.
TEST_F(PocketSphinxDecoderTest, RecognisersMadeTogetherHearAsOneMadeAlone) {
    const auto heard = [&] {
        PocketSphinxDecoder decoder(*model);
        decoder.startUtterance();
        decoder.feed(samples);
        std::vector<std::string> words;
        for (const RecognizedWord& word : decoder.endUtterance()) words.push_back(word.text);
        return words;
    };
    const std::vector<std::string> alone = heard();
    ASSERT_FALSE(alone.empty());
    std::vector<std::future<std::vector<std::string>>> together;
    for (int thread = 0; thread < 4; ++thread) together.push_back(std::async(std::launch::async, heard));
    for (auto& words : together) EXPECT_EQ(words.get(), alone);
}

TEST(PocketSphinxAudioAnalyzer, SilenceHasNoTranscript) {
    testing::TempDir dir;
    ASSERT_TRUE(testing::makeSound(dir / "silence.caf", "trim 0 2"));
    EXPECT_TRUE(defaultAnalyzer().transcribe(dir / "silence.caf", clip).empty());
}

// A stop ends the hearing with an error, never with a transcript that would
// pass for the clip's whole speech, in a chosen language or any.
TEST(PocketSphinxAudioAnalyzer, AStopEndsTheHearingWithoutATranscript) {
    testing::TempDir dir;
    ASSERT_TRUE(testing::makeSpeech(dir / "long.caf",
                                    "we walked along the river and talked about the film we want to make next summer "
                                    "with our friends from the north, scene by scene and take by take"));
    const PocketSphinxAudioAnalyzer analyzer = defaultAnalyzer();
    for (const char* language : {"en", "auto"}) {
        std::stop_source closing;
        auto hearing = std::async(std::launch::async, [&] {
            return analyzer.transcribeIn(dir / "long.caf", clip, language, closing.get_token());
        });
        closing.request_stop();
        try {
            hearing.get();
            ADD_FAILURE() << language << ": heard to the end";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code(), std::errc::operation_canceled) << language;
        }
    }
}

TEST(PocketSphinxAudioAnalyzer, TranscribeInRefusesLanguagesItCannotHear) {
    testing::TempDir dir;
    ASSERT_TRUE(testing::makeSound(dir / "silence.caf", "trim 0 1"));
    const PocketSphinxAudioAnalyzer analyzer = defaultAnalyzer();
    try {
        analyzer.transcribeIn(dir / "silence.caf", clip, "tlh-Latn", {});
        FAIL() << "no error";
    } catch (const SpeechLanguageError& error) {
        EXPECT_STREQ(error.what(), "tlh-Latn is not a language this computer can transcribe");
    }
    // French is a language the recogniser exists for, but its model is not here.
    EXPECT_THROW(analyzer.transcribeIn(dir / "silence.caf", clip, "fr", {}), SpeechLanguageError);
    EXPECT_TRUE(analyzer.transcribeIn(dir / "silence.caf", clip, "en", {}).empty());
    EXPECT_TRUE(analyzer.transcribeIn(dir / "silence.caf", clip, "auto", {}).empty());
}

TEST(PocketSphinxAudioAnalyzer, LevelsAreDecibelsOfFullScale) {
    testing::TempDir dir;
    const auto square = dir / "square.caf";
    const auto silence = dir / "silence.caf";
    ASSERT_TRUE(testing::makeSound(square, "synth 1 square 100 gain -n"));
    ASSERT_TRUE(testing::makeSound(silence, "trim 0 1"));
    const PocketSphinxAudioAnalyzer analyzer = defaultAnalyzer();

    const std::vector<double> levels =
        analyzer.levels(square, {{0, 1}, {0.25, 0.5}, {-1, 0.5}, {0.5, 9}, {2, 3}, {0.5, 0.5}});
    ASSERT_EQ(levels.size(), 6u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(levels[i], 0, 0.01) << i;
    EXPECT_EQ(levels[4], -100); // wholly past the end
    EXPECT_EQ(levels[5], -100); // empty
    EXPECT_EQ(analyzer.levels(silence, {{0, 1}}), std::vector<double>{-100});
    // No ranges: the file is not even opened.
    EXPECT_TRUE(analyzer.levels(dir / "missing.caf", {}).empty());
    EXPECT_THROW(analyzer.levels(dir / "missing.caf", {{0, 1}}), std::filesystem::filesystem_error);
}

} // namespace
} // namespace tarnix
