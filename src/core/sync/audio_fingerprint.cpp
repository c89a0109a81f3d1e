/*
 * Reduces a recording to hashes of spectral peak pairs, which another recording of the same sound
 * should largely share. valuedPeaks takes the mean level of each frequency bin, finds the points
 * that top their neighbourhood relative to that mean, and caps their number per second.
 * AudioSync::peaks returns these points without their levels; AudioSync::fingerprint pairs nearby
 * ones into sorted hashes and relies on the peaks coming in frame order.
 */
#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <optional>

#include "core/sync/audio_sync.h"
#include "domain/numeric/lin_alg.h"

namespace tarnix {

namespace {

// At 16000 samples a second a frame lasts 64 ms and a hop 16 ms, so neighbouring frames share
// three quarters of their samples.
constexpr std::int64_t frameLength = 1024;
constexpr std::int64_t hopSamples = 256;
// An FFT bin is 16000 / 1024 = 15.625 Hz wide, so 250 bins from number 6 cover 93.75 Hz to about
// 3984 Hz. A bin number below 250 fits the 8 bits the hash keeps for it.
constexpr std::int64_t firstBin = 6;
constexpr std::int64_t bins = 250;
constexpr float peakThreshold = 6.0f;
constexpr std::int64_t binReach = 10; // 21 bins
constexpr std::int64_t frameReach = 8; // 17 frames
constexpr std::int64_t chunkFrames = 2048;
constexpr std::int64_t capBlock = 62; // frames, about one second
constexpr std::size_t peaksPerBlock = 24;
constexpr int hashesPerAnchor = 5;
// The frame difference, at most 63, fits 6 bits; the bin difference plus 63 lies in 0 to 126 and
// fits 7.
constexpr std::int32_t longestPair = 63; // frames and bins alike

struct ValuedPeak {
    std::int32_t frame;
    std::int16_t bin;
    float value;
};

// Levels in dB of the analysis frames of one clip, with the buffers of a
// call made once.
class FrameLevels {
public:
    explicit FrameLevels(std::span<const float> samples)
        : samples_(samples), fft_(LinAlg::FFT::create(frameLength)), window_(frameLength), signal_(frameLength),
          spectrum_(frameLength / 2 + 1) {
        for (std::int64_t j = 0; j < frameLength; ++j)
            window_[j] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * j / frameLength));
    }

    bool usable() const { return fft_.has_value(); }

    // The 250 levels of the frame starting at the sample.
    void levels(std::int64_t start, float* row) {
        // The caller must have checked usable() and must keep start + frameLength within the
        // samples; neither is tested here.
        const float* frame = samples_.data() + start;
        for (std::int64_t j = 0; j < frameLength; ++j) signal_[j] = frame[j] * window_[j];
        fft_->forward(signal_, spectrum_);
        // The small term keeps silence finite: a bin without energy gives -100 dB, not minus
        // infinity.
        for (std::int64_t b = 0; b < bins; ++b)
            row[b] = 10.0f * std::log10(std::norm(spectrum_[firstBin + b]) + 1e-10f);
    }

private:
    std::span<const float> samples_;
    std::optional<LinAlg::FFT> fft_;
    std::vector<float> window_;
    LinAlg::Signal signal_;
    LinAlg::Spectrum spectrum_;
};

// The largest value within binReach bins of each bin, at a constant cost per
// bin: maxima from the left and from the right within blocks of 21 of the
// row padded with -infinity cover any window of 21 with two lookups.
class BinMaximum {
public:
    BinMaximum() : padded_(width), prefix_(width), suffix_(width) {
        std::fill(padded_.begin(), padded_.end(), -std::numeric_limits<float>::infinity());
    }

    void operator()(const float* row, float* maximum) {
        std::copy(row, row + bins, padded_.begin() + binReach);
        for (std::int64_t start = 0; start < width; start += block) {
            const std::int64_t end = std::min(start + block, width);
            prefix_[start] = padded_[start];
            for (std::int64_t i = start + 1; i < end; ++i) prefix_[i] = std::max(prefix_[i - 1], padded_[i]);
            suffix_[end - 1] = padded_[end - 1];
            for (std::int64_t i = end - 2; i >= start; --i) suffix_[i] = std::max(suffix_[i + 1], padded_[i]);
        }
        // The window of bin b is padded positions b to b + 20. For b = 30 it crosses from block
        // 21-41 into block 42-62: suffix_[30] covers 30 to 41 and prefix_[50] covers 42 to 50.
        for (std::int64_t b = 0; b < bins; ++b) maximum[b] = std::max(suffix_[b], prefix_[b + block - 1]);
    }

private:
    static constexpr std::int64_t block = 2 * binReach + 1;
    static constexpr std::int64_t width = bins + 2 * binReach;
    std::vector<float> padded_;
    std::vector<float> prefix_;
    std::vector<float> suffix_;
};

std::vector<ValuedPeak> valuedPeaks(std::span<const float> samples) {
    const auto n = static_cast<std::int64_t>(samples.size());
    // The shortest length accepted is 1024 + 17 × 256 = 5376 samples, about a third of a second,
    // which gives 18 frames.
    if (n < frameLength || (n - frameLength) / hopSamples < 17) return {};
    FrameLevels frames(samples);
    if (!frames.usable()) return {};
    const std::int64_t frameCount = (n - frameLength) / hopSamples + 1;

    std::vector<float> mean(bins, 0.0f);
    {
        // The mean uses frames side by side, about a quarter of the transforms of the overlapping
        // ones. Subtracting it below keeps a steady hum from counting as a peak.
        const std::int64_t count = (n - frameLength) / frameLength + 1;
        std::vector<double> sum(bins, 0.0);
        std::vector<float> row(bins);
        for (std::int64_t k = 0; k < count; ++k) {
            frames.levels(k * frameLength, row.data());
            for (std::int64_t b = 0; b < bins; ++b) sum[b] += row[b];
        }
        for (std::int64_t b = 0; b < bins; ++b) mean[b] = static_cast<float>(sum[b] / static_cast<double>(count));
    }

    // One chunk of relative levels and their bin maxima lives at a time, so
    // an hour of audio costs no more memory than a minute.
    const std::int64_t rowsAtMost = chunkFrames + 2 * frameReach;
    std::vector<float> relative(rowsAtMost * bins);
    std::vector<float> maximum(rowsAtMost * bins);
    BinMaximum binMaximum;

    std::vector<ValuedPeak> found;
    for (std::int64_t coreStart = 0; coreStart < frameCount; coreStart += chunkFrames) {
        const std::int64_t coreEnd = std::min(coreStart + chunkFrames, frameCount);
        // Up to eight extra rows on each side let a peak at a chunk's edge see its whole
        // neighbourhood: the second chunk starts at frame 2048 but loads rows from 2040. Rows are
        // therefore addressed by f - first.
        const std::int64_t first = std::max<std::int64_t>(coreStart - frameReach, 0);
        const std::int64_t last = std::min(coreEnd + frameReach, frameCount);
        for (std::int64_t f = first; f < last; ++f) {
            float* row = &relative[(f - first) * bins];
            frames.levels(f * hopSamples, row);
            for (std::int64_t b = 0; b < bins; ++b) row[b] -= mean[b];
            binMaximum(row, &maximum[(f - first) * bins]);
        }
        for (std::int64_t f = coreStart; f < coreEnd; ++f) {
            const std::int64_t lo = std::max(f - frameReach, first);
            const std::int64_t hi = std::min(f + frameReach, last - 1);
            for (std::int64_t b = 0; b < bins; ++b) {
                const float value = relative[(f - first) * bins + b];
                if (!(value > peakThreshold)) continue;
                bool highest = true;
                // The maxima already cover 21 bins, so up to 17 rows complete the neighbourhood.
                // With >=, equal highest values all stay.
                for (std::int64_t g = lo; g <= hi && highest; ++g) highest = value >= maximum[(g - first) * bins + b];
                if (highest) found.push_back({static_cast<std::int32_t>(f), static_cast<std::int16_t>(b), value});
            }
        }
    }

    // The strongest peaks of each second keep loud passages from crowding
    // out the rest of the clip.
    std::vector<ValuedPeak> capped;
    capped.reserve(found.size());
    // found is in frame order, so each block is one contiguous run: frames 0 to 61, then 62 to
    // 123.
    for (std::size_t start = 0; start < found.size();) {
        std::size_t end = start;
        while (end < found.size() && found[end].frame / capBlock == found[start].frame / capBlock) ++end;
        std::vector<ValuedPeak> run(found.begin() + static_cast<std::ptrdiff_t>(start),
                                    found.begin() + static_cast<std::ptrdiff_t>(end));
        // A stable sort lets the earlier frame, then the lower bin, win among equal levels at the
        // cut.
        std::stable_sort(run.begin(), run.end(),
                         [](const ValuedPeak& x, const ValuedPeak& y) { return x.value > y.value; });
        if (run.size() > peaksPerBlock) run.resize(peaksPerBlock);
        std::sort(run.begin(), run.end(), [](const ValuedPeak& x, const ValuedPeak& y) {
            return x.frame != y.frame ? x.frame < y.frame : x.bin < y.bin;
        });
        capped.insert(capped.end(), run.begin(), run.end());
        start = end;
    }
    return capped;
}

} // namespace

std::vector<AudioSync::Peak> AudioSync::peaks(std::span<const float> samples) {
    std::vector<Peak> result;
    for (const ValuedPeak& peak : valuedPeaks(samples)) result.push_back({peak.frame, peak.bin});
    return result;
}

AudioSync::Fingerprint AudioSync::fingerprint(std::span<const float> samples) {
    const std::vector<ValuedPeak> found = valuedPeaks(samples);
    std::vector<std::pair<std::uint32_t, std::int32_t>> pairs;
    for (std::size_t i = 0; i < found.size(); ++i) {
        int emitted = 0;
        for (std::size_t k = i + 1; k < found.size() && emitted < hashesPerAnchor; ++k) {
            const std::int32_t dt = found[k].frame - found[i].frame;
            // Peaks further on are at least as far away in time, so the search can end; one in the
            // same frame or too many bins away is merely passed over.
            if (dt > longestPair) break;
            const std::int32_t df = found[k].bin - found[i].bin;
            if (dt < 1 || df > longestPair || df < -longestPair) continue;
            // For an anchor in bin 100 and a peak 3 bins lower and 10 frames later: 100 << 13 | 60
            // << 6 | 10 = 823050.
            const auto hash = static_cast<std::uint32_t>(found[i].bin) << 13 |
                              static_cast<std::uint32_t>(df + longestPair) << 6 | static_cast<std::uint32_t>(dt);
            pairs.emplace_back(hash, found[i].frame);
            ++emitted;
        }
    }
    std::sort(pairs.begin(), pairs.end());

    Fingerprint print;
    const auto n = static_cast<std::int64_t>(samples.size());
    print.duration = static_cast<double>(n) / sampleRate;
    print.frames = std::max<std::int64_t>(0, (n - frameLength) / hopSamples + 1);
    print.hashes.reserve(pairs.size());
    print.times.reserve(pairs.size());
    for (const auto& [hash, time] : pairs) {
        print.hashes.push_back(hash);
        print.times.push_back(time);
    }
    return print;
}

} // namespace tarnix
