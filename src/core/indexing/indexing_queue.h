#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/indexing/index_event.h"
#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/footage/clip.h"

namespace tarnix {

// The indexing queue as the indexing page and the "indexing" tool show it:
// per clip the state of its five stages (pictures, speech, faces, speakers,
// preview), its group, its place in the queue and who holds it. Plain
// values built from what the studio knows; no storage and no threads.

enum class StageStatus { done, queued, working, failed };
inline constexpr std::array<StageStatus, 4> allStageStatuses{StageStatus::done, StageStatus::queued,
                                                             StageStatus::working, StageStatus::failed};
std::string_view toText(StageStatus status);
std::optional<StageStatus> stageStatusFromText(std::string_view text);

// Who holds a clip row: nobody alive ("none"), this process's indexer
// ("this"), or another process whose heartbeat is recent ("other").
enum class IndexingClaim { unclaimed, thisProcess, otherProcess };
inline constexpr std::array<IndexingClaim, 3> allIndexingClaims{IndexingClaim::unclaimed, IndexingClaim::thisProcess,
                                                                IndexingClaim::otherProcess};
std::string_view toText(IndexingClaim claim);
std::optional<IndexingClaim> indexingClaimFromText(std::string_view text);

// In the order the groups are shown and sorted.
enum class IndexingGroup { now, next, offline, failed, indexed };
inline constexpr std::array<IndexingGroup, 5> allIndexingGroups{
    IndexingGroup::now, IndexingGroup::next, IndexingGroup::offline, IndexingGroup::failed, IndexingGroup::indexed};
std::string_view toText(IndexingGroup group);
std::optional<IndexingGroup> indexingGroupFromText(std::string_view text);

// The drive a clip's file lives on.
struct IndexingDrive {
    VolumeID id;
    std::string name;
    bool connected = false;

    bool operator==(const IndexingDrive&) const = default;
};

// What the studio knows of one clip when it asks for the queue.
struct IndexingFacts {
    Clip clip;
    IndexState speakerState = IndexState::pending;
    // The token of the indexer holding the row, and its last heartbeat.
    std::optional<std::string> holder;
    std::optional<Date> heartbeat;
    std::optional<IndexingDrive> drive;
    // The footage cannot be reached now.
    bool offline = false;
    bool hasShots = false;
    // Absent when the studio makes no previews or did not look.
    std::optional<bool> hasProxy;
    // The user sentence of the clip's failure, when it is among the failed.
    std::optional<std::string> reason;
    // Its file's content changed since its shots were read, and the clip
    // was left as it is for the user's work on them.
    bool fileChanged = false;
};

// The stages of the studio that may be off: faces while face recognition
// is off, speakers as well, and also on a computer without a speaker model,
// where no clip could ever leave that stage.
struct IndexingStagesOn {
    bool faces = false;
    bool speakers = false;
};

// One row of the queue.
struct IndexingClip {
    ClipID clip;
    std::string filename;
    ProjectID project;
    std::optional<IndexingDrive> drive;
    double duration = 0;
    MediaKind kind = MediaKind::video;
    // An absent stage does not apply to the clip or is switched off.
    std::optional<StageStatus> pictures;
    std::optional<StageStatus> speech;
    std::optional<StageStatus> faces;
    std::optional<StageStatus> speakers;
    std::optional<StageStatus> preview;
    IndexingGroup group = IndexingGroup::indexed;
    // 1 for the first row of the next group; absent in the other groups.
    std::optional<std::int64_t> position;
    IndexingClaim claim = IndexingClaim::unclaimed;
    // Fractions of the footage the visual pass has saved and decoded.
    std::optional<double> checkpoint;
    std::optional<double> decoded;
    // Only when a stage failed.
    std::optional<std::string> reason;
    // Its file is still being written: no stage reads it until it settles.
    bool copying = false;
    // The sentence saying its file changed since it was indexed, while the
    // clip waits for a reindex the user asks for.
    std::optional<std::string> changed;

    bool operator==(const IndexingClip&) const = default;
};

// Totals over rows.
struct IndexingCounts {
    std::int64_t clips = 0;
    std::int64_t indexed = 0;
    std::int64_t working = 0;
    std::int64_t queued = 0;
    std::int64_t offline = 0;
    std::int64_t failed = 0;
    // Seconds of footage still to go through the main stage.
    double secondsLeft = 0;

    bool operator==(const IndexingCounts&) const = default;
};

namespace IndexingQueue {

// The claim as other processes see it: a holder other than this indexer
// counts only while its heartbeat is at most `window` seconds old.
IndexingClaim claim(const std::optional<std::string>& holder, std::optional<Date> heartbeat,
                    const std::string& thisIndexer, Date now, double window);

// One clip's row, without a position.
IndexingClip row(const IndexingFacts& facts, const IndexerQueues& queues, IndexingStagesOn stages,
                 const std::string& thisIndexer, Date now, double window);

// Every clip's row, sorted by group and, within the next group, by the
// place the clip holds in the indexer's queues, positions numbered.
std::vector<IndexingClip> clips(const std::vector<IndexingFacts>& facts, const IndexerQueues& queues,
                                IndexingStagesOn stages, std::optional<ProjectID> currentProject,
                                const std::string& thisIndexer, Date now, double window);

IndexingCounts counts(const std::vector<IndexingClip>& rows);

// The order in which clips waiting outside the indexer's queues are queued:
// the current project's first, then by id.
std::vector<Clip> ordered(std::vector<Clip> clips, std::optional<ProjectID> currentProject);

} // namespace IndexingQueue

} // namespace tarnix

template <>
struct std::hash<tarnix::IndexingDrive> {
    std::size_t operator()(const tarnix::IndexingDrive& drive) const noexcept;
};

template <>
struct std::hash<tarnix::IndexingClip> {
    std::size_t operator()(const tarnix::IndexingClip& row) const noexcept;
};

template <>
struct std::hash<tarnix::IndexingCounts> {
    std::size_t operator()(const tarnix::IndexingCounts& counts) const noexcept;
};
