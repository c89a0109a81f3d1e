#pragma once

#include <vector>

#include "domain/footage/transcript.h"
#include "domain/time/time_range.h"

namespace tarnix {

// The shots of a clip that has only sound: stretches of speech, and of
// sound that is not speech, become shots of at most a minute, split at their
// longest pauses; the stretches between them become shots of at most 30
// seconds; slivers under 1.5 seconds join a neighbour. In time order.
std::vector<TimeRange> audioShots(const std::vector<TranscriptSegment>& segments, const std::vector<SoundEvent>& events,
                                  double duration);

// A group of ranges in order of start, cut into pieces of at most a minute
// at its largest gaps, the middle favoured on a tie.
std::vector<TimeRange> splitPassage(const std::vector<TimeRange>& group);

// [start, end] in the fewest equal pieces no longer than the limit.
std::vector<TimeRange> evenPieces(double start, double end, double limit);

} // namespace tarnix
