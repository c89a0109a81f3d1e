/*
 * Stores a verdict on a shot with the query's vector, trains an adapter from stored feedback, and
 * keeps the adapter in use in the studio's search state. Training and the first read both fill the
 * same matrix and loaded flag.
 */
#include "core/search/feedback_commands.h"

#include <exception>

#include "core/search/query_vector_cache.h"
#include "core/search/query_vector_commands.h"
#include "core/search/search_adapter.h"
#include "core/search/search_state.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "domain/base/text.h"
#include "store/feedback.h"
#include "store/studio_store.h"

namespace tarnix {

void recordFeedback(Studio& studio, std::string_view query, ShotID shot, bool positive) {
    const std::string text(trimmedSpacesAndTabs(query));
    if (text.empty()) return;
    // Computed before the transaction, so a failing embedder leaves the earlier row in place.
    const std::vector<float> vector = queryVector(studio, text, {}, "generic");
    studio.store->transaction([&] {
        deleteFeedback(*studio.store, text, shot);
        addFeedback(*studio.store, text, vector, shot, positive);
    });
}

std::int64_t trainAdapter(Studio& studio, const std::optional<std::string>& leavingOut, float lambda) {
    return runCommand(studio, "train_adapter", std::nullopt, [&] {
        TrainedAdapter trained = trainStoredAdapter(*studio.store, leavingOut, lambda);
        if (trained.matrix) studio.search.queryVectors->clear();
        studio.search.adapterMatrix = std::move(trained.matrix);
        // Set even when no matrix came out, so that adapter() answers none without asking the
        // store.
        studio.search.adapterLoaded = true;
        return trained.samples;
    });
}

// The reference is to the studio's own field, so a later training changes what it shows.
const std::optional<std::vector<float>>& adapter(Studio& studio) {
    if (studio.search.adapterLoaded) return studio.search.adapterMatrix;
    try {
        // The argument picks the overload that reads the store, not this function again.
        std::optional<Adapter> stored = adapter(*studio.store);
        studio.search.adapterMatrix = stored ? std::optional(std::move(stored->matrix)) : std::nullopt;
    } catch (const std::exception& error) {
        studio.log.error(std::string("reading the search adapter failed: ") + error.what());
        studio.search.adapterMatrix = std::nullopt;
    }
    studio.search.adapterLoaded = true;
    return studio.search.adapterMatrix;
}

} // namespace tarnix
