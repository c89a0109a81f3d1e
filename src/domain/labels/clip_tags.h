#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/base/id.h"

namespace tarnix {

// Clip tags: a tag without a rule is a hand tag, which no rule takes over.
struct ClipTag {
    ClipID clip;
    std::string tag;
    std::optional<RuleID> rule;

    bool operator==(const ClipTag&) const = default;
};

struct TagCount {
    std::string tag;
    std::int64_t clips = 0;

    bool operator==(const TagCount&) const = default;
};

} // namespace tarnix
