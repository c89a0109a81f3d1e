#pragma once

#include <optional>
#include <string>
#include <vector>

#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "domain/labels/clip_rule_state.h"
#include "store/studio_store.h"

namespace tarnix {

// The clips that exist, in id order.
std::vector<Clip> clipsWithIDs(StudioStore& store, const std::vector<ClipID>& clips);
// One row per clip that exists, in id order.
std::vector<ClipRuleState> clipRuleStates(StudioStore& store, const std::vector<ClipID>& clips);
// Every label of the clips, by clip, attribute and value.
std::vector<ClipLabelRow> clipLabelRows(StudioStore& store, const std::vector<ClipID>& clips);

} // namespace tarnix
