#include "core/search/warm_up.h"

#include <chrono>
#include <cstddef>
#include <future>
#include <memory>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "core/footage/search_scope.h"
#include "core/search/index_refresh.h"
#include "core/search/projects_in_scope.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "media/embed/embedder.h"

namespace tarnix {

namespace {

struct Load {
    std::shared_ptr<const Embedder> embedder;
    EmbedderTower tower;
};

// Loads loads[next] off the main thread and, back on it, records the run and
// goes on with the one after: a studio closed meanwhile ends the chain.
void warmUpFrom(Studio& studio, std::vector<Load> loads, std::size_t next) {
    if (next == loads.size()) return;
    const Load load = loads[next];
    // Taken here and closed back on the main thread, as runCommand times a
    // body that waits for work elsewhere.
    const auto start = std::chrono::steady_clock::now();
    inBackground(
        studio,
        [load](std::stop_token closing) {
            // Started right before the studio closed: not worth holding the
            // close for a whole load.
            if (!closing.stop_requested()) load.embedder->warmUp(load.tower);
        },
        [loads = std::move(loads), next, start](Studio& studio, std::future<void> outcome) mutable {
            const Load& done = loads[next];
            finishCommand(studio, start, "load_model", done.embedder->name() + " " + std::string(toText(done.tower)));
            try {
                outcome.get();
            } catch (...) {
                // Logged and timed above; the model's first real use reports
                // the error to whoever needs it.
            }
            warmUpFrom(studio, std::move(loads), next + 1);
        });
}

} // namespace

void warmUpModels(Studio& studio) {
    std::vector<Load> loads{{studio.adapters.embedder, EmbedderTower::text}};
    if (studio.adapters.reranker) loads.push_back({studio.adapters.reranker, EmbedderTower::text});
    loads.push_back({studio.adapters.embedder, EmbedderTower::image});
    if (studio.adapters.reranker) loads.push_back({studio.adapters.reranker, EmbedderTower::image});
    warmUpFrom(studio, std::move(loads), 0);
}

void warmUpIndex(Studio& studio) {
    try {
        const std::vector<ProjectID> projects = projectsInScope(*studio.store, searchScope(studio));
        loadIndexAhead(studio, projects);
    } catch (const std::exception& error) {
        // The first command that needs the index loads it and reports.
        studio.log.error(std::string("index not loaded ahead: ") + error.what());
    }
}

} // namespace tarnix
