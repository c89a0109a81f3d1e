#pragma once

#include <cstddef>
#include <functional>

namespace tarnix {

// How many threads the ranking of one search may use: every core unless
// set otherwise (benchmarks compare counts).
std::size_t searchThreads();
void setSearchThreads(std::size_t threads);

// Calls body(begin, end) for consecutive ranges that cover [0, count), of at
// least `grain` items each, on up to searchThreads() threads at once, and
// returns when all are done. The first exception of a range is rethrown
// after every range has ended. The threads are a pool started once and
// kept for the process; steps from several threads take turns on it, and a
// step started inside a range runs on that range's thread alone.
void forEachRange(std::size_t count, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& body);

} // namespace tarnix
