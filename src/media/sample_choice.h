#pragma once

#include <optional>
#include <vector>

namespace tarnix {

// Which decoded picture stands for a requested time: a sync picture
// anywhere inside the window first, else one at or before the time, else
// one after it; never one at or before the previous choice, so that one
// picture never answers two requests.
struct SampleChoice {
    // One sample of a video track: its presentation time and whether it
    // decodes without earlier pictures.
    struct Sample {
        double time = 0;
        bool isSync = false;

        bool operator==(const Sample&) const = default;
    };

    // The slack of every comparison, in seconds.
    static constexpr double epsilon = 1e-6;

    static std::optional<double> pickSample(const std::vector<Sample>& samples, std::optional<double> after,
                                            double target, double window);
    static std::optional<double> pickTime(const std::vector<double>& times, std::optional<double> after, double target,
                                          double window);
    // The time nearest to the target within the window, the earlier of two
    // equally near.
    static std::optional<double> nearestTime(const std::vector<double>& times, std::optional<double> after,
                                             double target, double window);
};

} // namespace tarnix
