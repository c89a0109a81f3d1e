#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "domain/base/id.h"
#include "domain/time/time_range.h"

namespace tarnix {

// Lining up two recordings of the same sound: fingerprints of spectral peak
// pairs, a vote over the frame offsets at which two fingerprints share
// hashes, and a sample-accurate offset and clock rate from cross-correlated
// windows. Pure computation on mono audio at sampleRate; a result that
// cannot be found is absent, never an error.
//
// Clip A and clip B are the two recordings of a pair: a moment t seconds
// into B lies offset + rate × t seconds into A.
struct AudioSync {
    AudioSync() = delete;

    static constexpr std::int64_t sampleRate = 16000;
    // One analysis frame step: 256 samples.
    static constexpr double hop = 0.016;

    struct Fingerprint {
        double duration = 0; // seconds
        std::int64_t frames = 0;
        // Ascending; within one hash, ascending time. Bits 0-5 hold the
        // frame difference of the pair, 6-12 the bin difference plus 63,
        // 13-20 the anchor's bin.
        std::vector<std::uint32_t> hashes;
        std::vector<std::int32_t> times; // the anchor's frame of each hash

        // Fewer than one hash per second of audio: too thin to vote on.
        bool isWeak() const { return duration > static_cast<double>(hashes.size()); }

        bool operator==(const Fingerprint&) const = default;
    };

    struct Peak {
        std::int32_t frame = 0;
        std::int16_t bin = 0; // counted from the FFT bin of 93.75 Hz

        bool operator==(const Peak&) const = default;
    };

    struct Coarse {
        double offset = 0; // seconds into A at which B starts
        double drift = 0; // extra seconds of A per second of B
        std::int64_t votes = 0;
        double margin = 0;
        // Accepted inside a prior window of at most 10 s.
        bool nearPrior = false;

        bool operator==(const Coarse&) const = default;
    };

    // A hash heard at frame tB of B and frame tB + offset of A.
    struct Match {
        std::int32_t tB = 0;
        std::int32_t offset = 0;
    };

    // Where A holds each hash, in ascending frames.
    using Index = std::unordered_map<std::uint32_t, std::vector<std::int32_t>>;

    // Where the offset is expected: the start of B minus the start of A, and
    // the half-width of the window around it, both in seconds.
    struct Prior {
        double center = 0;
        double tolerance = 0;
    };
    using PriorOf = std::function<std::optional<Prior>(ClipID a, ClipID b)>;

    struct Pair {
        ClipID a;
        ClipID b;
        Coarse coarse;
    };

    struct Measurement {
        double offset = 0; // seconds into A at which B starts
        double rate = 1; // seconds of A per second of B
        double confidence = 0;
        TimeRange overlap; // in B's seconds
        std::int64_t windows = 0;
        std::int64_t inliers = 0;
        Coarse coarse;

        bool operator==(const Measurement&) const = default;
    };

    // One correlated window: its centre in B's seconds, where A heard that
    // centre, and how far the peak stood out.
    struct WindowResult {
        double tB = 0;
        double tA = 0;
        double score = 0;
    };

    struct CorrelationPeak {
        double lag = 0; // samples, with a fraction
        double score = 0;
    };

    struct Fit {
        double offset = 0;
        double drift = 0;
        std::int64_t inliers = 0;
    };

    static Fingerprint fingerprint(std::span<const float> samples);
    // Ordered by frame, then bin.
    static std::vector<Peak> peaks(std::span<const float> samples);

    // Leaves out hashes A holds more than 64 times: they vote everywhere.
    static Index index(const Fingerprint& fingerprint);
    static std::vector<Match> matches(const Index& index, const Fingerprint& b);
    static std::optional<Coarse> vote(const std::vector<Match>& matches, std::int64_t framesA, std::int64_t framesB,
                                      std::optional<Prior> prior);
    static std::optional<Coarse> coarse(const Fingerprint& a, const Fingerprint& b, std::optional<Prior> prior);
    // Votes only the pairs that share hashes, each once, A being the clip
    // earlier in the list.
    static std::vector<Pair> coarsePairs(const std::vector<std::pair<ClipID, Fingerprint>>& fingerprints,
                                         const PriorOf& prior);

    static std::optional<Measurement> fine(std::span<const float> a, std::span<const float> b, const Coarse& coarse);
    // Fingerprints, coarse vote and fine measurement of B against A.
    static std::optional<Measurement> measure(std::span<const float> a, std::span<const float> b,
                                              std::optional<Prior> prior);

    // The circular correlation's highest lag within ±largestLag.
    static std::optional<CorrelationPeak> correlationPeak(std::span<const float> correlation, std::int64_t largestLag);
    static std::optional<Fit> fit(const std::vector<WindowResult>& results, double coarseDrift);
    // Intercept and slope of y against x.
    static std::pair<double, double> lineFit(const std::vector<std::pair<double, double>>& points);
    static std::vector<WindowResult> inliers(const std::vector<WindowResult>& results, double offset, double drift);
    // The mean of the two middle values for an even count; 0 for none.
    static double median(std::vector<double> values);
};

} // namespace tarnix
