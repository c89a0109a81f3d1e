#include "core/studio/inference_settings.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

#include "domain/base/text.h"

namespace tarnix {

namespace {

std::optional<std::int64_t> environmentInteger(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return wholeNumberFromText(value);
}

// A count as the queues run it: at least one thread, and no more than an
// int holds, so that the sum cannot overflow.
std::int64_t queueThreads(std::int64_t asked) {
    return std::clamp<std::int64_t>(asked, 1, std::numeric_limits<int>::max() / 2);
}

} // namespace

int InferenceSettings::modelThreads() const {
    return static_cast<int>(queueThreads(threads) + queueThreads(rerankThreads));
}

InferenceSettings inferenceSettings(std::int64_t batchSize) {
    InferenceSettings settings;
    settings.threads = environmentInteger("TARNIX_INFERENCE_THREADS").value_or(batchSize <= 1 ? 2 : 1);
    settings.linger =
        std::chrono::milliseconds(environmentInteger("TARNIX_INFERENCE_LINGER_MS").value_or(batchSize > 4 ? 15 : 3));
    return settings;
}

} // namespace tarnix
