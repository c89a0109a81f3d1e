/*
 * Turns speech samples into rows of 80 log energies. The constructor computes once what the frames
 * share: the window, a bank of overlapping mel triangles, the range of positive weights in each
 * and the transform. features then takes each frame through scaling, mean removal, pre-emphasis,
 * windowing, transform and bank, in that order. Its working buffers are local and reused from
 * frame to frame, and it changes no member.
 */
#include "core/indexing/fbank.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <complex>
#include <numbers>

namespace tarnix {

namespace {

double mel(double frequency) { return 1127.0 * std::log(1.0 + frequency / 700.0); }

} // namespace

Fbank::Fbank()
    : window_(frameLength), melBank_(bins * columns, 0.0f), support_(bins),
      fft_(std::make_shared<const LinAlg::FFT>(*LinAlg::FFT::create(fftSize))) {
    // Symmetric: the divisor is one less than the frame.
    for (std::int64_t i = 0; i < frameLength; ++i)
        window_[i] = static_cast<float>(0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                               static_cast<double>(frameLength - 1)));

    const double low = mel(lowFrequency);
    const double high = mel(sampleRate / 2.0);
    // 80 triangles need 82 evenly spaced edges, hence 81 gaps: each centre is the next triangle's
    // left edge, and the last right edge lies at half the sample rate. The bin at 8000 Hz can
    // therefore go without a column, as its weight would be zero.
    const double spacing = (high - low) / static_cast<double>(bins + 1);
    const double binWidth = static_cast<double>(sampleRate) / static_cast<double>(fftSize);
    for (std::int64_t k = 0; k < bins; ++k) {
        const double left = low + static_cast<double>(k) * spacing;
        const double center = left + spacing;
        const double right = center + spacing;
        std::int64_t first = -1;
        std::int64_t last = -1;
        for (std::int64_t l = 0; l < columns; ++l) {
            const double m = mel(static_cast<double>(l) * binWidth);
            const double weight = std::max(0.0, std::min((m - left) / (center - left), (right - m) / (right - center)));
            melBank_[k * columns + l] = static_cast<float>(weight);
            // Tests the stored float, so the range spans the weights that features multiplies by.
            // A triangle that no bin falls inside keeps an empty range, and its energy stays 0.
            if (melBank_[k * columns + l] > 0) {
                if (first < 0) first = l;
                last = l;
            }
        }
        support_[k] = first < 0 ? Support{} : Support{first, last + 1};
    }
}

std::int64_t Fbank::frameCount(std::int64_t samples) {
    // 400 samples make one frame, 560 make two. Without the test, 399 would give -1 / 160 = 0,
    // plus 1: a frame read past the end.
    return samples < frameLength ? 0 : (samples - frameLength) / frameShift + 1;
}

std::vector<float> Fbank::features(const std::vector<float>& samples) const {
    const std::int64_t frames = frameCount(static_cast<std::int64_t>(samples.size()));
    std::vector<float> result(static_cast<std::size_t>(frames * bins), 0.0f);
    LinAlg::Signal real(fftSize);
    LinAlg::Spectrum spectrum(fftSize / 2 + 1);
    std::vector<float> power(spectrum.size());
    for (std::int64_t t = 0; t < frames; ++t) {
        const float* frame = samples.data() + t * frameShift;
        float sum = 0;
        for (std::int64_t j = 0; j < frameLength; ++j) {
            real[j] = frame[j] * 32768.0f;
            sum += real[j];
        }
        const float mean = sum / static_cast<float>(frameLength);
        for (std::int64_t j = 0; j < frameLength; ++j) real[j] -= mean;
        // Backwards, so each sample meets its unfiltered neighbour; the
        // first is filtered against itself, never against the frame before.
        for (std::int64_t j = frameLength - 1; j > 0; --j) real[j] -= preemphasis * real[j - 1];
        real[0] -= preemphasis * real[0];
        for (std::int64_t j = 0; j < frameLength; ++j) real[j] *= window_[j];
        std::fill(real.begin() + frameLength, real.end(), 0.0f);
        fft_->forward(real, spectrum);
        for (std::size_t k = 0; k < power.size(); ++k) power[k] = std::norm(spectrum[k]);
        float* out = result.data() + t * bins;
        for (std::int64_t b = 0; b < bins; ++b) {
            float energy = 0;
            for (std::int64_t l = support_[b].begin; l < support_[b].end; ++l)
                energy += melBank_[b * columns + l] * power[l];
            // Digital silence has no energy; the floor turns it into about -15.94 instead of minus
            // infinity.
            out[b] = std::log(std::max(energy, epsilon));
        }
    }
    return result;
}

} // namespace tarnix
