/*
 * Counts the cores open to this process and lowers the calling thread's priority, unless the
 * process-wide atomic switch has turned lowering off.
 */
#include "domain/base/cores.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

namespace tarnix {

std::int64_t usableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

std::atomic<bool> lowering{true};

} // namespace

void setThreadPriorityLowering(bool lowers) { lowering = lowers; }

bool threadPriorityLowering() { return lowering; }

void lowerThreadPriority(int steps) {
    if (!lowering) return;
    // On Linux a thread's id names that thread alone to the nice calls.
    const auto self = static_cast<id_t>(::gettid());
    // -1 is also a valid nice value, so only errno, cleared beforehand, tells a failure from it.
    // Negative steps count as 0, and the result stops at 19.
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, self);
    if (current == -1 && errno != 0) return;
    ::setpriority(PRIO_PROCESS, self, std::min(current + std::max(steps, 0), 19));
}

} // namespace tarnix
