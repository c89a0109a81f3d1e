#pragma once

#include <cstdint>

namespace tarnix {

// The cores this process may run on, which a container or a CPU mask may
// make fewer than the machine has; at least 1.
std::int64_t usableCores();

// Lowers the calling thread's scheduling priority by the given nice steps
// (up to the lowest), so that the process's other threads are served first
// while cores are short; it costs nothing while cores are idle.
void lowerThreadPriority(int steps);

} // namespace tarnix
