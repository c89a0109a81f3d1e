#pragma once

#include <unordered_map>
#include <vector>

#include "domain/base/id.h"

namespace tarnix {

class Studio;

// The commands "reject_shots" and "unreject_shots": marks the shots in the
// store and in the search index, undoable as one step ("Reject", "Reject 3
// Shots"). An empty list runs nothing; shots that all have the mark already
// change nothing and register no step. Throws the store's error, having
// changed nothing.
void rejectShots(Studio& studio, const std::vector<ShotID>& shots, bool rejected);

// After a command changed the shots' ranges or notes: brings the index's
// unused and annotated flags of the shots up to date. Never fails: when the
// store cannot say, the index is rebuilt on its next load.
void refreshShotFlags(Studio& studio, const std::vector<ShotID>& shots);

// After a command stored the shots' seen marks: the same marks in the index.
void setSeenInIndex(Studio& studio, const std::unordered_map<ShotID, bool>& seen);

} // namespace tarnix
