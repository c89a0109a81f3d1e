/*
 * Picks one sample time near a requested target, out of lists that need not be sorted. pickSample
 * tries the sync samples through nearestTime and falls back to pickTime over all samples. Both
 * drop times not clearly later than the previous choice and times outside the window, and give
 * nothing when none is left.
 */
#include "media/sample_choice.h"

#include <cmath>

namespace tarnix {

namespace {

// Without a previous choice every time qualifies; otherwise it must be later by more than epsilon.
bool isAfter(double time, std::optional<double> after) { return !after || *after + SampleChoice::epsilon < time; }

} // namespace

std::optional<double> SampleChoice::pickSample(const std::vector<Sample>& samples, std::optional<double> after,
                                               double target, double window) {
    std::vector<double> syncTimes;
    std::vector<double> allTimes;
    for (const Sample& sample : samples) {
        if (sample.isSync) syncTimes.push_back(sample.time);
        allTimes.push_back(sample.time);
    }
    // With target 10 and window 2, a sync sample at 11.5 wins over an ordinary one at exactly 10.
    if (auto sync = nearestTime(syncTimes, after, target, window)) return sync;
    return pickTime(allTimes, after, target, window);
}

std::optional<double> SampleChoice::pickTime(const std::vector<double>& times, std::optional<double> after,
                                             double target, double window) {
    std::optional<double> before;
    std::optional<double> later;
    for (double time : times) {
        if (!isAfter(time, after)) continue;
        // A time up to epsilon past the target still counts as before it. With target 10 and
        // window 2, the times 9.2 and 10.3 give 9.2 here, where nearestTime would give 10.3.
        if (time <= target + epsilon) {
            if (target - time < window - epsilon && (!before || time > *before)) before = time;
        } else if (time - target < window - epsilon && (!later || time < *later)) {
            later = time;
        }
    }
    return before ? before : later;
}

std::optional<double> SampleChoice::nearestTime(const std::vector<double>& times, std::optional<double> after,
                                                double target, double window) {
    std::optional<double> best;
    for (double time : times) {
        if (!isAfter(time, after) || !(std::abs(time - target) < window - epsilon)) continue;
        const double distance = std::abs(time - target);
        if (!best || distance < std::abs(*best - target) || (distance == std::abs(*best - target) && time < *best))
            best = time;
    }
    return best;
}

} // namespace tarnix
