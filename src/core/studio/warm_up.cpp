#include "core/studio/warm_up.h"

#include <memory>
#include <string>
#include <vector>

#include "core/studio/command_runner.h"

namespace tarnix {

void warmUpModels(Studio& studio) {
    struct Entry {
        std::shared_ptr<const Embedder> embedder;
        EmbedderTower tower;
    };
    std::vector<Entry> entries{{studio.adapters.embedder, EmbedderTower::text}};
    if (studio.adapters.reranker) entries.push_back({studio.adapters.reranker, EmbedderTower::text});
    entries.push_back({studio.adapters.embedder, EmbedderTower::image});
    if (studio.adapters.reranker) entries.push_back({studio.adapters.reranker, EmbedderTower::image});

    for (const Entry& entry : entries) {
        try {
            const std::string detail = entry.embedder->name() + " " + std::string(toText(entry.tower));
            runCommand(studio, "load_model", detail, [&] { entry.embedder->warmUp(entry.tower); });
        } catch (...) {
            // The runner has logged and timed the failed load; the model's
            // first real use reports the error to whoever needs it.
        }
    }
}

} // namespace tarnix
