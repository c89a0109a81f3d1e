/*
 * Refines a coarse match of two recordings into an offset and a rate that turn a time tB in B into
 * offset + rate * tB in A. Windows are spread over the stretch both recordings cover, A is
 * correlated with B in each by phase, and the lag of the peak becomes a pair of matching times. A
 * robust line fit then looks for the offset and drift that the largest number of pairs agree on,
 * and refines them. Drift is the rate minus 1. An empty result at any of these steps ends the
 * measurement without one.
 */
#include <algorithm>
#include <cmath>
#include <complex>
#include <optional>

#include "core/sync/audio_sync.h"
#include "domain/numeric/lin_alg.h"

namespace tarnix {

namespace {

constexpr double shortestOverlap = 0.512; // seconds
constexpr std::int64_t fewestWindows = 3;
constexpr std::int64_t mostWindows = 32;
constexpr double secondsPerWindow = 8;
constexpr std::int64_t largestLag = 4000; // samples
constexpr std::int64_t peakReach = 8; // samples kept out of the side value
constexpr double inlierTolerance = 0.004; // seconds
// A timing error of 4 ms over 20 s bends the drift by 0.0002, a fifth of largestDrift; closer
// pairs would give wilder slopes.
constexpr double pairSpan = 20; // seconds between windows of a drift hypothesis
constexpr double refitSpan = 60;
constexpr double largestDrift = 0.001;

std::int64_t windowLength(double overlap) {
    if (overlap < 1.024) return 8192;
    if (overlap < 2.048) return 16384;
    if (overlap < 4.096) return 32768;
    return 65536;
}

// Halves away from zero.
std::int64_t sampleAt(double seconds) { return static_cast<std::int64_t>(std::round(seconds * AudioSync::sampleRate)); }

// A's window read on B's clock by the coarse rate, so that the lag holds
// still across the window instead of sliding by the drift over it (6.5
// samples over 65536 at a rate of 1.0001), which flattens the correlation
// peak into a ridge. The window is stretched about its centre sample: without
// drift no sample is interpolated, and with it the fractions on either side
// of the centre mirror each other, so linear interpolation shifts nothing.
struct DriftedWindow {
    std::int64_t start;
    std::int64_t length;
    double rate;

    double centre() const { return static_cast<double>(start + length / 2); }
    double at(std::int64_t k) const { return centre() + rate * static_cast<double>(k - length / 2); }

    bool inside(std::span<const float> samples) const {
        // The ceiling covers the right-hand neighbour that interpolation reads at the last
        // position. A window at the very start of A can fail here: with start 0, length 65536 and
        // a rate of 1.0001, the first position is 32768 - 32771.28 = -3.28.
        return std::floor(at(0)) >= 0 && std::ceil(at(length - 1)) < static_cast<double>(samples.size());
    }

    void read(std::span<const float> samples, LinAlg::Signal& into) const {
        for (std::int64_t k = 0; k < length; ++k) {
            const double position = at(k);
            const double whole = std::floor(position);
            const auto j = static_cast<std::size_t>(whole);
            const auto f = static_cast<float>(position - whole);
            // A whole position may be the last sample, where samples[j + 1] would lie past the
            // end, so it is read alone.
            into[k] = f == 0 ? samples[j] : (1 - f) * samples[j] + f * samples[j + 1];
        }
    }
};

// Maps the coarse margin to a weight for the confidence: 2 or less gives 0, 4 gives 0.5, 6 or more
// gives 1. A match near the prior does not fall under 0.5, so a margin of 3 gives 0.5 there
// instead of 0.25.
double factorOf(const AudioSync::Coarse& coarse) {
    const double q = (coarse.margin - 2) / 4;
    if (!coarse.nearPrior) return std::clamp(q, 0.0, 1.0);
    if (q < 0) return 0.5;
    if (q < 1) return std::max(q, 0.5);
    return 1;
}

double spanOf(const std::vector<AudioSync::WindowResult>& results) {
    if (results.empty()) return 0;
    const auto [lowest, highest] =
        std::minmax_element(results.begin(), results.end(), [](const auto& x, const auto& y) { return x.tB < y.tB; });
    return highest->tB - lowest->tB;
}

// The second value is tA - tB, not tA, so the slope of a line through the points is the drift
// itself and its intercept the offset.
std::vector<std::pair<double, double>> driftPoints(const std::vector<AudioSync::WindowResult>& results) {
    std::vector<std::pair<double, double>> points;
    points.reserve(results.size());
    for (const AudioSync::WindowResult& result : results) points.emplace_back(result.tB, result.tA - result.tB);
    return points;
}

} // namespace

std::optional<AudioSync::Measurement> AudioSync::fine(std::span<const float> a, std::span<const float> b,
                                                      const Coarse& coarse) {
    const double r0 = 1 + coarse.drift;
    const double o0 = coarse.offset;
    const double durA = static_cast<double>(a.size()) / sampleRate;
    const double durB = static_cast<double>(b.size()) / sampleRate;
    // The overlap is kept on B's clock, where A begins at -o0 / r0 and ends at (durA - o0) / r0.
    // With an offset of -5 and a rate of 1 it starts 5 s into B.
    const double s0 = std::max(-o0 / r0, 0.0);
    const double e0 = std::min((durA - o0) / r0, durB);
    const double length = e0 - s0;
    if (!(length >= shortestOverlap)) return std::nullopt;

    const std::int64_t n = windowLength(length);
    const std::optional<LinAlg::FFT> fft = LinAlg::FFT::create(n);
    if (!fft) return std::nullopt;
    // One window for 8 s of overlap, within 3 to 32: 100 s gives 12, 10 s gives 3 and 300 s gives
    // 32. The lower bound also keeps count - 1 below from being zero.
    const std::int64_t count =
        std::clamp(static_cast<std::int64_t>(std::trunc(length / secondsPerWindow)), fewestWindows, mostWindows);
    const std::int64_t lag = std::min(n / 4, largestLag);
    const auto lo = static_cast<std::int64_t>(std::trunc(0.005 * static_cast<double>(n)));
    const auto hi = static_cast<std::int64_t>(std::trunc(0.375 * static_cast<double>(n)));

    // Allocated once and reused by every window.
    LinAlg::Signal signalA(n), signalB(n), correlation(n);
    LinAlg::Spectrum spectrumA(fft->bins()), spectrumB(fft->bins());
    std::vector<WindowResult> results;
    std::int64_t windows = 0;
    const double free = length - static_cast<double>(n) / sampleRate;
    for (std::int64_t i = 0; i < count; ++i) {
        const double tB = s0 + free * static_cast<double>(i) / static_cast<double>(count - 1);
        const std::int64_t startB = sampleAt(tB);
        // This matches the starts of the two windows, while A's is stretched about its centre. At
        // a rate of 1.0001 and 65536 samples the centres are then about 3.3 samples apart, which
        // the measured lag makes up for.
        const std::int64_t startA = sampleAt(r0 * tB + o0);
        const DriftedWindow windowA{startA, n, r0};
        // Rounding or stretching can push a window over an edge. Such a window is left out of the
        // count, so it does not lower the confidence.
        if (!windowA.inside(a) || startB < 0 || startB + n > static_cast<std::int64_t>(b.size())) continue;
        ++windows;
        windowA.read(a, signalA);
        std::copy_n(b.begin() + startB, n, signalB.begin());
        fft->forward(signalA, spectrumA);
        fft->forward(signalB, spectrumB);
        // Phase only, within the band where speech and most sound carry, so
        // that loud low rumble does not smear the peak. The bins above the
        // middle mirror these, and the band mirrors with them.
        for (std::int64_t l = 0; l < fft->bins(); ++l) {
            if (l < lo || l > hi) {
                spectrumA[l] = 0;
                continue;
            }
            const std::complex<float> cross = spectrumA[l] * std::conj(spectrumB[l]);
            // Dividing by the magnitude leaves the phase; the tiny term keeps a silent bin from
            // dividing by zero.
            spectrumA[l] = cross / (std::abs(cross) + 1e-12f);
        }
        fft->transform(spectrumA, correlation);
        // The centres of the samples read, not of the unrounded start: that
        // would put up to half a sample of rounding into every window. The
        // lag counts samples of the stretched window, so on A's clock it
        // counts rate times as many.
        if (const std::optional<CorrelationPeak> peak = correlationPeak(correlation, lag)) {
            const double centreB = static_cast<double>(startB) + static_cast<double>(n / 2);
            const double heardA = windowA.centre() + r0 * peak->lag;
            results.push_back({centreB / sampleRate, heardA / sampleRate, peak->score});
        }
    }
    if (windows == 0) return std::nullopt;
    const std::optional<Fit> fitted = fit(results, coarse.drift);
    if (!fitted) return std::nullopt;

    Measurement measurement;
    measurement.rate = 1 + fitted->drift;
    measurement.offset = fitted->offset;
    measurement.inliers = fitted->inliers;
    measurement.windows = windows;
    // Windows that gave no peak still count in the divisor: 6 inliers of 10 windows and a factor
    // of 0.5 give 0.3.
    measurement.confidence = static_cast<double>(fitted->inliers) / static_cast<double>(windows) * factorOf(coarse);
    measurement.overlap = {std::max(-measurement.offset / measurement.rate, 0.0),
                           std::min((durA - measurement.offset) / measurement.rate, durB)};
    measurement.coarse = coarse;
    return measurement;
}

std::optional<AudioSync::Measurement> AudioSync::measure(std::span<const float> a, std::span<const float> b,
                                                         std::optional<Prior> prior) {
    const std::optional<Coarse> found = coarse(fingerprint(a), fingerprint(b), prior);
    if (!found) return std::nullopt;
    return fine(a, b, *found);
}

std::optional<AudioSync::CorrelationPeak> AudioSync::correlationPeak(std::span<const float> correlation,
                                                                     std::int64_t largestLag) {
    const auto n = static_cast<std::int64_t>(correlation.size());
    if (n == 0) return std::nullopt;
    // Negative lags sit at the end of the circular correlation: with 8192 values, lag -3 reads
    // index 8189.
    const auto at = [&](std::int64_t lag) { return correlation[((lag % n) + n) % n]; };
    std::int64_t peak = -largestLag;
    for (std::int64_t lag = -largestLag + 1; lag <= largestLag; ++lag)
        if (at(lag) > at(peak)) peak = lag;
    if (!(at(peak) > 0)) return std::nullopt;
    float side = 0;
    // Finds the strongest value away from the peak. Lags within 8 samples belong to the peak's own
    // slope and would hide how far it stands out.
    for (std::int64_t lag = -largestLag; lag <= largestLag; ++lag)
        if (std::abs(lag - peak) > peakReach) side = std::max(side, at(lag));
    const double before = at(peak - 1);
    const double after = at(peak + 1);
    const double curvature = before - 2.0 * at(peak) + after;
    // The vertex of the parabola through the three values gives the fraction of a sample: 0.5, 1
    // and 0.7 have a curvature of -0.8 and a shift of 0.125. The clamp matters at the edge of the
    // lag range, where the neighbour outside may be higher than the peak.
    const double shift = std::abs(curvature) > 1e-12 ? std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5) : 0;
    return CorrelationPeak{static_cast<double>(peak) + shift, at(peak) / std::max<double>(side, 1e-9)};
}

std::vector<AudioSync::WindowResult> AudioSync::inliers(const std::vector<WindowResult>& results, double offset,
                                                        double drift) {
    std::vector<WindowResult> agreeing;
    for (const WindowResult& result : results)
        if (std::abs(result.tA - (offset + (1 + drift) * result.tB)) <= inlierTolerance) agreeing.push_back(result);
    return agreeing;
}

// Tries candidate lines and keeps the one with the most inliers, so stray windows do not pull on
// the result as they would in a plain average.
std::optional<AudioSync::Fit> AudioSync::fit(const std::vector<WindowResult>& results, double coarseDrift) {
    if (results.empty()) return std::nullopt;
    std::vector<std::pair<double, double>> hypotheses;
    for (const WindowResult& result : results)
        hypotheses.emplace_back(result.tA - (1 + coarseDrift) * result.tB, coarseDrift);
    for (std::size_t j = 0; j < results.size(); ++j)
        for (std::size_t k = j + 1; k < results.size(); ++k) {
            const double apart = results[k].tB - results[j].tB;
            if (std::abs(apart) < pairSpan) continue;
            const double drift = (results[k].tA - results[j].tA) / apart - 1;
            if (std::abs(drift) < largestDrift)
                hypotheses.emplace_back(results[j].tA - (1 + drift) * results[j].tB, drift);
        }
    std::vector<WindowResult> best;
    for (const auto& [offset, drift] : hypotheses) {
        std::vector<WindowResult> agreeing = inliers(results, offset, drift);
        // Strictly more, so on a tie the earlier hypothesis stays, and those with the coarse drift
        // come first.
        if (agreeing.size() > best.size()) best = std::move(agreeing);
    }
    // With four or more results, two that agree could be chance. A single result gives no fit.
    const std::size_t needed = results.size() > 3 ? 3 : 2;
    if (best.size() < needed) return std::nullopt;

    if (spanOf(best) >= refitSpan) {
        const auto [intercept, slope] = lineFit(driftPoints(best));
        if (std::abs(slope) < largestDrift) {
            const std::vector<WindowResult> again = inliers(results, intercept, slope);
            // This line holds fewer windows than it was fitted from, so no second fit is made from
            // the smaller set.
            if (again.size() < best.size()) return Fit{intercept, slope, static_cast<std::int64_t>(best.size())};
            const auto [offset, drift] = lineFit(driftPoints(again));
            return Fit{offset, drift, static_cast<std::int64_t>(again.size())};
        }
    }
    // Over a shorter span, or with a slope out of range, the coarse drift is taken over and just
    // the offset is measured, as a median that one stray window cannot drag far.
    const double drift = std::abs(coarseDrift) < largestDrift ? coarseDrift : 0;
    std::vector<double> offsets;
    offsets.reserve(best.size());
    for (const WindowResult& result : best) offsets.push_back(result.tA - (1 + drift) * result.tB);
    const double offset = median(std::move(offsets));
    return Fit{offset, drift, static_cast<std::int64_t>(inliers(results, offset, drift).size())};
}

std::pair<double, double> AudioSync::lineFit(const std::vector<std::pair<double, double>>& points) {
    if (points.empty()) return {0, 0};
    double meanX = 0;
    double meanY = 0;
    for (const auto& [x, y] : points) {
        meanX += x;
        meanY += y;
    }
    meanX /= static_cast<double>(points.size());
    meanY /= static_cast<double>(points.size());
    double covariance = 0;
    double variance = 0;
    for (const auto& [x, y] : points) {
        covariance += (x - meanX) * (y - meanY);
        variance += (x - meanX) * (x - meanX);
    }
    // Points that share one x have no slope; the line is then flat at their mean.
    const double slope = variance > 1e-12 ? covariance / variance : 0;
    return {meanY - slope * meanX, slope};
}

double AudioSync::median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace tarnix
