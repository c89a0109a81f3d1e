#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "domain/footage/clip.h"
#include "domain/time/clip_sync.h"
#include "export/fcpxml_item.h"

namespace tarnix {

class Studio;

// The multicam clip of the clip's sync group among the candidates, from the
// loaded syncByClip; nothing when the clip is not synced there or fewer than
// two angles come of it. The clip takes part only as one of the candidates.
std::optional<FCPXML::Multicam> multicamAngles(Studio& studio, ClipID clip, const std::vector<Clip>& candidates);

// Lays the members of one sync group out as angles on the group's clock: one
// angle a camera (angleName), or one a lane where a camera's clips overlap,
// ordered by when they start. Photos take no part.
std::optional<FCPXML::Multicam> buildMulticam(const std::vector<std::pair<Clip, ClipSync>>& members);

} // namespace tarnix
