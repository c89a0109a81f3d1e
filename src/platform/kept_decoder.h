#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/pocket_sphinx_decoder.h"
#include "platform/speech_locales.h"

namespace tarnix {

// One pocketsphinx decoder kept loaded from one dictation to the next.
// Loading a language's model takes a quarter of a second and more, which a
// dictation should not wait for at each start; a kept decoder only begins a
// new utterance. Used from any thread; the decoder itself is lent to one
// dictation at a time.
class KeptDecoder {
public:
    using Loader = std::function<std::unique_ptr<PocketSphinxDecoder>(const SpeechModel&)>;

    explicit KeptDecoder(Loader load = loadDecoder);
    // Does not wait for a load under way, which ends on its own thread and
    // frees what it loaded: a studio closing at quit would otherwise wait
    // seconds for a model nobody will use.
    ~KeptDecoder() = default;
    KeptDecoder(const KeptDecoder&) = delete;
    KeptDecoder& operator=(const KeptDecoder&) = delete;

    // A decoder for dictation: decoding live.
    static std::unique_ptr<PocketSphinxDecoder> loadDecoder(const SpeechModel& model);

    // Loads the model's decoder on a thread of its own, unless it is kept or
    // being loaded already. A failed load is left to the take that needs it,
    // which tries again and throws.
    void prepare(const SpeechModel& model);
    // The model's decoder, to be given back with keep: the kept one (waiting
    // for a load under way), else one loaded now. Throws the load's Error.
    std::unique_ptr<PocketSphinxDecoder> take(const SpeechModel& model);
    // Keeps the model's decoder for the next take, in place of any other,
    // its open utterance dropped.
    void keep(const SpeechModel& model, std::unique_ptr<PocketSphinxDecoder> decoder);

private:
    // Shared with the thread of a load, which may outlive the keeper.
    struct Kept {
        std::mutex mutex;
        std::condition_variable settled;
        bool loading = false;
        // The model of the kept decoder, or of the one being loaded.
        std::optional<SpeechModel> model;
        std::unique_ptr<PocketSphinxDecoder> decoder;
    };

    const Loader load_;
    const std::shared_ptr<Kept> kept_ = std::make_shared<Kept>();
};

} // namespace tarnix
