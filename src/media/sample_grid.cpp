/*
 * Rounds a time to the nearest interval midpoint: 0.6 becomes 0.75 at interval 0.5.
 */
#include "media/sample_grid.h"

#include <cmath>

namespace tarnix {

double SampleGrid::snap(double time, double interval) {
    double k = std::round((time - interval * 0.5) / interval);
    // The negated test turns NaN into 0 as well.
    if (!(k >= 0)) k = 0;
    return interval * 0.5 + interval * k;
}

} // namespace tarnix
