#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tarnix {

struct RecentTiming;

// How many clips the visual stage works on at once. The best count depends
// on the drive, so the tuner measures the footage throughput of 2 lanes,
// then 4, then 6 when 4 gained at least a tenth over 2 (else 1), and settles
// on the fastest; the choice is kept per volume in the database.
struct LaneTuner {
    using Instant = std::chrono::steady_clock::time_point;

    std::int64_t lanes = 2;
    bool settled = false;
    // Raised at every change of lanes, so that samples of lanes started
    // under an older count are told apart.
    std::int64_t generation = 0;
    std::vector<std::int64_t> pending{4};
    // The best footage seconds per wall second seen for each lane count.
    std::map<std::int64_t, double> measured;
    double footage = 0;
    std::optional<Instant> since;

    // A settled tuner that never measures: a count stored for the volume or
    // forced by the caller.
    static LaneTuner fixedAt(std::int64_t lanes);

    // Counts the footage of a finished clip into the current window; the
    // first sample of a window only opens it. True when lanes changed.
    bool record(std::int64_t sampleGeneration, Instant now, double sampleFootage);

    bool operator==(const LaneTuner&) const = default;
};

// Footage seconds per wall second of timing rows whose detail names their
// footage ("dur=12.5 lanes=2"); nothing when the rows add up to half a
// second of wall time or less.
std::optional<double> rateOf(const std::vector<RecentTiming>& timings);

} // namespace tarnix
