#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "domain/footage/failed_clip.h"
#include "store/studio_store.h"

namespace tarnix {

// Claims between indexing processes.
bool claimClip(StudioStore& store, ClipID id, const IndexerID& holder, Date now);
bool heldInThisProcess(StudioStore& store, ClipID id, const IndexerID& holder, Date now);
void releaseClip(StudioStore& store, ClipID id, const IndexerID& holder);
void refreshClaims(StudioStore& store, const IndexerID& holder, Date now);
void clearDeadClaims(StudioStore& store, const IndexerID& holder);

// Indexing states and pending work.
// Clips with a stage left, by the stage that takes them next: a clip whose
// pictures are left is in `visual` alone, as the indexer queues its other
// stages itself once its pictures are done.
struct UnfinishedWork {
    std::vector<ClipID> visual;
    std::vector<ClipID> audio;
    std::vector<ClipID> faces;
    std::vector<ClipID> speakers;

    bool operator==(const UnfinishedWork&) const = default;
};

std::vector<Clip> clipsWithState(StudioStore& store, IndexState state, const IndexerID& holder, Date now);
std::vector<Clip> clipsWithAudioState(StudioStore& store, IndexState state, const IndexerID& holder, Date now);
UnfinishedWork unfinishedAndUnclaimed(StudioStore& store, const std::optional<std::vector<ClipID>>& clips, Date now);
bool resetForReindex(StudioStore& store, ClipID id, Date now);
std::vector<FailedClip::Stage> resetFailed(StudioStore& store, ClipID id, bool resetAttempts, Date now);
void countFailure(StudioStore& store, ClipID id);
void setAudioState(StudioStore& store, ClipID id, IndexState state, const std::optional<std::string>& error);
void setFaceState(StudioStore& store, ClipID id, IndexState state, const std::optional<std::string>& error);
std::vector<FailedClip> failedClips(StudioStore& store, std::optional<ProjectID> project);
std::optional<ClipID> clipID(StudioStore& store, ProjectID project, const std::string& path);
std::optional<ProjectID> projectHolding(StudioStore& store, const std::vector<std::string>& paths);

} // namespace tarnix
