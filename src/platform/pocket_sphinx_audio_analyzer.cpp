#include "platform/pocket_sphinx_audio_analyzer.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <future>
#include <iterator>
#include <mutex>
#include <numeric>
#include <optional>
#include <span>
#include <utility>

#include "domain/base/cores.h"
#include "domain/base/freed_memory.h"
#include "domain/base/log.h"
#include "domain/base/reading_now.h"
#include "domain/base/stopping.h"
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
constexpr double longestUtterance = 15;

// The stretches of the audio that are louder than its quiet background, so
// that each becomes one utterance with a known start. A stretch that would
// run longer than an utterance may is cut at its quietest moment past its
// middle, most likely between two words.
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
    std::size_t first = 0; // the first frame of the last stretch
    for (std::size_t i = 0; i < decibels.size(); ++i) {
        if (decibels[i] < threshold) continue;
        const double start = static_cast<double>(i) * activityFrameSeconds;
        const double end = start + activityFrameSeconds;
        if (stretches.empty() || start - stretches.back().end > longestPause) {
            stretches.push_back({start, end});
            first = i;
        } else if (end - stretches.back().start <= longestUtterance) {
            stretches.back().end = end;
        } else {
            const auto from = decibels.begin() + static_cast<std::ptrdiff_t>(first + (i - first) / 2);
            const auto quietest = static_cast<std::size_t>(
                std::min_element(from, decibels.begin() + static_cast<std::ptrdiff_t>(i)) - decibels.begin());
            stretches.back().end = static_cast<double>(quietest) * activityFrameSeconds;
            first = quietest + 1;
            stretches.push_back({static_cast<double>(first) * activityFrameSeconds, end});
        }
    }
    // Padded on each side by at most half the gap to the next, so that no
    // sound is heard in two utterances.
    const double duration = audio.duration();
    std::vector<TimeRange> padded;
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        const double before = i == 0 ? padding : (stretches[i].start - stretches[i - 1].end) / 2;
        const double after = i + 1 == stretches.size() ? padding : (stretches[i + 1].start - stretches[i].end) / 2;
        padded.push_back({std::max(0.0, stretches[i].start - std::min(padding, before)),
                          std::min(duration, stretches[i].end + std::min(padding, after))});
    }
    return padded;
}

// Speech of at least twice this many voiced seconds is heard in pieces of
// about this much or more, each by a recogniser of its own, so that the
// transcript does not depend on how the pieces were scheduled; each
// recogniser starts from the model's initial means rather than those of the
// piece before, which a few seconds of speech make up for. Shorter speech is
// heard in one piece.
constexpr double pieceSpeech = 12;

// A recogniser holds about 110 MB while it hears, its models loaded and
// its search under way. Helpers hear a clip's speech beside its own thread
// while fewer than this many recognisers hear across the process, and only
// on spare cores: a long interview's speech is heard in under half a
// gigabyte however many cores the computer has, where a recogniser per core
// took 2 GB on 15 cores. Each clip in the audio stage hears on its own
// thread whatever the count.
constexpr std::int64_t mostRecognisers = 4;

std::int64_t recognisersAtOnce() { return std::min(mostRecognisers, usableCores()); }

// The recognisers hearing now, across the process, and a signal each time
// one of them ends; and the helper threads running, for every clip, which
// are as many as may hear beside one clip's own. A thread keeps the
// allocator's arena it freed its recognisers into, about a recogniser's
// worth of free memory: a helper for every piece held gigabytes for an
// hour's interview, and helpers of their own for every clip heard at once
// would hold that much for each.
struct Recognisers {
    std::mutex mutex;
    std::condition_variable ended;
    std::int64_t hearing = 0;
    std::int64_t helpers = 0;
};

Recognisers& recognisers() {
    static Recognisers shared;
    return shared;
}

// Counts a recogniser for as long as it hears, from a count reserved for it
// ahead or from its start.
struct Hearing {
    explicit Hearing(bool reserved = false) {
        if (reserved) return;
        const std::lock_guard lock(recognisers().mutex);
        recognisers().hearing += 1;
    }
    ~Hearing() {
        {
            const std::lock_guard lock(recognisers().mutex);
            recognisers().hearing -= 1;
        }
        recognisers().ended.notify_all();
    }
    Hearing(const Hearing&) = delete;
    Hearing& operator=(const Hearing&) = delete;
};

// Counts a helper thread for as long as it runs, from a place taken for it
// ahead (takeHelperPlace).
struct HelperPlace {
    HelperPlace() = default;
    ~HelperPlace() {
        const std::lock_guard lock(recognisers().mutex);
        recognisers().helpers -= 1;
    }
    HelperPlace(const HelperPlace&) = delete;
    HelperPlace& operator=(const HelperPlace&) = delete;
};

// Whether another helper thread may start, counted from now on if so.
bool takeHelperPlace() {
    const std::lock_guard lock(recognisers().mutex);
    if (recognisers().helpers >= recognisersAtOnce() - 1) return false;
    recognisers().helpers += 1;
    return true;
}

// The index of the first stretch of each piece: the stretch edges nearest
// to equal shares of the voiced time, as many shares as whole pieces of
// pieceSpeech fit in it.
std::vector<std::size_t> pieceStarts(const std::vector<TimeRange>& stretches) {
    std::vector<double> before{0}; // the voiced time before each stretch edge
    for (const TimeRange& stretch : stretches) before.push_back(before.back() + stretch.end - stretch.start);
    const double voiced = before.back();
    const auto count = std::max<std::size_t>(1, static_cast<std::size_t>(voiced / pieceSpeech));
    std::vector<std::size_t> starts{0};
    for (std::size_t piece = 1; piece < count; ++piece) {
        const double share = voiced * static_cast<double>(piece) / static_cast<double>(count);
        auto at = static_cast<std::size_t>(std::ranges::lower_bound(before, share) - before.begin());
        if (at > 0 && share - before[at - 1] < before[at] - share) --at;
        if (at > starts.back() && at < stretches.size()) starts.push_back(at);
    }
    return starts;
}

// The segments a recogniser of its own hears in the stretches, in order, and
// the confidence of every word it recognised.
struct Heard {
    std::vector<TranscriptSegment> segments;
    std::vector<double> confidences;
};

// An utterance is fed in pieces this long, and a stop request is looked at
// between them: a whole utterance takes the recogniser seconds.
constexpr std::size_t feedSamples = PocketSphinxDecoder::sampleRate / 4;

Heard hear(const PCMAudio& audio, ClipID clip, const SpeechModel& model, std::span<const TimeRange> stretches,
           std::stop_token stop) {
    // A recogniser takes a quarter of a second and more to load.
    throwIfStopped(stop);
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
        for (std::size_t fed = 0; fed < samples.size(); fed += feedSamples) {
            throwIfStopped(stop);
            decoder.feed(std::span(samples).subspan(fed, std::min(feedSamples, samples.size() - fed)));
        }
        throwIfStopped(stop);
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

// Helpers hear at the lowest priority: they are there for cores nobody else
// wants, such as those the visual lanes leave as they end; beside busy cores
// they would only slow what runs there, the clip's own thread included.
constexpr int helperNiceSteps = 19;

// The pieces of one clip's speech, each taken once and in order: the clip's
// own thread takes the next whenever it is done with one, and helper threads
// take them beside it whenever the recognisers hearing leave room, at the
// start or as soon as another recogniser ends.
class PieceQueue {
public:
    explicit PieceQueue(std::size_t count) : count_(count) {}

    // The next piece for the clip's own thread, which counts as hearing
    // already; none when every piece is taken.
    std::optional<std::size_t> takeHere() {
        std::optional<std::size_t> piece;
        bool last = false;
        {
            const std::lock_guard lock(recognisers().mutex);
            if (next_ < count_) piece = next_++;
            last = next_ == count_;
        }
        // The helpers still waiting for a core have nothing left to take.
        if (last) recognisers().ended.notify_all();
        return piece;
    }

    // Waits for room for one more recogniser and the next piece, and counts
    // a recogniser for it; none when every piece is taken.
    std::optional<std::size_t> takeAside() {
        Recognisers& shared = recognisers();
        std::unique_lock lock(shared.mutex);
        shared.ended.wait(lock, [&] { return next_ == count_ || shared.hearing < recognisersAtOnce(); });
        if (next_ == count_) return std::nullopt;
        shared.hearing += 1;
        return next_++;
    }

    // Whether a piece is left to take.
    bool left() {
        const std::lock_guard lock(recognisers().mutex);
        return next_ < count_;
    }

    // No piece is taken after this.
    void close() {
        {
            const std::lock_guard lock(recognisers().mutex);
            next_ = count_;
        }
        recognisers().ended.notify_all();
    }

private:
    const std::size_t count_;
    std::size_t next_ = 0; // guarded by the recognisers' mutex
};

Heard hearInPieces(const PCMAudio& audio, ClipID clip, const SpeechModel& model, std::span<const TimeRange> all,
                   const std::vector<std::size_t>& starts, std::stop_token stop) {
    const auto piece = [&](std::size_t index) {
        const std::size_t end = index + 1 < starts.size() ? starts[index + 1] : all.size();
        return all.subspan(starts[index], end - starts[index]);
    };
    std::vector<Heard> pieces(starts.size());
    PieceQueue queue(starts.size());
    // Helpers, each taking the next piece as it is done with one, start
    // while the process has places for them: now, or between this thread's
    // pieces as other clips' helpers end. Their threads are joined when the
    // futures go, however this one ends; one that fails leaves the pieces
    // to nobody.
    std::vector<std::future<void>> helpers;
    helpers.reserve(starts.size());
    // The clip's file as this thread reads it, told by the helpers too, so
    // that a crash on one is counted against the clip.
    const ReadingNow reading = currentReadingNow();
    const auto addHelpers = [&] {
        while (helpers.size() + 1 < starts.size() && queue.left() && takeHelperPlace()) {
            const auto helper = [&] {
                const HelperPlace place;
                const ReadingMark told(reading);
                lowerThreadPriority(helperNiceSteps);
                try {
                    while (const std::optional<std::size_t> index = queue.takeAside()) {
                        const Hearing counted(true);
                        pieces[*index] = hear(audio, clip, model, piece(*index), stop);
                    }
                } catch (...) {
                    queue.close();
                    throw;
                }
            };
            try {
                helpers.push_back(std::async(std::launch::async, helper));
            } catch (...) {
                // No thread took the place.
                const HelperPlace unused;
                throw;
            }
        }
    };
    try {
        addHelpers();
        while (const std::optional<std::size_t> index = queue.takeHere()) {
            pieces[*index] = hear(audio, clip, model, piece(*index), stop);
            addHelpers();
        }
    } catch (...) {
        queue.close();
        throw;
    }
    for (std::future<void>& helper : helpers) helper.get();
    // What the helpers' recognisers freed goes back to the system now, not
    // at the next clip's start: after a long interview what comes next may
    // be no clip at all but a sync pass, which reads the sound of every
    // clip. A trim takes a few tens of milliseconds against the minutes
    // such speech takes to hear.
    if (!helpers.empty()) releaseFreedMemory();
    Heard heard;
    for (Heard& one : pieces) {
        std::ranges::move(one.segments, std::back_inserter(heard.segments));
        heard.confidences.insert(heard.confidences.end(), one.confidences.begin(), one.confidences.end());
    }
    return heard;
}

Pass transcribeFile(const PCMAudio& audio, ClipID clip, const SpeechModel& model, std::stop_token stop) {
    const std::vector<TimeRange> stretches = voicedStretches(audio);
    const Hearing self;
    Heard heard = hearInPieces(audio, clip, model, stretches, pieceStarts(stretches), stop);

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
    return transcribeAnyLanguage(file, clip, {});
}

std::vector<TranscriptSegment> PocketSphinxAudioAnalyzer::transcribeAnyLanguage(const std::filesystem::path& file,
                                                                                ClipID clip,
                                                                                std::stop_token stop) const {
    const std::string initial = locales_.defaultLocale();
    locales_.prepare(initial, {});
    const PCMAudio audio = speechAudio(file);
    const auto pass = [&](const std::string& locale) {
        std::optional<SpeechModel> model = locales_.model(locale);
        if (!model) throw SpeechLanguageError::unknownLanguage(locale);
        return transcribeFile(audio, clip, *model, stop);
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
            // A language that fails to load is one less alternative; a stop
            // ends the search.
            throwIfStopped(stop);
        }
    }
    return std::move(best.segments);
}

std::vector<TranscriptSegment> PocketSphinxAudioAnalyzer::transcribeIn(const std::filesystem::path& file, ClipID clip,
                                                                       const std::optional<std::string>& language,
                                                                       std::stop_token stop) const {
    if (!language || *language == SpeechLanguage::autoLanguage) return transcribeAnyLanguage(file, clip, stop);
    const std::optional<std::string> locale = locales_.supportedLocale(*language);
    if (!locale) throw SpeechLanguageError::unknownLanguage(*language);
    locales_.prepare(*locale, {*language});
    const std::optional<SpeechModel> model = locales_.model(*locale);
    if (!model) throw SpeechLanguageError::unknownLanguage(*language);
    return transcribeFile(speechAudio(file), clip, *model, stop).segments;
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
