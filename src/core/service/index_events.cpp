#include "core/service/index_events.h"

#include <utility>
#include <variant>

#include "core/indexing/indexer.h"
#include "core/indexing/movement_backfill.h"
#include "core/labels/rules_sweep.h"
#include "core/people/people_sweep.h"
#include "core/search/index_loader.h"
#include "core/search/index_refresh.h"
#include "core/search/rerank_frames.h"
#include "core/selects/selects_state.h"
#include "core/stacks/preparation.h"
#include "core/studio/studio.h"
#include "core/sync/sync_commands.h"
#include "domain/base/dropped_failure.h"
#include "media/embed/embedder.h"
#include "store/projects.h"
#include "store/settings.h"

namespace tarnix {

namespace {

// A finished clip's camera name, tags, exclusion and weight follow the
// rules; a failed sweep has logged itself and leaves the clip as indexed.
void applyRulesTo(Studio& studio, ClipID clip) {
    dropFailure("apply rules", [&] { applyRules(studio, std::vector{clip}, false); });
}

void idlePass(Studio& studio) {
    bool facesOn = false;
    dropFailure("read whether faces are on", [&] { facesOn = facesEnabled(*studio.store); });
    // With faces off the people stay as the user left them: no voice is
    // matched and no face assigned until faces are on again.
    if (facesOn)
        dropFailure("refresh voices", [&] {
            // Speakers heard since the last sweep join their voices.
            refreshVoices(studio);
        });
    if (studio.adapters.reranker) {
        std::vector<Project> all;
        dropFailure("list the projects", [&] { all = projects(*studio.store); });
        for (const Project& project : all) {
            try {
                refreshRerankVariant(studio, project.id);
            } catch (...) {
                // The command's own timing row has recorded the run.
            }
        }
    }
    // What finished before the indexer fell idle is folded in first, so that
    // preparation reads it.
    foldIndex(studio, [&studio, indexed = std::exchange(studio.selects.indexedThisRun, {})] {
        IndexLoader& loader = indexLoader(studio);
        // Before any search has loaded projects there is nothing to bring up
        // to date: the first search loads its own.
        if (loader.stale && !loader.loaded.empty()) loader.load();
        startPrep(studio, indexed);
    });
}

} // namespace

bool followsIndexEvent(const IndexEvent& event) {
    return std::holds_alternative<IndexEvent::Finished>(event.value) ||
           std::holds_alternative<IndexEvent::AudioFinished>(event.value) ||
           std::holds_alternative<IndexEvent::FacesFinished>(event.value) ||
           std::holds_alternative<IndexEvent::Idle>(event.value) ||
           std::holds_alternative<IndexEvent::ProxyIdle>(event.value);
}

void handleIndexEvent(Studio& studio, const IndexEvent& event) {
    if (const auto* finished = std::get_if<IndexEvent::Finished>(&event.value)) {
        studio.selects.indexedThisRun.insert(finished->clip.projectID);
        enqueueMovement(studio, {finished->clip.id});
        queueClipSync(studio, finished->clip.id);
        applyRulesTo(studio, finished->clip.id);
        scheduleFold(studio, finished->clip.id);
    } else if (const auto* audio = std::get_if<IndexEvent::AudioFinished>(&event.value)) {
        // Its words and sounds are searchable from the fold on, and its
        // project's sync, coverage and stacks are prepared again: a new
        // speech language or a retried audio stage changes what they read.
        studio.selects.indexedThisRun.insert(audio->clip.projectID);
        markSyncPending(studio, audio->clip);
        applyRulesTo(studio, audio->clip.id);
        scheduleFold(studio, audio->clip.id);
    } else if (const auto* faces = std::get_if<IndexEvent::FacesFinished>(&event.value)) {
        scheduleFold(studio, faces->clip.id);
    } else if (std::holds_alternative<IndexEvent::ProxyIdle>(event.value)) {
        backfillMovement(studio);
    } else if (std::holds_alternative<IndexEvent::Idle>(event.value)) {
        idlePass(studio);
    }
}

} // namespace tarnix
