#include "core/studio/inference_settings.h"

#include <cstdlib>
#include <optional>

#include "domain/base/text.h"

namespace tarnix {

namespace {

std::optional<std::int64_t> environmentInteger(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return wholeNumberFromText(value);
}

} // namespace

InferenceSettings inferenceSettings(std::int64_t batchSize) {
    InferenceSettings settings;
    settings.threads = environmentInteger("TARNIX_INFERENCE_THREADS").value_or(batchSize <= 1 ? 2 : 1);
    settings.linger =
        std::chrono::milliseconds(environmentInteger("TARNIX_INFERENCE_LINGER_MS").value_or(batchSize > 4 ? 15 : 3));
    return settings;
}

} // namespace tarnix
