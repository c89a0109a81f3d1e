/*
 * Times two steps of speaker work on made-up input: computing filter-bank features from noise, and
 * clustering vectors scattered around known centres. Fixed seeds give both the same input on every
 * run.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/indexing/diarizer.h"
#include "core/indexing/fbank.h"

namespace {

// The filter-bank features of a whole clip, once per clip in the speaker
// stage.
void FbankFeatures(benchmark::State& state) {
    std::mt19937 random(1);
    std::normal_distribution<float> normal(0, 0.1f);
    std::vector<float> samples(static_cast<std::size_t>(state.range(0) * 16000));
    for (float& sample : samples) sample = normal(random);
    // Built once outside the loop, so only the feature computation is timed.
    const tarnix::Fbank fbank;
    for (auto _ : state) benchmark::DoNotOptimize(fbank.features(samples));
    // An item is 16,000 samples, so the rates for 60 and 600 can be compared directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FbankFeatures)->Arg(60)->Arg(600)->Unit(benchmark::kMillisecond);

// Clustering at the training limit: voices around eight centres.
void Agglomerate(benchmark::State& state) {
    std::mt19937 random(2);
    std::normal_distribution<float> normal;
    std::vector<std::vector<float>> centres(8, std::vector<float>(256));
    for (auto& centre : centres)
        for (float& value : centre) value = normal(random);
    std::vector<std::vector<float>> vectors;
    for (int i = 0; i < state.range(0); ++i) {
        // Centres are taken in turn, so 200 vectors put 25 around each of the eight.
        std::vector<float> vector = centres[static_cast<std::size_t>(i) % centres.size()];
        float squares = 0;
        for (float& value : vector) {
            value += 0.3f * normal(random);
            // Summed after the noise is added, so the division below gives the noisy vector unit
            // length.
            squares += value * value;
        }
        for (float& value : vector) value /= std::sqrt(squares);
        vectors.push_back(std::move(vector));
    }
    for (auto _ : state) benchmark::DoNotOptimize(tarnix::agglomerate(vectors, 12, 0.7045655f));
}
BENCHMARK(Agglomerate)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
