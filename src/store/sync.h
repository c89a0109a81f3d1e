/*
 * Declares the reads and writes of clip sync rows and sync states. Rows and states are separate:
 * most writers change one of them, while restoreSyncs and writeSyncPass change both in one
 * transaction.
 */
#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "domain/footage/shot.h"
#include "domain/time/clip_sync.h"
#include "domain/time/sync_group.h"
#include "domain/time/sync_state.h"
#include "store/studio_store.h"

namespace tarnix {

std::optional<ClipSync> sync(StudioStore& store, ClipID clip);
std::vector<ClipSync> syncGroup(StudioStore& store, ClipID clip);

// Read in one query; nothing for a shot that is missing or whose clip has no
// row.
std::optional<ShotSyncGroup> shotSyncGroup(StudioStore& store, ShotID shot);
std::vector<ClipSync> syncsReferencing(StudioStore& store, ClipID reference);
std::vector<ClipSync> syncsIn(StudioStore& store, ProjectID project);
// Clips without a row are left out, so the result can be shorter than the list.
std::vector<ClipSync> syncsOf(StudioStore& store, const std::vector<ClipID>& clips);
std::optional<SyncState> syncState(StudioStore& store, ClipID clip);
std::unordered_map<ClipID, SyncState> syncStates(StudioStore& store, ProjectID project);
std::vector<ProjectID> projectsAwaitingSync(StudioStore& store);
// Does not check who set the existing row, so a hand-made one is replaced as well.
void upsertSync(StudioStore& store, const ClipSync& row);
void setSyncs(StudioStore& store, const std::vector<ClipSync>& rows);
void removeSyncs(StudioStore& store, const std::vector<ClipID>& clips);
// Removals are applied first, then rows, then states.
void restoreSyncs(StudioStore& store, const std::vector<ClipID>& removals, const std::vector<ClipSync>& rows,
                  const std::unordered_map<ClipID, SyncState>& states);
void setSyncState(StudioStore& store, const std::vector<ClipID>& clips, SyncState state);
// Puts clips back to pending, except those in the user state.
void requestSync(StudioStore& store, const std::vector<ClipID>& clips);
// The writer for automatic passes; rows and states set by a person are kept.
void writeSyncPass(StudioStore& store, const std::vector<ClipID>& clips, const std::vector<ClipID>& failed,
                   const std::vector<ClipSync>& rows);

} // namespace tarnix
