#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "core/indexing/indexer.h"

namespace tarnix {

// Work queued or running in the visual, audio, face and speaker stages.
// Proxies do not count: writing them never keeps a run open.
std::int64_t pendingWork(const Indexer::State& state);
bool isIdle(Indexer& indexer);

// The progress snapshot at the given instant.
IndexProgress progressAt(const Indexer::State& state, LaneTuner::Instant now);
IndexProgress progress(Indexer& indexer);

IndexerQueues queues(Indexer& indexer);

// Hands the event to every open stream; never waits for a reader.
void emit(Indexer& indexer, const IndexEvent& event);
// For callers that already hold the indexer's state.
void emitTo(const Indexer::State& state, const IndexEvent& event);

// One listener's events, from its opening on; closing it (destroying it)
// stops them. It must not outlive its indexer.
class IndexEventStream {
public:
    explicit IndexEventStream(Indexer& indexer);
    IndexEventStream(IndexEventStream&& other) noexcept;
    IndexEventStream& operator=(IndexEventStream&&) = delete;
    ~IndexEventStream();

    // Waits for the next event; nothing once the stop is requested.
    std::optional<IndexEvent> next(std::stop_token stop = {});

    // Forgets an indexer that is gone already, whose subscribers the
    // stream's end then leaves alone.
    void abandon() { indexer_ = nullptr; }

private:
    Indexer* indexer_;
    std::string key_;
    std::shared_ptr<IndexEventBuffer> buffer_;
};

IndexEventStream events(Indexer& indexer);

} // namespace tarnix
