#include "platform/pocket_sphinx_decoder.h"

#include <algorithm>
#include <mutex>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include "domain/base/text.h"

namespace tarnix {

namespace {

// pocketsphinx counts time in frames of 10 ms.
constexpr double frameSeconds = 0.01;

// The most states the search keeps active in one frame.
constexpr const char* maxStatesPerFrame = "10000";

// Silences, sentence marks and noises ("<sil>", "</s>", "[NOISE]", "+um+")
// are not words; an alternative pronunciation is marked "word(2)".
std::optional<std::string> spokenWord(const char* raw) {
    std::string word = raw == nullptr ? std::string() : std::string(raw);
    if (word.empty() || word[0] == '<' || word[0] == '[' || word[0] == '+') return std::nullopt;
    if (const std::size_t paren = word.find('('); paren != std::string::npos && paren > 0) word.resize(paren);
    return word;
}

} // namespace

struct PocketSphinxDecoder::Decoder {
    ps_decoder_t* decoder = nullptr;
    // A decoder numbers its frames on from one utterance to the next; this is
    // the first frame of the current one.
    int firstFrame = 0;
    bool inUtterance = false;
    ~Decoder() {
        if (decoder != nullptr) ps_free(decoder);
    }
};

PocketSphinxDecoder::PocketSphinxDecoder(const SpeechModel& model, Decoding decoding)
    : decoder_(std::make_unique<Decoder>()) {
    // The library's log is one file for the whole process, which a decoder
    // naming a log of its own closes under another thread writing to it:
    // it is turned off once, and no decoder names one.
    static std::once_flag silenced;
    std::call_once(silenced, [] { err_set_logfp(nullptr); });
    cmd_ln_t* config = nullptr;
    {
        // Parsing the arguments builds global tables that are not safe to
        // build from two threads at once. Loading the models, which takes
        // a second or more, is each decoder's own and runs unlocked, so
        // that recognisers starting together do not queue behind it.
        static std::mutex configuring;
        std::lock_guard lock(configuring);
        // Silence stays in the features so that word times count from the
        // start of the audio fed. The search keeps at most 10,000 states
        // active a frame, against the library's 30,000: on four minutes of
        // synthetic speech 2 of 727 words came out otherwise, and hearing
        // took about a sixth less time, hearing being over half of what
        // indexing spends.
        config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", model.acousticModel.c_str(), "-lm",
                             model.languageModel.c_str(), "-dict", model.dictionary.c_str(), "-remove_silence", "no",
                             "-bestpath", "yes", "-fwdflat", decoding == Decoding::thorough ? "yes" : "no", "-maxhmmpf",
                             maxStatesPerFrame, nullptr);
    }
    if (config != nullptr) decoder_->decoder = ps_init(config);
    if (config != nullptr) cmd_ln_free_r(config);
    if (decoder_->decoder == nullptr)
        throw Error(format("The speech model for %s could not be loaded.", model.locale.c_str()));
}

PocketSphinxDecoder::~PocketSphinxDecoder() = default;

void PocketSphinxDecoder::startUtterance() {
    // pocketsphinx refuses to start an utterance while one is open.
    dropUtterance();
    ps_start_utt(decoder_->decoder);
    decoder_->inUtterance = true;
}

void PocketSphinxDecoder::dropUtterance() {
    if (decoder_->inUtterance) endUtterance();
}

void PocketSphinxDecoder::feed(std::span<const std::int16_t> samples) {
    ps_process_raw(decoder_->decoder, samples.data(), samples.size(), FALSE, FALSE);
}

std::string PocketSphinxDecoder::partialText() {
    std::int32_t score = 0;
    const char* hypothesis = ps_get_hyp(decoder_->decoder, &score);
    return hypothesis == nullptr ? std::string() : std::string(hypothesis);
}

std::vector<RecognizedWord> PocketSphinxDecoder::endUtterance() {
    ps_end_utt(decoder_->decoder);
    decoder_->inUtterance = false;
    logmath_t* logmath = ps_get_logmath(decoder_->decoder);
    std::vector<RecognizedWord> words;
    for (ps_seg_t* segment = ps_seg_iter(decoder_->decoder); segment != nullptr; segment = ps_seg_next(segment)) {
        std::optional<std::string> word = spokenWord(ps_seg_word(segment));
        if (!word) continue;
        int first = 0, last = 0;
        ps_seg_frames(segment, &first, &last);
        std::int32_t acoustic = 0, language = 0, backoff = 0;
        const double posterior = logmath_exp(logmath, ps_seg_prob(segment, &acoustic, &language, &backoff));
        first = std::max(0, first - decoder_->firstFrame);
        last = std::max(first, last - decoder_->firstFrame);
        words.push_back(
            {std::move(*word), first * frameSeconds, (last + 1) * frameSeconds, std::clamp(posterior, 0.0, 1.0)});
    }
    decoder_->firstFrame += ps_get_n_frames(decoder_->decoder);
    return words;
}

} // namespace tarnix
