#include "platform/kept_decoder.h"

#include <utility>

namespace tarnix {

KeptDecoder::KeptDecoder(Loader load) : load_(std::move(load)) {}

std::unique_ptr<PocketSphinxDecoder> KeptDecoder::loadDecoder(const SpeechModel& model) {
    return std::make_unique<PocketSphinxDecoder>(model, PocketSphinxDecoder::Decoding::live);
}

void KeptDecoder::prepare(const SpeechModel& model) {
    std::lock_guard lock(mutex_);
    if (loading_ || (decoder_ && model_ == model)) return;
    // Not loading: an earlier loader has left its locked part and is ending.
    if (loader_.joinable()) loader_.join();
    loading_ = true;
    model_ = model;
    decoder_.reset();
    loader_ = std::jthread([this, model] {
        std::unique_ptr<PocketSphinxDecoder> loaded;
        try {
            loaded = load_(model);
        } catch (...) {
            // Nobody waits for this load; a take loads again and reports it.
        }
        std::lock_guard done(mutex_);
        decoder_ = std::move(loaded);
        loading_ = false;
        settled_.notify_all();
    });
}

std::unique_ptr<PocketSphinxDecoder> KeptDecoder::take(const SpeechModel& model) {
    {
        std::unique_lock lock(mutex_);
        settled_.wait(lock, [this] { return !loading_; });
        if (decoder_ && model_ == model) return std::move(decoder_);
    }
    return load_(model);
}

void KeptDecoder::keep(const SpeechModel& model, std::unique_ptr<PocketSphinxDecoder> decoder) {
    if (!decoder) return;
    // Here, after a dictation, rather than at the next one's start: ending
    // an utterance finishes its search.
    decoder->dropUtterance();
    std::unique_lock lock(mutex_);
    settled_.wait(lock, [this] { return !loading_; });
    model_ = model;
    decoder_ = std::move(decoder);
}

} // namespace tarnix
