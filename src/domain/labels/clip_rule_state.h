#pragma once

#include <optional>
#include <string>

#include "domain/base/id.h"
#include "domain/labels/clip_label.h"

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

} // namespace tarnix
