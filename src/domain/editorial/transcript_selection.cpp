/*
 * Turns the span between two words into padded, frame-aligned in and out points; the clip limits
 * are applied after the rounding, so an end cut at the clip's length need not fall on a frame.
 */
#include "domain/editorial/transcript_selection.h"

#include <algorithm>
#include <cmath>

namespace tarnix::TranscriptSelection {

TimeRange range(const TimeRange& first, const TimeRange& last, double frameDuration, double clipDuration) {
    double start = std::min(first.start, last.start) - before;
    double end = std::max(first.end, last.end) + after;
    if (frameDuration > 0) {
        start = frameDuration * std::floor(start / frameDuration);
        end = frameDuration * std::ceil(end / frameDuration);
    }
    // The negated comparison also turns a NaN start into 0.
    if (!(start >= 0)) start = 0;
    if (clipDuration > 0) end = std::min(end, clipDuration);
    if (!(end > start)) end = start + std::max(frameDuration, 0.01);
    return {start, end};
}

} // namespace tarnix::TranscriptSelection
