#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "domain/base/id.h"

namespace tarnix {

class Studio;
class SearchIndex;

// Decides when the studio's search index must be rebuilt for a list of
// projects, and runs one rebuild at a time. Whoever changes the projects in
// search or their indexed shots marks it stale, so that the next load
// rebuilds even for the same list. It reads nothing itself: `build` is the
// studio's full reload. Lives on the main thread with the studio.
struct IndexLoader {
    // Performs one full rebuild for the list; false when it failed.
    using Build = std::function<bool(const std::vector<ProjectID>&)>;

    // The list of the last successful build, in the order asked for.
    std::vector<ProjectID> loaded;
    // The index no longer shows `loaded` (or was never built).
    bool stale = true;
    // Counts invalidations: a build that finishes under another epoch than
    // it started under leaves the loader stale.
    std::int64_t epoch = 0;
    Build build;

    void markStale() {
        stale = true;
        ++epoch;
    }

    // Whether the index holds exactly `projects`, in that order, and is
    // current. An empty list never counts as loaded.
    bool holds(const std::vector<ProjectID>& projects) const;

    // Brings the index to `projects` (the loaded ones when absent): builds
    // unless they are loaded and fresh. Loads run one at a time: a call made
    // while one runs (from a callback of its build) joins it when it asks
    // for the same list, or for none, under the same epoch; otherwise it is
    // run right after the running load, in the order asked. A load with none
    // asks for the list of a build ahead when one is held. Never throws; a
    // failed build leaves `loaded`, `stale` and `epoch` as they were, so the
    // next load tries again.
    void load(const std::optional<std::vector<ProjectID>>& projects = std::nullopt);

    // Whether a load is running now.
    bool running() const { return running_.has_value(); }

    // A build whose reads run off the main thread while the main thread goes
    // on: `finish` waits for the reads to end and puts their index in place,
    // answering as `build` does.
    struct Ahead {
        std::vector<ProjectID> projects;
        std::function<bool()> finish;
        // Asked to stop when the build is dropped.
        std::stop_source stop;
    };

    // Holds `ahead` as the build of the next load of its list (or of none),
    // which waits for its reads rather than reading again. Any other build,
    // a later loadAhead or a change (markStale) drops it: its reads are asked
    // to stop, or, once the change came after they began, are never used.
    void loadAhead(Ahead ahead);

    // On the main thread once the reads of the build ahead with `stop` have
    // ended: loads its list, putting them in place. True when that build was
    // dropped by a change during its reads, so its list is worth reading
    // again; false when it was joined, dropped otherwise, or is now loaded.
    bool aheadRead(const std::stop_source& stop);

    // Whether a build ahead is held.
    bool loadingAhead() const { return ahead_.has_value(); }

private:
    struct Running {
        std::optional<std::vector<ProjectID>> projects;
        std::int64_t epoch = 0;
    };
    void run(const std::optional<std::vector<ProjectID>>& projects);
    bool buildNow(const std::vector<ProjectID>& target);

    std::optional<Running> running_;
    // With the epoch it began under: after a change its reads may predate it.
    std::optional<std::pair<Ahead, std::int64_t>> ahead_;
    std::vector<std::optional<std::vector<ProjectID>>> waiting_;
};

// The studio's loader, made on first use; later calls give the same loader,
// whose build is the studio's full reload.
IndexLoader& indexLoader(Studio& studio);

// The studio's index brought to `projects` (built when they are not the
// loaded ones or the loader is stale): what a search ranks. Never throws; a
// failed build leaves the index it had.
const SearchIndex& loadedIndex(Studio& studio, const std::vector<ProjectID>& projects);

// Makes sure the index holds the project, current: when it does not, loads
// the projects of the studio's search scope with the project after them.
// Throws the store's error when the projects cannot be read.
void ensureIndexLoaded(Studio& studio, ProjectID project);

// Passes the list (none: the loaded projects) to the studio's loader.
void loadIndex(Studio& studio, const std::optional<std::vector<ProjectID>>& projects = std::nullopt);

} // namespace tarnix
