#pragma once

#include <chrono>

namespace tarnix::testing {

// How long a test waits for what it needs (an event, a state, a file)
// before it fails: what a loaded machine of two cores, shared with the tests
// beside it, still meets.
inline constexpr std::chrono::seconds patience{60};
// The same, as Qt Test's waits take it.
inline constexpr int patienceMs = static_cast<int>(std::chrono::milliseconds(patience).count());

} // namespace tarnix::testing
