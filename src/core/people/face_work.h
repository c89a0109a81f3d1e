#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/people/voice_sweep.h"
#include "domain/people/face.h"

namespace tarnix {

class Studio;

// Switching face analysis on and off, handing face work to the indexer, the
// matching thresholds, and what the people page shows of faces.

// Whether face analysis is on; not a command.
bool facesEnabled(Studio& studio);
// Every face found, of any model; not a command.
std::int64_t faceCount(Studio& studio);

// With discard, every face, speaker turn and person goes with the people
// attributes of every shot and the whole undo history; otherwise a change
// is one undo step.
void setFacesEnabled(Studio& studio, bool enabled, bool discard);
// The switch's undo and redo: stores the value and starts or drops the work.
void applyFacesEnabled(Studio& studio, bool enabled);
// Speaker work first, then every clip whose faces are of another model goes
// back to pending, and the claimable clips are queued.
void resumeFaceWork(Studio& studio);

// Absent values bring back the analyzer's defaults; any float is stored as
// given. The sweep follows; one undo step.
void setFaceThresholds(Studio& studio, std::optional<float> assign, std::optional<float> cluster);
void applyFaceCuts(Studio& studio, std::optional<float> assign, std::optional<float> cluster);

// The free faces of the current model in look-alike groups, largest first.
std::vector<FaceCluster> faceClusters(Studio& studio);
// Indexed clips by their face state.
StageCounts faceCounts(Studio& studio);
// Per person the face shown for them: the best quality, a confirmed face
// counting 1 more.
std::unordered_map<PersonID, FaceID> coverFaces(Studio& studio);
// The attribute of the first label category that holds the name's key as a
// label.
std::optional<std::string> labelClash(Studio& studio, const std::string& name);

} // namespace tarnix
