#pragma once

namespace tarnix {

// The time grid every sampled picture lies on: sample k of a clip is taken
// at interval/2 + k * interval seconds.
struct SampleGrid {
    // The grid time nearest to the time, never before the first one; times
    // past the end of a clip snap past it too.
    static double snap(double time, double interval);
};

} // namespace tarnix
