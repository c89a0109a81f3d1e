#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "core/studio/undo.h"
#include "domain/base/id.h"
#include "store/shots.h"

namespace tarnix {

class Studio;

using ShotMarksWriter = std::unordered_map<ShotID, bool> (*)(StudioStore&, const std::vector<ShotMark>&);
using IndexMarker = void (*)(Studio&, const std::unordered_map<ShotID, bool>&);

// The undo step of a command that set one kind of mark of whole shots
// (rejected, seen) to `on`, where `before` held: undo writes `before` back
// and redo the marks again, each on the shots its place lies on then (an
// automatic read again may have replaced those the command named); the
// loaded index takes the marks as they were written.
UndoStep shotMarksStep(Studio& studio, std::string actionName, const std::vector<ShotMark>& before, bool on,
                       ShotMarksWriter write, IndexMarker index);

} // namespace tarnix
