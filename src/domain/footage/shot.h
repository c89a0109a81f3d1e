#pragma once

#include <cstddef>
#include <functional>

#include "domain/base/id.h"
#include "domain/time/time_range.h"

namespace tarnix {

// One shot the indexer cut from a clip; times are seconds in the clip.
struct Shot {
    ShotID id;
    ClipID clipID;
    TimeRange range;
    double keyframe = 0; // the frame shown as the shot's thumbnail
    bool rejected = false;

    bool operator==(const Shot&) const = default;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::Shot> {
    std::size_t operator()(const tarnix::Shot& shot) const noexcept;
};
