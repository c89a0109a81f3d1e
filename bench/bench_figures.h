#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

// The figures benchmarks report beside Google Benchmark's own: times in
// milliseconds and seconds, percentiles of the times a run gathered, and the
// process's memory.
namespace tarnix::bench {

using Clock = std::chrono::steady_clock;

inline double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

inline double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The processor time of a clock (CLOCK_THREAD_CPUTIME_ID, CLOCK_PROCESS_CPUTIME_ID):
// on a loaded machine wall time holds waits for other threads, this only the work.
inline double cpuMilliseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// How the calling thread has spent its life so far: milliseconds on a core
// (its processor clock, exact to the call), and milliseconds ready to run
// but waiting for one (the scheduler's count, /proc/thread-self/schedstat,
// exact while the thread runs). Over a stretch of wall time, what is in
// neither was spent blocked: on a lock, a read, a wait.
struct ThreadSchedule {
    double running = 0;
    double waitingForACore = 0;
};

inline ThreadSchedule threadSchedule() {
    std::ifstream stats("/proc/thread-self/schedstat");
    double runningAtTheLastSwitch = 0;
    double waiting = 0;
    stats >> runningAtTheLastSwitch >> waiting;
    return {cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID), waiting / 1e6};
}

// The value with `fraction` of the values below it: 0.95 the 95th
// percentile, 1.0 the largest; no values give 0.
inline double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(std::max(0.0, fraction) * double(values.size())))];
}

// A memory line of /proc/self/status ("VmRSS" resident now, "VmHWM" its
// peak) in MiB; 0 when the line is missing.
inline double statusMiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":")) return std::stod(line.substr(field.size() + 1)) / 1024;
    return 0;
}

// Starts the peak of resident memory afresh from what is resident now.
inline void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

} // namespace tarnix::bench
