#include "core/search/index_loader.h"

#include <utility>

#include "core/studio/studio.h"

namespace tarnix {

bool IndexLoader::holds(const std::vector<ProjectID>& projects) const {
    return !stale && !projects.empty() && projects == loaded;
}

void IndexLoader::load(const std::optional<std::vector<ProjectID>>& projects) {
    if (running_ && running_->epoch == epoch && (!projects || running_->projects == projects)) return;
    // Loads are calls on the main thread, so one started inside another's
    // build runs to its end first; the outer one's record comes back after.
    struct Record {
        IndexLoader& loader;
        std::optional<Running> previous;
        ~Record() { loader.running_ = std::move(previous); }
    } record{*this, std::exchange(running_, Running{projects, epoch})};

    const std::vector<ProjectID> target = projects ? *projects : loaded;
    if (holds(target) || !build) return;
    const std::int64_t started = epoch;
    if (!build(target)) return;
    loaded = target;
    stale = epoch != started;
    if (stale) ++epoch;
}

const SearchIndex& loadedIndex(Studio& studio, const std::vector<ProjectID>& projects) {
    indexLoader(studio).load(projects);
    return studio.index;
}

void loadIndex(Studio& studio, const std::optional<std::vector<ProjectID>>& projects) {
    indexLoader(studio).load(projects);
}

void markIndexStale(Studio& studio) { indexLoader(studio).markStale(); }

} // namespace tarnix
