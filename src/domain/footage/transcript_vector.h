#pragma once

#include <vector>

#include "domain/base/id.h"
#include "domain/time/time_range.h"

namespace tarnix {

// The vector of a stretch of a clip's transcript.
struct TranscriptVector {
    ClipID clipID;
    TimeRange range;
    std::vector<float> embedding;

    bool operator==(const TranscriptVector&) const = default;
};

} // namespace tarnix
