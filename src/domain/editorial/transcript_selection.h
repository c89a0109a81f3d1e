#pragma once

#include "domain/time/time_range.h"

namespace tarnix::TranscriptSelection {

// Air kept around selected words so a select does not clip them.
inline constexpr double before = 0.1;
inline constexpr double after = 0.15;

// The in and out points of a select of the words from `first` to `last`
// (in either order): widened by the air, out to whole frames when
// `frameDuration` is above 0, kept inside a clip of `clipDuration` when that
// is above 0, and never empty.
TimeRange range(const TimeRange& first, const TimeRange& last, double frameDuration, double clipDuration);

} // namespace tarnix::TranscriptSelection
