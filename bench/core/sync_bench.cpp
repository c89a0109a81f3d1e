#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include "core/sync/audio_sync.h"
#include "core/sync/sync_stage.h"

namespace {

constexpr double cameraRate = 48000;

// Tone bursts of random pitch over steady noise, as a camera hears a room.
std::vector<float> toneAndNoise(double seconds, double sampleRate) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> pitch(150, 4000);
    std::uniform_real_distribution<double> length(0.05, 0.3);
    std::uniform_real_distribution<double> gap(0.05, 0.4);
    std::normal_distribution<double> hiss(0, 0.05);
    std::vector<float> samples(static_cast<std::size_t>(seconds * sampleRate));
    for (float& sample : samples) sample = static_cast<float>(hiss(random));
    for (double start = 0; start < seconds;) {
        const double frequency = pitch(random);
        const double end = std::min(seconds, start + length(random));
        for (auto i = static_cast<std::size_t>(start * sampleRate); i < static_cast<std::size_t>(end * sampleRate); ++i)
            samples[i] += static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * frequency * i / sampleRate));
        start = end + gap(random);
    }
    return samples;
}

// A second camera that started `delay` samples into the first and whose
// clock runs `rate` times as fast: its sample j is the first's moment
// delay + rate × j.
std::vector<float> secondCamera(const std::vector<float>& first, double delay, double rate, double seconds) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * cameraRate));
    for (std::size_t j = 0; j < samples.size(); ++j) {
        const double position = delay + rate * static_cast<double>(j);
        const auto k = static_cast<std::size_t>(position);
        if (k + 1 >= first.size()) break;
        const double f = position - static_cast<double>(k);
        samples[j] = static_cast<float>((1 - f) * first[k] + f * first[k + 1]);
    }
    return samples;
}

// The offset error in samples at 48 kHz and the rate error of one measured
// pair of ten-minute recordings brought to 16 kHz as sync audio does.
void MeasureDriftingPair(benchmark::State& state) {
    const double delay = 1234567; // samples at 48 kHz, about 25.7 s
    const double rate = 1.0001;
    const std::vector<float> first = toneAndNoise(600, cameraRate);
    const std::vector<float> a = tarnix::SyncStage::resample({48000, first});
    const std::vector<float> b = tarnix::SyncStage::resample({48000, secondCamera(first, delay, rate, 560)});
    std::optional<tarnix::AudioSync::Measurement> measured;
    for (auto _ : state) measured = tarnix::AudioSync::measure(a, b, std::nullopt);
    if (!measured) {
        state.SkipWithError("no measurement");
        return;
    }
    state.counters["offsetErrorSamples48k"] = std::abs(measured->offset * cameraRate - delay);
    state.counters["rateError"] = std::abs(measured->rate - rate);
    state.counters["inliers"] = static_cast<double>(measured->inliers);
    state.counters["windows"] = static_cast<double>(measured->windows);
}
BENCHMARK(MeasureDriftingPair)->Unit(benchmark::kMillisecond)->Iterations(1);

// The fingerprint of an hour of sync audio.
void FingerprintHour(benchmark::State& state) {
    const std::vector<float> hour = toneAndNoise(3600, tarnix::AudioSync::sampleRate);
    for (auto _ : state) benchmark::DoNotOptimize(tarnix::AudioSync::fingerprint(hour));
}
BENCHMARK(FingerprintHour)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
