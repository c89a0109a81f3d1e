#include "platform/pocket_sphinx_audio_analyzer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <iterator>
#include <numeric>
#include <span>
#include <utility>

#include "domain/base/cores.h"
#include "domain/base/log.h"
#include "domain/base/text.h"
#include "media/pcm_audio.h"
#include "media/word_joining.h"
#include "platform/pocket_sphinx_decoder.h"
#include "platform/sound_classifier.h"

namespace tarnix {

namespace {

// One transcription pass over a whole file.
struct Pass {
    std::vector<TranscriptSegment> segments;
    std::string text; // the segments' texts joined by a space
    double confidence = 0; // the mean of the words' confidences
};

const Logger& speechLog() {
    static const Logger log("speech");
    return log;
}

// Utterances are cut at pauses of half a second, and no longer than the
// decoder handles well in one piece.
constexpr double activityFrameSeconds = 0.01;
constexpr double longestPause = 0.5;
constexpr double padding = 0.25;
constexpr double longestUtterance = 30;

// The stretches of the audio that are louder than its quiet background, so
// that each becomes one utterance with a known start.
std::vector<TimeRange> voicedStretches(const PCMAudio& audio) {
    const auto frameLength = static_cast<std::size_t>(activityFrameSeconds * PocketSphinxDecoder::sampleRate);
    std::vector<double> decibels;
    for (std::size_t start = 0; start + frameLength <= audio.samples.size(); start += frameLength) {
        double sum = 0;
        for (std::size_t i = start; i < start + frameLength; ++i)
            sum += static_cast<double>(audio.samples[i]) * audio.samples[i];
        const double meanSquare = sum / static_cast<double>(frameLength);
        decibels.push_back(meanSquare > 0 ? 10 * std::log10(meanSquare) : -100);
    }
    if (decibels.empty()) return {};
    std::vector<double> sorted = decibels;
    std::sort(sorted.begin(), sorted.end());
    const double background = sorted[sorted.size() / 10];
    const double threshold = std::max(-45.0, background + 10);

    std::vector<TimeRange> stretches;
    for (std::size_t i = 0; i < decibels.size(); ++i) {
        if (decibels[i] < threshold) continue;
        const double start = static_cast<double>(i) * activityFrameSeconds;
        const double end = start + activityFrameSeconds;
        if (!stretches.empty() && start - stretches.back().end <= longestPause &&
            end - stretches.back().start <= longestUtterance)
            stretches.back().end = end;
        else
            stretches.push_back({start, end});
    }
    const double duration = audio.duration();
    for (TimeRange& stretch : stretches)
        stretch = {std::max(0.0, stretch.start - padding), std::min(duration, stretch.end + padding)};
    return stretches;
}

// Speech of at least this many voiced seconds is heard in two halves, each
// by a recogniser of its own, so that the transcript does not depend on how
// the halves were scheduled; the second recogniser starts from the model's
// initial means rather than those of the first half, which a few seconds of
// speech make up for. Shorter speech is heard in one piece.
constexpr double halvedSpeech = 20;

// The recognisers hearing now, across the process. A second half gets a
// thread of its own, and the clip's speech about half the wall time, only
// while they leave a core spare; otherwise it is heard after the first, so
// that recognisers, and the memory each holds, never outnumber the cores.
std::atomic<std::int64_t> hearing{0};

// Counts a recogniser for as long as it hears, from a count reserved for it
// ahead or from its start.
struct Hearing {
    explicit Hearing(bool reserved = false) {
        if (!reserved) hearing.fetch_add(1);
    }
    ~Hearing() { hearing.fetch_sub(1); }
    Hearing(const Hearing&) = delete;
    Hearing& operator=(const Hearing&) = delete;
};

// The index of the first stretch of the second half: where the voiced time
// before it first reaches half the whole; the end when the speech is too
// short to halve.
std::size_t secondHalf(const std::vector<TimeRange>& stretches) {
    double voiced = 0;
    for (const TimeRange& stretch : stretches) voiced += stretch.end - stretch.start;
    if (voiced < halvedSpeech) return stretches.size();
    double before = 0;
    std::size_t at = 0;
    while (at < stretches.size() && before < voiced / 2) {
        before += stretches[at].end - stretches[at].start;
        ++at;
    }
    return at;
}

// The segments a recogniser of its own hears in the stretches, in order, and
// the confidence of every word it recognised.
struct Heard {
    std::vector<TranscriptSegment> segments;
    std::vector<double> confidences;
};

Heard hear(const PCMAudio& audio, ClipID clip, const SpeechModel& model, std::span<const TimeRange> stretches) {
    Heard heard;
    PocketSphinxDecoder decoder(model);
    std::vector<std::int16_t> samples;
    for (const TimeRange& stretch : stretches) {
        const auto first = static_cast<std::size_t>(stretch.start * PocketSphinxDecoder::sampleRate);
        const auto end =
            std::min(audio.samples.size(), static_cast<std::size_t>(stretch.end * PocketSphinxDecoder::sampleRate));
        samples.clear();
        for (std::size_t i = first; i < end; ++i)
            samples.push_back(
                static_cast<std::int16_t>(std::clamp(std::lround(audio.samples[i] * 32768.0f), -32768L, 32767L)));
        decoder.startUtterance();
        decoder.feed(samples);
        const std::vector<RecognizedWord> recognized = decoder.endUtterance();

        TranscriptSegment segment{clip, {stretch.start, std::max(stretch.end, stretch.start + 0.5)}, {}, {}};
        std::vector<std::string> words;
        for (const RecognizedWord& word : recognized) {
            heard.confidences.push_back(word.confidence);
            const double start = stretch.start + word.start;
            segment.words.push_back({{start, std::max(stretch.start + word.end, start + 0.05)}, word.text});
            words.push_back(word.text);
        }
        segment.text = joinWords(words);
        if (!segment.text.empty()) heard.segments.push_back(std::move(segment));
    }
    return heard;
}

Pass transcribeFile(const PCMAudio& audio, ClipID clip, const SpeechModel& model) {
    const std::vector<TimeRange> stretches = voicedStretches(audio);
    const std::span<const TimeRange> all(stretches);
    const std::size_t half = secondHalf(stretches);
    const bool halved = half < stretches.size();
    const Hearing self;
    const bool aside = halved && hearing.fetch_add(1) < usableCores();
    if (halved && !aside) hearing.fetch_sub(1);
    // Its thread is joined when the future goes, however the first half ends.
    std::future<Heard> later;
    if (aside)
        later = std::async(std::launch::async, [&] {
            const Hearing counted(true);
            return hear(audio, clip, model, all.subspan(half));
        });
    Heard heard = hear(audio, clip, model, all.first(half));
    if (halved) {
        Heard second = aside ? later.get() : hear(audio, clip, model, all.subspan(half));
        std::ranges::move(second.segments, std::back_inserter(heard.segments));
        heard.confidences.insert(heard.confidences.end(), second.confidences.begin(), second.confidences.end());
    }

    Pass pass;
    for (const TranscriptSegment& segment : heard.segments) pass.text += (pass.text.empty() ? "" : " ") + segment.text;
    if (!heard.confidences.empty())
        pass.confidence = std::accumulate(heard.confidences.begin(), heard.confidences.end(), 0.0) /
                          static_cast<double>(heard.confidences.size());
    pass.segments = std::move(heard.segments);
    return pass;
}

// The analysis audio, which the recogniser hears at its own rate only.
PCMAudio speechAudio(const std::filesystem::path& file) {
    PCMAudio audio = PCMAudio::read(file);
    if (audio.sampleRate != PocketSphinxDecoder::sampleRate)
        throw PCMAudio::ReadError::unsupported(
            format("%lld Hz audio; speech is heard at 16000 Hz", static_cast<long long>(audio.sampleRate)));
    return audio;
}

} // namespace

PocketSphinxAudioAnalyzer::PocketSphinxAudioAnalyzer(SpeechLocales locales) : locales_(std::move(locales)) {}

std::vector<TranscriptSegment> PocketSphinxAudioAnalyzer::transcribe(const std::filesystem::path& file,
                                                                     ClipID clip) const {
    const std::string initial = locales_.defaultLocale();
    locales_.prepare(initial, {});
    const PCMAudio audio = speechAudio(file);
    const auto pass = [&](const std::string& locale) {
        std::optional<SpeechModel> model = locales_.model(locale);
        if (!model) throw SpeechLanguageError::unknownLanguage(locale);
        return transcribeFile(audio, clip, *model);
    };
    Pass first = pass(initial);

    const std::optional<std::string> language = SpeechLocales::recognisedLanguage(first.text, 0.8);
    if (language) {
        if (*language == SpeechLanguage::base(initial)) return std::move(first.segments);
        std::optional<std::string> installed = locales_.installedLocale(*language);
        if (!installed && locales_.reservedLocales().size() < SpeechLocales::maximumReservedLocales) {
            const std::optional<std::string> candidate = locales_.supportedLocale(*language);
            if (candidate && SpeechLanguage::base(*candidate) == *language) {
                const std::vector<std::string> reserved = locales_.reservedLocales();
                try {
                    locales_.prepare(*candidate, {reserved.begin(), reserved.end()});
                    installed = candidate;
                } catch (const std::exception&) {
                    // The clip keeps its first transcript; the line below says why.
                }
            }
        }
        if (!installed) {
            speechLog().notice(format("clip %lld sounds like %s, which is not installed; kept %s",
                                      static_cast<long long>(clip.raw), language->c_str(), initial.c_str()));
            return std::move(first.segments);
        }
        return pass(*installed).segments;
    }

    if (first.confidence >= 0.6) return std::move(first.segments);
    Pass best = std::move(first);
    for (const std::string& reserved : locales_.reservedLocales()) {
        if (SpeechLanguage::base(reserved) == SpeechLanguage::base(initial) || !locales_.isInstalled(reserved))
            continue;
        try {
            Pass other = pass(reserved);
            if (other.confidence >= 0.85 && other.confidence > best.confidence &&
                SpeechLocales::recognisedLanguage(other.text, 0.8) == SpeechLanguage::base(reserved))
                best = std::move(other);
        } catch (const std::exception&) {
            // A language that fails to load is one less alternative.
        }
    }
    return std::move(best.segments);
}

std::vector<TranscriptSegment> PocketSphinxAudioAnalyzer::transcribeIn(
    const std::filesystem::path& file, ClipID clip, const std::optional<std::string>& language) const {
    if (!language || *language == SpeechLanguage::autoLanguage) return transcribe(file, clip);
    const std::optional<std::string> locale = locales_.supportedLocale(*language);
    if (!locale) throw SpeechLanguageError::unknownLanguage(*language);
    locales_.prepare(*locale, {*language});
    const std::optional<SpeechModel> model = locales_.model(*locale);
    if (!model) throw SpeechLanguageError::unknownLanguage(*language);
    return transcribeFile(speechAudio(file), clip, *model).segments;
}

std::vector<SpeechLanguageOption> PocketSphinxAudioAnalyzer::speechLanguages() const {
    return locales_.speechLanguages();
}

void PocketSphinxAudioAnalyzer::prepareLanguage(const std::string& language,
                                                const std::set<std::string>& keeping) const {
    locales_.prepareLanguage(language, keeping);
}

std::vector<SoundEvent> PocketSphinxAudioAnalyzer::classifySounds(const std::filesystem::path& file,
                                                                  ClipID clip) const {
    std::vector<SoundEvent> events;
    for (const ClassifiedWindow& window : SoundClassifier::classify(PCMAudio::read(file))) {
        std::vector<SoundEvent> heard = windowEvents(window, clip);
        events.insert(events.end(), std::make_move_iterator(heard.begin()), std::make_move_iterator(heard.end()));
    }
    return mergedEvents(std::move(events));
}

std::vector<double> PocketSphinxAudioAnalyzer::levels(const std::filesystem::path& file,
                                                      const std::vector<TimeRange>& ranges) const {
    if (ranges.empty()) return {};
    return PCMAudio::read(file).levels(ranges);
}

} // namespace tarnix
