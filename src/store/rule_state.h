#pragma once

#include <optional>
#include <string>
#include <vector>

#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "store/labels.h"
#include "store/studio_store.h"

namespace tarnix {

// What rules keep on clips, each value read with the rule that set it
// (none when no rule did), so that a snapshot can put both back.
struct ClipRuleState {
    ClipID clip;
    std::optional<std::string> camera;
    std::optional<RuleID> cameraRule;
    bool excluded = false;
    std::optional<RuleID> excludeRule;
    double weight = 0;
    std::optional<RuleID> weightRule;

    bool operator==(const ClipRuleState&) const = default;
};

struct ClipLabelRow {
    ClipID clip;
    ClipLabel label;
    std::optional<RuleID> rule;

    bool operator==(const ClipLabelRow&) const = default;
};

// The clips that exist, in id order.
std::vector<Clip> clipsWithIDs(StudioStore& store, const std::vector<ClipID>& clips);
// One row per clip that exists, in id order.
std::vector<ClipRuleState> clipRuleStates(StudioStore& store, const std::vector<ClipID>& clips);
// Every label of the clips, by clip, attribute and value.
std::vector<ClipLabelRow> clipLabelRows(StudioStore& store, const std::vector<ClipID>& clips);

} // namespace tarnix
