#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace tarnix::testing {

// Sound that clip sync can hear: a tone burst of a random pitch every tenth
// of a second over quiet noise, the same for the same seed.
inline std::vector<float> burstTrack(double seconds, std::uint32_t seed, std::int64_t rate = 16000) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> pitch(200, 3500);
    std::uniform_real_distribution<double> length(0.04, 0.12);
    std::normal_distribution<double> hiss(0, 0.01);
    const auto count = static_cast<std::size_t>(seconds * static_cast<double>(rate));
    std::vector<float> samples(count);
    for (float& sample : samples) sample = static_cast<float>(hiss(random));
    for (double start = 0; start < seconds; start += 0.1) {
        const double frequency = pitch(random);
        const double burst = length(random);
        const auto first = static_cast<std::size_t>(start * static_cast<double>(rate));
        const auto last = std::min(count, static_cast<std::size_t>((start + burst) * static_cast<double>(rate)));
        for (std::size_t i = first; i < last; ++i)
            samples[i] += static_cast<float>(
                0.4 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / static_cast<double>(rate)));
    }
    return samples;
}

// The stretch of a track from a sample on, so many samples long.
inline std::vector<float> slice(const std::vector<float>& track, std::size_t from, std::size_t count) {
    return {track.begin() + static_cast<std::ptrdiff_t>(from),
            track.begin() + static_cast<std::ptrdiff_t>(std::min(track.size(), from + count))};
}

} // namespace tarnix::testing
