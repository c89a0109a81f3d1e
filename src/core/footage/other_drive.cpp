/*
 * Repairs clips whose files cannot be read by pointing them at found files of the same name and
 * size. Each found file serves at most one clip, and each clip is repointed at most once per run.
 * The store returns the old location as it repoints, and these pairs of old and new become a
 * single undo step at the end.
 */
#include "core/footage/other_drive.h"

#include <optional>
#include <string>
#include <unordered_set>

#include "core/footage/clip_access.h"
#include "core/footage/reachability.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"
#include "core/studio/undo.h"
#include "store/studio_store.h"
#include "store/volumes.h"

namespace tarnix {

namespace {

// Both sides of one change: redo applies `path` and `bookmark`, undo puts back `old`, including
// its volume.
struct Relink {
    ClipID clip;
    std::string path;
    std::optional<Bytes> bookmark;
    ClipLocation old;
};

// The first candidate, by id, whose own file cannot be read.
std::optional<Clip> unreachable(Studio& studio, const std::vector<Clip>& candidates,
                                const std::unordered_set<ClipID>& done) {
    // Candidates come from name and size alone, so several clips may fit. One that still reads its
    // own file is left where it is.
    for (const Clip& candidate : candidates) {
        if (done.contains(candidate.id)) continue;
        const ClipAccess::Scoped opened = studio.access->open(candidate);
        const bool reads = isReadableFile(opened.url);
        opened.stop();
        if (!reads) return candidate;
    }
    return std::nullopt;
}

} // namespace

std::int64_t relinkOfflineMatches(Studio& studio, const std::vector<FoundFile>& files) {
    StudioStore& store = *studio.store;
    std::vector<Relink> relinked;
    std::unordered_set<ClipID> done;
    for (const FoundFile& file : files) {
        // Without a size there is nothing to match on, and at zero bytes every empty file of the
        // same name would look like a copy.
        if (!file.bytes || *file.bytes <= 0) continue;
        const std::string path = file.url.string();
        const std::vector<Clip> candidates = clipsMatching(store, *file.bytes, file.url.filename().string());
        // Already a clip where it lies.
        if (std::any_of(candidates.begin(), candidates.end(), [&](const Clip& clip) { return clip.path == path; }))
            continue;
        // If two unreadable clips share a name and size, the first found copy goes to the first
        // clip and a second copy to the other; a lone copy repairs only the first.
        const std::optional<Clip> taken = unreachable(studio, candidates, done);
        if (!taken) continue;
        std::optional<ClipLocation> old = repoint(store, taken->id, path, file.bookmark, std::nullopt);
        if (!old) continue;
        relinked.push_back({taken->id, path, file.bookmark, std::move(*old)});
        // Undo runs through the list from front to back, so a clip listed twice would end at its
        // intermediate location. This set keeps each clip to one entry.
        done.insert(taken->id);
    }
    if (relinked.empty()) return 0;

    std::shared_ptr<StudioStore> shared = studio.store;
    registerUndo(studio, UndoStep{"Use This Drive",
                                  [shared, relinked] {
                                      for (const Relink& relink : relinked)
                                          restorePointer(*shared, relink.clip, relink.old.path, relink.old.bookmark,
                                                         relink.old.volume);
                                  },
                                  [shared, relinked] {
                                      for (const Relink& relink : relinked)
                                          repoint(*shared, relink.clip, relink.path, relink.bookmark, std::nullopt);
                                  },
                                  {},
                                  {}});
    // The remembered answers still call these clips unreadable, so they are dropped once the new
    // paths are stored.
    forgetReachability(studio);
    markIndexStale(studio);
    return static_cast<std::int64_t>(relinked.size());
}

} // namespace tarnix
