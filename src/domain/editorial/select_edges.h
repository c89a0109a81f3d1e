#pragma once

#include <optional>
#include <utility>
#include <vector>

namespace tarnix::SelectEdges {

struct Options {
    double floor = 2.0; // shortest select, seconds (never more than the shot)
    double cap = 8.0; // longest select, seconds
    double handle = 0.5; // how far inside the shot's ends; also the pad of bounds
    double whip = 0.15; // a frame change at or above this is a whip pan or a cut
    double settled = 0.06; // least threshold under which a frame has settled

    bool operator==(const Options&) const = default;
};

struct Sample {
    double time = 0; // seconds in the clip
    double change = 0; // from the previous sampled frame; 0 for the first

    bool operator==(const Sample&) const = default;
};

struct Frame {
    double time = 0;
    std::vector<float> vector; // the frame's picture embedding
};

// One sample per frame in time order; change is 1 minus the dot product with
// the previous frame.
std::vector<Sample> samples(std::vector<Frame> frames);

// The in and out of a select inside the shot start..end that keeps clear of
// whip pans, starts and ends on settled pictures and keeps its length
// between the floor and the cap.
std::pair<double, double> trim(const std::vector<Sample>& samples, std::optional<std::pair<double, double>> proposal,
                               const Options& options, double anchor, double start, double end);

// A stretch padded by pad on both sides without reaching into its
// neighbours, inside lower..upper.
std::pair<double, double> bounds(std::optional<double> previousEnd, std::optional<double> nextStart, double start,
                                 double end, double lower, double upper, double pad);

} // namespace tarnix::SelectEdges
