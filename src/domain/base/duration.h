#pragma once

#include <chrono>

namespace tarnix {

// Elapsed times of the monotonic clock as the plain doubles that timing
// logs, timing rows and estimates keep.
double seconds(std::chrono::nanoseconds elapsed);
double milliseconds(std::chrono::nanoseconds elapsed);

} // namespace tarnix
