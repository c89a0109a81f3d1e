#include "core/indexing/indexing_report.h"

#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/footage/clip_pictures.h"
#include "core/footage/reachability.h"
#include "core/indexing/failed_clips.h"
#include "core/indexing/indexer.h"
#include "core/indexing/pausing.h"
#include "core/indexing/progress.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "core/studio/volume_identity.h"
#include "media/frame_encoder.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/focus.h"
#include "store/projects.h"
#include "store/settings.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "store/upkeep.h"
#include "store/volumes.h"

namespace tarnix {

namespace {

// A claim whose heartbeat is older than this belongs to a process that is
// gone.
constexpr double claimWindow = 60;

// Connected is worked out now, not taken from the row: a drive is there
// when its volume is mounted, or, for one known by its mount path, when
// anything exists at that path.
std::unordered_map<VolumeID, IndexingDrive> driveTable(Studio& studio) {
    const std::map<std::string, std::string> mounted = mountedVolumes(*studio.adapters.volumes);
    std::unordered_map<VolumeID, IndexingDrive> table;
    for (const DriveClips& row : drives(*studio.store)) {
        const Drive& drive = row.drive;
        std::error_code ignored;
        const bool connected = mounted.contains(drive.uuid) ||
                               (drive.uuid.starts_with("mount:") && std::filesystem::exists(drive.mount, ignored));
        table.insert_or_assign(drive.id, IndexingDrive{drive.id, drive.name, connected});
    }
    return table;
}

bool unfinished(const Clip& clip) {
    const auto running = [](IndexState state) { return state == IndexState::pending || state == IndexState::indexing; };
    return running(clip.indexState) || (clip.indexState == IndexState::indexed && running(clip.audioState));
}

} // namespace

namespace {

// The whole studio's report, whose groups and order every row takes part
// in. What only a row's own line shows (its preview, a file test a clip;
// its failure's sentence) is read for the rows of the project shown alone.
IndexingReport studioReport(Studio& studio, std::optional<ProjectID> shown) {
    StudioStore& store = *studio.store;
    const std::vector<IndexingRow> rows = indexingRows(store, std::nullopt);
    const bool facesOn = facesEnabled(store);
    const std::optional<ProjectID> current = currentProject(store);
    const bool paused = indexingPaused(store);
    std::unordered_map<ClipID, std::string> reasons;
    for (const FailedClip& failed : failedClips(store, shown))
        reasons.try_emplace(failed.clip.id, failureSentence(failed));
    const std::unordered_set<ClipID> withShots = clipsWithShots(store);
    const std::unordered_set<ClipID> changed = clipsWithChangedFiles(store);
    const std::unordered_map<VolumeID, IndexingDrive> driveOf = driveTable(studio);

    // Only unfinished clips on no known drive have their files opened; the
    // others are judged by whether their drive is mounted.
    std::vector<Clip> candidates;
    for (const IndexingRow& row : rows)
        if (!row.clip.volumeID && unfinished(row.clip)) candidates.push_back(row.clip);
    const std::unordered_set<ClipID> unreachable = offlineClips(studio, candidates);

    std::unordered_map<ClipID, bool> proxies;
    if (studio.adapters.encoder) {
        // A file test per clip: off the main thread, which waits for it.
        proxies = std::async(std::launch::async, [&studio, &rows, shown] {
                      std::unordered_map<ClipID, bool> found;
                      for (const IndexingRow& row : rows)
                          if (!shown || row.clip.projectID == *shown)
                              found.try_emplace(row.clip.id, hasProxy(studio, row.clip));
                      return found;
                  }).get();
    }

    const IndexerQueues snapshot = queues(studio.indexer);
    std::vector<IndexingFacts> facts;
    facts.reserve(rows.size());
    for (const IndexingRow& row : rows) {
        IndexingFacts fact;
        fact.clip = row.clip;
        fact.speakerState = row.speakerState;
        fact.holder = row.holder;
        fact.heartbeat = row.heartbeat;
        if (row.clip.volumeID)
            if (const auto drive = driveOf.find(*row.clip.volumeID); drive != driveOf.end()) fact.drive = drive->second;
        // A file gone from a drive that is here leaves its clip waiting as
        // one on a drive that is away: the stage that found it gone said so.
        fact.offline = (fact.drive ? !fact.drive->connected : unreachable.contains(row.clip.id)) ||
                       snapshot.unreachable.contains(row.clip.id);
        fact.hasShots = withShots.contains(row.clip.id);
        fact.fileChanged = changed.contains(row.clip.id);
        if (const auto proxy = proxies.find(row.clip.id); proxy != proxies.end()) fact.hasProxy = proxy->second;
        if (const auto reason = reasons.find(row.clip.id); reason != reasons.end()) fact.reason = reason->second;
        facts.push_back(std::move(fact));
    }

    IndexingReport report;
    const IndexingStagesOn stages{facesOn, facesOn && studio.indexer.speakers != nullptr};
    report.clips =
        IndexingQueue::clips(facts, snapshot, stages, current, studio.indexer.me.token, Date::now(), claimWindow);
    report.progress = progress(studio.indexer);
    report.progress.paused = paused;
    report.paused = paused;
    report.facesEnabled = facesOn;
    return report;
}

} // namespace

IndexingReport indexing(Studio& studio, std::optional<ProjectID> project) {
    IndexingReport report = studioReport(studio, project);
    if (project) std::erase_if(report.clips, [&](const IndexingClip& row) { return row.project != *project; });
    report.counts = IndexingQueue::counts(report.clips);
    return report;
}

std::unordered_map<ProjectID, ProjectSummary> projectSummaries(Studio& studio) {
    StudioStore& store = *studio.store;
    std::unordered_map<ProjectID, ProjectSummary> summaries = projectSummaries(store);
    for (auto& [project, summary] : summaries) {
        summary.indexed = 0;
        summary.failed = 0;
        summary.pending = 0;
    }
    // Each clip's group by the report's own rule, from the stored rows and
    // what the indexer is doing: nothing the groups do not turn on (a file
    // or a drive looked at, a failure's sentence, a preview, the queue's
    // order) is read, so that every list refresh stays cheap.
    const bool facesOn = facesEnabled(store);
    const IndexingStagesOn stages{facesOn, facesOn && studio.indexer.speakers != nullptr};
    const IndexerQueues snapshot = queues(studio.indexer);
    const Date now = Date::now();
    for (IndexingRow& row : indexingRows(store, std::nullopt)) {
        IndexingFacts fact;
        fact.clip = std::move(row.clip);
        fact.speakerState = row.speakerState;
        fact.holder = std::move(row.holder);
        fact.heartbeat = row.heartbeat;
        const IndexingGroup group =
            IndexingQueue::row(fact, snapshot, stages, studio.indexer.me.token, now, claimWindow).group;
        ProjectSummary& summary = summaries[fact.clip.projectID];
        if (group == IndexingGroup::indexed)
            ++summary.indexed;
        else if (group == IndexingGroup::failed)
            ++summary.failed;
        else
            ++summary.pending;
    }
    return summaries;
}

bool indexingPaused(Studio& studio) { return indexingPaused(*studio.store); }

void setIndexingPaused(Studio& studio, bool paused) {
    runCommand(studio, "set_indexing_paused", std::nullopt, [&] { setIndexingPaused(*studio.store, paused); });
    refreshPaused(studio.indexer);
}

} // namespace tarnix
