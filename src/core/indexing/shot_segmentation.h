#pragma once

#include <vector>

#include "core/indexing/indexer.h"
#include "domain/time/time_range.h"
#include "store/shots.h"

namespace tarnix {

// A shot cut from a clip's centre-frame vectors.
struct CutShot {
    TimeRange range;
    double keyframe = 0;
    // Unit length, of the picture vectors' width.
    std::vector<float> vector;

    bool operator==(const CutShot&) const = default;
};

// Cuts where neighbouring frames look unlike each other (and, unless the
// context test is off, the frames around the cut look unlike as groups),
// folding groups shorter than the minimum into their neighbours. The shots
// tile [0, duration] and each holds at least one frame. Frames come in time
// order.
std::vector<CutShot> cutShots(const std::vector<TimedEmbedding>& frames, const Segmentation& segmentation,
                              double duration);

// The frames with start <= time < end, in order.
std::vector<TimedEmbedding> framesInRange(const std::vector<TimedEmbedding>& frames, double start, double end);

// How much the picture changes over the range: the mean of 1 - similarity
// of consecutive frames in it; 0 with fewer than two frames.
double motion(const std::vector<TimedEmbedding>& frames, double start, double end);

} // namespace tarnix
