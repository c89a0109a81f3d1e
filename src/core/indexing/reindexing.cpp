#include "core/indexing/reindexing.h"

#include <vector>

#include "core/indexing/indexer.h"
#include "core/indexing/work_queues.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/upkeep.h"

namespace tarnix {

namespace {

// Resets each clip no live indexer holds, in the project's clip order, and
// hands the reset ones to the queue. A store error ends it at once: clips
// reset before it stay reset but are not queued.
template <typename Reset, typename Queue>
Reindexed resetClips(Studio& studio, ProjectID project, Reset reset, Queue queue) {
    std::vector<ClipID> queued;
    std::int64_t busy = 0;
    for (const Clip& clip : clipsIn(*studio.store, project)) {
        if (reset(*studio.store, clip.id, Date::now()))
            queued.push_back(clip.id);
        else
            ++busy;
    }
    if (!queued.empty()) queue(studio.indexer, queued);
    return {static_cast<std::int64_t>(queued.size()), busy};
}

} // namespace

Reindexed reindex(Studio& studio, ProjectID project) {
    return runCommand(studio, "reindex", std::nullopt, [&] {
        const Reindexed result = resetClips(
            studio, project,
            [](StudioStore& store, ClipID id, Date now) { return resetForReindex(store, id, now, ReadAgain::asked); },
            [](Indexer& indexer, const std::vector<ClipID>& clips) { enqueue(indexer, clips); });
        if (result.busy > 0)
            studio.log.notice("reindex: " + std::to_string(result.queued) + " queued, " + std::to_string(result.busy) +
                              " busy");
        return result;
    });
}

Reindexed reindexAudio(Studio& studio, ProjectID project) {
    return resetClips(studio, project, resetAudioForReindex,
                      [](Indexer& indexer, const std::vector<ClipID>& clips) { enqueueAudio(indexer, clips); });
}

} // namespace tarnix
