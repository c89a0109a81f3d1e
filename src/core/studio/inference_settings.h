#pragma once

#include <chrono>
#include <cstdint>

namespace tarnix {

// How the indexer's inference queues are to be made, read from the
// environment once when the studio service is built. The values are passed
// on unbounded: the queue itself raises a thread count below 1 to 1.
struct InferenceSettings {
    std::int64_t threads = 1;
    std::chrono::milliseconds linger{3};
    // The rerank queue always runs on one thread, whatever the environment
    // asks for, and shares the main queue's linger.
    std::int64_t rerankThreads = 1;

    // How many threads run models at once with these settings, each count
    // raised to 1 as the queues raise it: what the cores are shared among.
    int modelThreads() const;

    bool operator==(const InferenceSettings&) const = default;
};

// TARNIX_INFERENCE_THREADS and TARNIX_INFERENCE_LINGER_MS when each holds a
// whole decimal integer (an optional sign and digits, fitting 64 bits);
// otherwise defaults that follow the embedder's batch size: 2 threads for
// batches of one, else 1; a linger of 15 ms for batches above 4, else 3 ms.
InferenceSettings inferenceSettings(std::int64_t batchSize);

} // namespace tarnix
