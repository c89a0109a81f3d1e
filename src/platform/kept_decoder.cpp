#include "platform/kept_decoder.h"

#include <thread>
#include <utility>

namespace tarnix {

KeptDecoder::KeptDecoder(Loader load) : load_(std::move(load)) {}

std::unique_ptr<PocketSphinxDecoder> KeptDecoder::loadDecoder(const SpeechModel& model) {
    return std::make_unique<PocketSphinxDecoder>(model, PocketSphinxDecoder::Decoding::live);
}

void KeptDecoder::prepare(const SpeechModel& model) {
    std::lock_guard lock(kept_->mutex);
    if (kept_->loading || (kept_->decoder && kept_->model == model)) return;
    kept_->loading = true;
    kept_->model = model;
    kept_->decoder.reset();
    // Detached, holding what it fills: the keeper may go before it ends.
    std::thread([kept = kept_, load = load_, model] {
        std::unique_ptr<PocketSphinxDecoder> loaded;
        try {
            loaded = load(model);
        } catch (...) {
            // Nobody waits for this load; a take loads again and reports it.
        }
        std::lock_guard done(kept->mutex);
        kept->decoder = std::move(loaded);
        kept->loading = false;
        kept->settled.notify_all();
    }).detach();
}

std::unique_ptr<PocketSphinxDecoder> KeptDecoder::take(const SpeechModel& model) {
    {
        std::unique_lock lock(kept_->mutex);
        kept_->settled.wait(lock, [this] { return !kept_->loading; });
        if (kept_->decoder && kept_->model == model) return std::move(kept_->decoder);
    }
    return load_(model);
}

void KeptDecoder::keep(const SpeechModel& model, std::unique_ptr<PocketSphinxDecoder> decoder) {
    if (!decoder) return;
    // Here, after a dictation, rather than at the next one's start: ending
    // an utterance finishes its search.
    decoder->dropUtterance();
    std::unique_lock lock(kept_->mutex);
    kept_->settled.wait(lock, [this] { return !kept_->loading; });
    kept_->model = model;
    kept_->decoder = std::move(decoder);
}

} // namespace tarnix
