/*
 * Times two passes over the same synthetic minute of 16 kHz audio: classifying its sounds and
 * measuring its levels in 200 buckets. The audio is built before each timed loop, so only the pass
 * itself is measured.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "media/pcm_audio.h"
#include "platform/sound_classifier.h"

namespace tarnix {
namespace {

// A minute of analysis audio: a tone under noise, so every rule is weighed.
PCMAudio minuteOfAudio() {
    PCMAudio audio;
    audio.sampleRate = 16000;
    // A fixed seed gives the same noise in each run, so the timings of two runs compare.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0, 0.05f);
    for (int i = 0; i < 60 * 16000; ++i)
        audio.samples.push_back(0.3f * static_cast<float>(std::sin(2 * M_PI * 440 * i / 16000.0)) + noise(random));
    return audio;
}

void BM_ClassifyMinute(benchmark::State& state) {
    const PCMAudio audio = minuteOfAudio();
    for (auto _ : state) benchmark::DoNotOptimize(SoundClassifier::classify(audio));
    state.SetLabel("60 s of 16 kHz audio");
}
BENCHMARK(BM_ClassifyMinute)->Unit(benchmark::kMillisecond);

void BM_LevelsOfMinute(benchmark::State& state) {
    const PCMAudio audio = minuteOfAudio();
    std::vector<TimeRange> buckets;
    // Buckets of 0.3 s cover the minute: the last runs from 59.7 to 60.
    for (int i = 0; i < 200; ++i) buckets.push_back({i * 0.3, (i + 1) * 0.3});
    for (auto _ : state) benchmark::DoNotOptimize(audio.levels(buckets));
}
BENCHMARK(BM_LevelsOfMinute)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tarnix
