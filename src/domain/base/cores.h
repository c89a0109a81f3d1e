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

// Whether lowerThreadPriority lowers at all, for the whole process; it does
// unless told otherwise. Test programs turn it off: run many at once, their
// lowered threads would yield to every other test program too, and a test
// waiting on them would wait for as long as the machine stays busy.
void setThreadPriorityLowering(bool lowers);
bool threadPriorityLowering();

} // namespace tarnix
