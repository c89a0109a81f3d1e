#include "platform/pocket_sphinx_audio_analyzer.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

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

Pass transcribeFile(const PCMAudio& audio, ClipID clip, const SpeechModel& model) {
    PocketSphinxDecoder decoder(model);
    Pass pass;
    std::vector<double> confidences;
    std::vector<std::string> texts;
    std::vector<std::int16_t> samples;
    for (const TimeRange& stretch : voicedStretches(audio)) {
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
            confidences.push_back(word.confidence);
            const double start = stretch.start + word.start;
            segment.words.push_back({{start, std::max(stretch.start + word.end, start + 0.05)}, word.text});
            words.push_back(word.text);
        }
        segment.text = joinWords(words);
        if (segment.text.empty()) continue;
        texts.push_back(segment.text);
        pass.segments.push_back(std::move(segment));
    }
    for (const std::string& text : texts) pass.text += (pass.text.empty() ? "" : " ") + text;
    if (!confidences.empty())
        pass.confidence =
            std::accumulate(confidences.begin(), confidences.end(), 0.0) / static_cast<double>(confidences.size());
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

std::vector<SpeechLanguageOption> PocketSphinxAudioAnalyzer::languageOptions() const {
    return locales_.languageOptions();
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
