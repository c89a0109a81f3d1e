#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "domain/numeric/lin_alg.h"

namespace tarnix {

// Log mel filter-bank features of 16 kHz mono speech, the input the voice
// embedding model reads: 25 ms frames every 10 ms, a symmetric Hamming
// window, a 512-point transform and 80 mel bins on a natural-log scale. The
// configuration is fixed; a value may be copied and used from any thread.
class Fbank {
public:
    // A half-open range of transform bins.
    struct Support {
        std::int64_t begin = 0;
        std::int64_t end = 0;

        bool operator==(const Support&) const = default;
    };

    static constexpr std::int64_t sampleRate = 16000;
    static constexpr std::int64_t frameLength = 400;
    static constexpr std::int64_t frameShift = 160;
    static constexpr std::int64_t fftSize = 512;
    static constexpr std::int64_t bins = 80;
    static constexpr double lowFrequency = 20.0;
    static constexpr float preemphasis = 0.97f;
    // Single precision's machine epsilon, 2^-23: the floor under the
    // logarithm.
    static constexpr float epsilon = 1.1920929e-07f;
    // Transform bins with a column in the mel bank; the Nyquist bin has none.
    static constexpr std::int64_t columns = fftSize / 2;

    Fbank();

    const std::vector<float>& window() const { return window_; }
    // bins × columns weights: mel bin k's weight of transform bin l at
    // k · columns + l.
    const std::vector<float>& melBank() const { return melBank_; }
    // Per mel bin, the transform bins with a positive weight.
    const std::vector<Support>& support() const { return support_; }

    // Every whole frame's log mel energies, frame after frame (frame t, bin b
    // at t · bins + b); samples after the last whole frame are ignored.
    std::vector<float> features(const std::vector<float>& samples) const;

    // How many whole frames the count of samples holds.
    static std::int64_t frameCount(std::int64_t samples);

private:
    std::vector<float> window_;
    std::vector<float> melBank_;
    std::vector<Support> support_;
    std::shared_ptr<const LinAlg::FFT> fft_;
};

} // namespace tarnix
