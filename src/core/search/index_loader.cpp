#include "core/search/index_loader.h"

#include <algorithm>

#include "core/footage/search_scope.h"
#include "core/search/index_refresh.h"
#include "core/search/projects_in_scope.h"
#include "core/search/search_state.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"

namespace tarnix {

bool IndexLoader::holds(const std::vector<ProjectID>& projects) const {
    return !stale && !projects.empty() && projects == loaded;
}

void IndexLoader::load(const std::optional<std::vector<ProjectID>>& projects) {
    if (running_) {
        if (running_->epoch == epoch && (!projects || running_->projects == projects)) return;
        // Everything runs on the main thread, so this call comes from inside
        // the running build: it cannot wait for it, it can only follow it.
        waiting_.push_back(projects);
        return;
    }
    run(projects);
    while (!waiting_.empty()) {
        const std::optional<std::vector<ProjectID>> next = waiting_.front();
        waiting_.erase(waiting_.begin());
        run(next);
    }
}

void IndexLoader::run(const std::optional<std::vector<ProjectID>>& projects) {
    running_ = Running{projects, epoch};
    const std::vector<ProjectID> target = projects ? *projects : ahead_ ? ahead_->first.projects : loaded;
    const std::int64_t started = epoch;
    const bool built = !holds(target) && buildNow(target);
    running_.reset();
    if (!built) return;
    loaded = target;
    stale = epoch != started;
    if (stale) ++epoch;
}

bool IndexLoader::buildNow(const std::vector<ProjectID>& target) {
    if (std::optional<std::pair<Ahead, std::int64_t>> ahead = std::exchange(ahead_, std::nullopt)) {
        if (ahead->second == epoch && ahead->first.projects == target) return ahead->first.finish();
        ahead->first.stop.request_stop();
    }
    return build && build(target);
}

void IndexLoader::loadAhead(Ahead ahead) {
    if (ahead_) ahead_->first.stop.request_stop();
    ahead_.emplace(std::move(ahead), epoch);
}

bool IndexLoader::aheadRead(const std::stop_source& stop) {
    if (!ahead_ || ahead_->first.stop != stop) return false;
    if (ahead_->second != epoch) {
        ahead_.reset();
        return true;
    }
    const std::vector<ProjectID> projects = ahead_->first.projects;
    load(projects);
    return false;
}

IndexLoader& indexLoader(Studio& studio) {
    std::unique_ptr<IndexLoader>& loader = studio.search.loader;
    if (!loader) {
        loader = std::make_unique<IndexLoader>();
        // The loader lives and dies with the studio, so it may hold it.
        loader->build = [&studio](const std::vector<ProjectID>& projects) { return reloadIndex(studio, projects); };
    }
    return *loader;
}

const SearchIndex& loadedIndex(Studio& studio, const std::vector<ProjectID>& projects) {
    indexLoader(studio).load(projects);
    return *studio.search.index;
}

void ensureIndexLoaded(Studio& studio, ProjectID project) {
    // Clips finished since the last fold are in the store but not yet in
    // the index; the command must not answer without them.
    foldPendingNow(studio);
    IndexLoader& loader = indexLoader(studio);
    if (!loader.stale && std::find(loader.loaded.begin(), loader.loaded.end(), project) != loader.loaded.end()) return;
    std::vector<ProjectID> projects = projectsInScope(*studio.store, searchScope(studio));
    if (std::find(projects.begin(), projects.end(), project) == projects.end()) projects.push_back(project);
    loader.load(projects);
    // A load whose reads ran ahead misses the clips finished since they
    // began; they waited for it.
    foldPendingNow(studio);
}

void loadIndex(Studio& studio, const std::optional<std::vector<ProjectID>>& projects) {
    indexLoader(studio).load(projects);
}

void markIndexStale(Studio& studio) { indexLoader(studio).markStale(); }

} // namespace tarnix
