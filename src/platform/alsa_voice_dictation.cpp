#include "platform/alsa_voice_dictation.h"

#include <pthread.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <memory>
#include <utility>

#include <alsa/asoundlib.h>

#include "domain/base/log.h"
#include "domain/base/text.h"
#include "media/word_joining.h"
#include "platform/dictation_transcript.h"
#include "platform/pocket_sphinx_decoder.h"

namespace tarnix {

namespace {

// A read below -40 dBFS is quiet; half a second of them after speech ends the
// utterance.
constexpr float quietLevel = (-40.0f + 50.0f) / 44.0f;
constexpr std::size_t quietFramesToEnd = PocketSphinxDecoder::sampleRate / 2;

const Logger& dictationLog() {
    static const Logger log("dictation");
    return log;
}

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using Pcm = std::unique_ptr<snd_pcm_t, PcmCloser>;

struct CtlCloser {
    void operator()(snd_ctl_t* ctl) const { snd_ctl_close(ctl); }
};
using Ctl = std::unique_ptr<snd_ctl_t, CtlCloser>;

bool hasSoundCard() {
    int card = -1;
    return snd_card_next(&card) == 0 && card >= 0;
}

// Without waiting for a device another program holds.
bool captureOpens(const std::string& device) {
    snd_pcm_t* raw = nullptr;
    if (snd_pcm_open(&raw, device.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0) return false;
    Pcm(raw).reset();
    return true;
}

// The card behind the "default" control, when it is a card.
std::optional<int> defaultCard() {
    snd_ctl_t* raw = nullptr;
    if (snd_ctl_open(&raw, "default", 0) < 0) return std::nullopt;
    Ctl ctl(raw);
    snd_ctl_card_info_t* info = nullptr;
    snd_ctl_card_info_alloca(&info);
    if (snd_ctl_card_info(ctl.get(), info) < 0) return std::nullopt;
    return snd_ctl_card_info_get_card(info);
}

Pcm openCapture(const std::string& device) {
    snd_pcm_t* raw = nullptr;
    const int opened = snd_pcm_open(&raw, device.c_str(), SND_PCM_STREAM_CAPTURE, 0);
    if (opened == -EACCES || opened == -EPERM) throw DictationError(DictationError::Kind::notPermitted);
    if (opened < 0) throw DictationError(DictationError::Kind::noInputDevice);
    Pcm pcm(raw);
    // ALSA converts from whatever the device records to what the recogniser
    // hears; a device it cannot convert from has no usable format.
    if (snd_pcm_set_params(pcm.get(), SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                           PocketSphinxDecoder::sampleRate, 1, 500000) < 0)
        throw DictationError(DictationError::Kind::noInputDevice);
    return pcm;
}

// True on a listening thread: stop() called from the sink must not wait
// for the thread it runs on.
thread_local bool onListeningThread = false;

// Reads the device until stopped, turning what it hears into updates.
void listen(std::stop_token stopping, Pcm pcm, std::unique_ptr<PocketSphinxDecoder> decoder, DictationSink sink,
            std::atomic<bool>& listening, KeptDecoder& kept, const SpeechModel& model) {
    onListeningThread = true;
    // ALSA's file plugin writes what it hears to its file, which may be a
    // pipe: a reader of it that goes away ends this dictation, not the
    // application.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    std::exception_ptr failure;
    try {
        DictationTranscript transcript;
        std::vector<std::int16_t> buffer(AlsaVoiceDictation::framesPerRead);
        DictationUpdate last;
        bool heardSpeech = false;
        std::size_t quietFrames = 0;
        std::string partial;
        bool reading = true;
        const auto deliver = [&](DictationUpdate update) {
            last = std::move(update);
            return sink.update(last);
        };
        decoder->startUtterance();
        const auto endUtterance = [&](float level) {
            std::vector<std::string> words;
            for (const RecognizedWord& word : decoder->endUtterance()) words.push_back(word.text);
            heardSpeech = false;
            quietFrames = 0;
            partial.clear();
            return deliver(transcript.result(joinWords(words), true, level));
        };
        float level = 0;
        while (reading && !stopping.stop_requested()) {
            snd_pcm_sframes_t frames = snd_pcm_readi(pcm.get(), buffer.data(), buffer.size());
            if (frames == -EAGAIN) continue;
            if (frames < 0) frames = snd_pcm_recover(pcm.get(), static_cast<int>(frames), 1);
            if (frames < 0) {
                // Unplugged, or its sound server gone: what was heard stays.
                dictationLog().notice(format("the microphone stopped: %s", snd_strerror(static_cast<int>(frames))));
                break;
            }
            const std::span<const std::int16_t> heard(buffer.data(), static_cast<std::size_t>(frames));
            level = AlsaVoiceDictation::inputLevel(heard);
            decoder->feed(heard);
            bool delivered = false;
            if (level >= quietLevel) {
                heardSpeech = true;
                quietFrames = 0;
                std::string now = decoder->partialText();
                if (now != partial) {
                    partial = std::move(now);
                    reading = deliver(transcript.result(partial, false, level));
                    delivered = true;
                }
            } else if (heardSpeech && (quietFrames += heard.size()) >= quietFramesToEnd) {
                reading = endUtterance(level);
                delivered = true;
                decoder->startUtterance();
            }
            // The meter follows the sound at every read, also in silence.
            if (reading && !delivered) reading = deliver({last.text, last.isFinal, level});
        }
        if (reading) {
            if (heardSpeech) reading = endUtterance(level);
            if (reading) sink.update(transcript.end());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    pcm.reset();
    // Before the next start can run: it takes the decoder back.
    kept.keep(model, std::move(decoder));
    listening = false;
    try {
        sink.finish(failure);
    } catch (...) {
        // The reader's own failure has nowhere to go from this thread.
    }
}

} // namespace

AlsaVoiceDictation::AlsaVoiceDictation(SpeechLocales locales) : locales_(std::move(locales)) {
    // The first note should not wait for the model either: it loads now, on
    // a thread of its own, where dictation is possible at all.
    if (!isAvailable()) return;
    if (const std::optional<SpeechModel> model = locales_.model(locales_.defaultLocale())) kept_.prepare(*model);
}

AlsaVoiceDictation::~AlsaVoiceDictation() { stop(); }

bool AlsaVoiceDictation::isAvailable() const {
    return locales_.isInstalled(locales_.defaultLocale()) && (hasSoundCard() || captureOpens("default"));
}

void AlsaVoiceDictation::start(DictationSink sink) {
    std::lock_guard lock(lifecycle_);
    if (listening_) throw DictationError(DictationError::Kind::alreadyRunning);
    // A dictation that ended by itself leaves its finished thread behind.
    if (listener_.joinable()) listener_.join();
    // The device is found out by opening it below: a second opening here
    // would cost a start its time.
    if (!locales_.isInstalled(locales_.defaultLocale())) throw DictationError(DictationError::Kind::unavailable);

    std::optional<std::string> language, input;
    {
        std::lock_guard choices(choices_);
        language = chosenLanguage_;
        input = chosenInput_;
    }
    std::string locale = locales_.defaultLocale();
    if (language) {
        if (std::optional<std::string> chosen = locales_.supportedLocale(*language)) {
            locales_.prepare(*chosen, {*language});
            locale = *chosen;
        }
    }
    locales_.prepare(locale, {});
    const std::optional<SpeechModel> model = locales_.model(locale);
    if (!model) throw SpeechLanguageError::unknownLanguage(locale);
    std::unique_ptr<PocketSphinxDecoder> decoder = kept_.take(*model);

    std::string device = "default";
    if (input) {
        for (const AudioInput& present : inputs())
            if (present.id == *input) device = *input;
    }
    Pcm pcm;
    try {
        pcm = openCapture(device);
    } catch (...) {
        kept_.keep(*model, std::move(decoder));
        throw;
    }
    listening_ = true;
    listener_ = std::jthread(listen, std::move(pcm), std::move(decoder), std::move(sink), std::ref(listening_),
                             std::ref(kept_), *model);
}

void AlsaVoiceDictation::stop() {
    // The sink may stop the dictation from the listening thread, which cannot
    // wait for itself: it ends after the update it is delivering.
    if (onListeningThread) {
        // Only the listening thread of this dictation can be running here:
        // a sink belongs to the one dictation that calls it.
        listener_.request_stop();
        return;
    }
    std::lock_guard lock(lifecycle_);
    if (!listener_.joinable()) return;
    listener_.request_stop();
    listener_.join();
}

std::vector<AudioInput> AlsaVoiceDictation::inputs() const {
    std::vector<AudioInput> found;
    const std::optional<int> defaultIndex = defaultCard();
    for (int card = -1; snd_card_next(&card) == 0 && card >= 0;) {
        snd_ctl_t* raw = nullptr;
        if (snd_ctl_open(&raw, format("hw:%d", card).c_str(), 0) < 0) continue;
        Ctl ctl(raw);
        snd_ctl_card_info_t* cardInfo = nullptr;
        snd_ctl_card_info_alloca(&cardInfo);
        if (snd_ctl_card_info(ctl.get(), cardInfo) < 0) continue;
        bool firstOfCard = true;
        for (int device = -1; snd_ctl_pcm_next_device(ctl.get(), &device) == 0 && device >= 0;) {
            snd_pcm_info_t* pcmInfo = nullptr;
            snd_pcm_info_alloca(&pcmInfo);
            snd_pcm_info_set_device(pcmInfo, static_cast<unsigned>(device));
            snd_pcm_info_set_subdevice(pcmInfo, 0);
            snd_pcm_info_set_stream(pcmInfo, SND_PCM_STREAM_CAPTURE);
            if (snd_ctl_pcm_info(ctl.get(), pcmInfo) < 0) continue; // plays only
            // The card's id survives renumbering when cards come and go.
            found.push_back({format("plughw:CARD=%s,DEV=%d", snd_ctl_card_info_get_id(cardInfo), device),
                             format("%s: %s", snd_ctl_card_info_get_name(cardInfo), snd_pcm_info_get_name(pcmInfo)),
                             firstOfCard && defaultIndex == card});
            firstOfCard = false;
        }
    }
    return found;
}

void AlsaVoiceDictation::chooseInput(const std::optional<std::string>& id) {
    std::lock_guard lock(choices_);
    chosenInput_ = id;
}

void AlsaVoiceDictation::chooseLanguage(const std::optional<std::string>& language) {
    std::lock_guard lock(choices_);
    chosenLanguage_ = language == SpeechLanguage::autoLanguage ? std::nullopt : language;
}

float AlsaVoiceDictation::inputLevel(std::span<const std::int16_t> samples) {
    if (samples.empty()) return 0;
    double sum = 0;
    for (std::int16_t sample : samples) {
        const double value = sample / 32768.0;
        sum += value * value;
    }
    const double meanSquare = sum / static_cast<double>(samples.size());
    if (!(meanSquare > 0)) return 0;
    return static_cast<float>(std::clamp((20 * std::log10(std::sqrt(meanSquare)) + 50) / 44, 0.0, 1.0));
}

} // namespace tarnix
