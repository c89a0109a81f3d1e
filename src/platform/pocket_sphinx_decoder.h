#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "domain/base/error.h"
#include "platform/speech_locales.h"

namespace tarnix {

// A word the recogniser heard, its times in seconds from the start of its
// utterance.
struct RecognizedWord {
    std::string text;
    double start = 0;
    double end = 0;
    double confidence = 0; // the word's posterior probability, 0 to 1

    bool operator==(const RecognizedWord&) const = default;
};

// One pocketsphinx decoder over 16 kHz mono 16-bit samples, fed utterance by
// utterance. A decoder is used by one thread at a time; each file or
// dictation takes its own.
class PocketSphinxDecoder {
public:
    static constexpr int sampleRate = 16000;

    // How an utterance's end is decoded. `thorough` runs pocketsphinx's
    // second, flat-lexicon pass over the whole utterance, which takes a
    // fifth of a second and more when it ends; `live`, for someone waiting
    // on the words as they stop speaking, keeps the first pass's lattice
    // and its best path, which ends in a few tens of milliseconds and hears
    // spoken notes as well (the flat pass trades one wrong word for another
    // as often as it mends one).
    enum class Decoding { thorough, live };

    // Throws Error when the model files do not load.
    explicit PocketSphinxDecoder(const SpeechModel& model, Decoding decoding = Decoding::thorough);
    ~PocketSphinxDecoder();
    PocketSphinxDecoder(const PocketSphinxDecoder&) = delete;
    PocketSphinxDecoder& operator=(const PocketSphinxDecoder&) = delete;

    // Begins an utterance; one left open, as a dictation stopped while
    // someone spoke leaves it, is dropped first.
    void startUtterance();
    // Ends an utterance left open, its words dropped; nothing when none is.
    void dropUtterance();
    void feed(std::span<const std::int16_t> samples);
    // The best words so far in the utterance being fed.
    std::string partialText();
    // Ends the utterance and gives its words, fillers and silences left out.
    std::vector<RecognizedWord> endUtterance();

private:
    struct Decoder;
    std::unique_ptr<Decoder> decoder_;
};

} // namespace tarnix
