#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "bench_figures.h"
#include "core/search/ranking_engine.h"
#include "core/search/value_words.h"
#include "domain/numeric/parallel_ranges.h"

namespace {

using namespace tarnix;

constexpr std::size_t dimension = SearchIndex::dim;

std::vector<float> unitVector(std::mt19937& random) {
    std::normal_distribution<float> normal;
    std::vector<float> vector(dimension);
    double sum = 0;
    for (float& value : vector) {
        value = normal(random);
        sum += value * value;
    }
    for (float& value : vector) value = static_cast<float>(value / std::sqrt(sum));
    return vector;
}

// A frame of a cut shot: its look plus a little noise, at unit length.
// Uniform noise from the generator's raw words: two million frames of
// normal draws would take longer than the searches measured on them.
void addFrame(const std::vector<float>& look, std::mt19937& random, FrameMatrix& matrix) {
    constexpr float spread = 0.06f; // a frame's dot product with its look near 0.9
    std::vector<float> frame(dimension);
    double sum = 0;
    for (std::size_t d = 0; d < dimension; ++d) {
        frame[d] = look[d] + spread * (static_cast<float>(random() >> 8) / 16777216.0f - 0.5f);
        sum += static_cast<double>(frame[d]) * frame[d];
    }
    for (float& value : frame) value = static_cast<float>(value / std::sqrt(sum));
    matrix.values.insert(matrix.values.end(), frame.begin(), frame.end());
}

// A studio of `shots` shots, ten to a clip of 100 clips a day, twenty
// centre frames a shot drawn near the shot's look, with a few attribute
// values of each kind the query reads. The mean row is its frames' mean.
IndexInputs syntheticInputs(std::size_t shots) {
    constexpr std::size_t shotsPerClip = 10;
    constexpr std::size_t framesPerShot = 20;
    std::mt19937 random(7);
    IndexInputs inputs;
    std::shared_ptr<FrameMatrix> matrix;
    for (std::size_t s = 0; s < shots; ++s) {
        const std::size_t clip = s / shotsPerClip;
        const std::size_t first = (s % shotsPerClip) * framesPerShot;
        if (first == 0) {
            matrix = std::make_shared<FrameMatrix>();
            matrix->values.reserve(shotsPerClip * framesPerShot * dimension);
        }
        const std::vector<float> look = unitVector(random);
        std::vector<double> mean(dimension, 0.0);
        for (std::size_t f = 0; f < framesPerShot; ++f) {
            addFrame(look, random, *matrix);
            const float* frame = matrix->values.data() + (first + f) * dimension;
            for (std::size_t d = 0; d < dimension; ++d) mean[d] += frame[d];
            matrix->times.push_back(static_cast<double>(s % shotsPerClip) * 6 + static_cast<double>(f) * 0.3);
            matrix->crops.push_back(1);
        }
        const double length = std::sqrt(std::inner_product(mean.begin(), mean.end(), mean.begin(), 0.0));
        IndexEntry entry;
        entry.clip.id = ClipID{static_cast<std::int64_t>(clip + 1)};
        entry.clip.projectID = ProjectID{1};
        entry.clip.filename = "C" + std::to_string(clip) + ".MP4";
        entry.clip.path = "/footage/day" + std::to_string(clip / 100) + "/" + entry.clip.filename;
        entry.clip.width = 3840;
        entry.clip.height = 2160;
        entry.clip.fps = 25;
        entry.clip.duration = 60;
        entry.clip.cameraModel = clip % 3 == 0 ? "A7S III" : "FX6";
        entry.clip.recordedAt = Date{1.7e9 + static_cast<double>(clip) * 120};
        entry.shot.id = ShotID{static_cast<std::int64_t>(s + 1)};
        entry.shot.clipID = entry.clip.id;
        const double start = static_cast<double>(s % shotsPerClip) * 6;
        entry.shot.range = {start, start + 6};
        entry.shot.keyframe = start + 3;
        entry.embedding.resize(dimension);
        for (std::size_t d = 0; d < dimension; ++d) entry.embedding[d] = static_cast<float>(mean[d] / length);
        entry.frames = {matrix, first, first + framesPerShot};
        entry.numeric = {{"brightness", 0.4}, {"sharpness", 0.05}, {"motion", 0.03}, {"faces", 1}};
        entry.text = {{"subject", s % 7 == 0 ? "dog" : "people"}, {"setting", "beach"}, {"person", "ana"}};
        entry.bytes = static_cast<std::int64_t>(clip + 1) * 1000;
        inputs.entries.push_back(std::move(entry));
    }
    return inputs;
}

// One search over the index, as the pipeline hands it over: free text, the
// default filters, 1,000 feedback shots and the studio's kept value words;
// by best match or newest first.
// The synthetic studio of `shots` shots and its value words, kept between
// benchmarks.
std::pair<std::shared_ptr<const SearchIndex>, std::shared_ptr<const ValueWords>> syntheticIndex(std::size_t shots) {
    static std::shared_ptr<const SearchIndex> index;
    static std::shared_ptr<const ValueWords> words;
    if (!index || index->size() != shots) {
        // The studio of 100k shots holds 6 GB of frames: never two at once.
        index.reset();
        words.reset();
        index = std::make_shared<const SearchIndex>(SearchIndex::build(syntheticInputs(shots)));
        words = ValueWords::of(*index);
    }
    return {index, words};
}

void RankShots(benchmark::State& state) {
    const auto shots = static_cast<std::size_t>(state.range(0));
    const auto [index, words] = syntheticIndex(shots);
    std::mt19937 random(11);
    RankInputs inputs;
    inputs.index = index;
    inputs.words = words;
    inputs.parsed.text = "dog on the beach";
    inputs.predicates = {{"excluded", "no"}, {"rejected", "no"}, {"kind", FilterPredicate::Op::notEquals, {"photo"}}};
    inputs.limit = 60;
    // A third argument of 1 asks for the newest first, which groups the
    // takes of every candidate rather than of the first page's window.
    if (state.range(2) == 1) inputs.parsed.order = ResultOrder::newest;
    inputs.q = unitVector(random);
    for (std::int64_t k = 0; k < 1000; ++k)
        (k % 4 == 0 ? inputs.feedback.negatives : inputs.feedback.positives)
            .push_back(ShotID{static_cast<std::int64_t>(random() % shots) + 1});
    // As the pipeline keeps them from one search to the next while the
    // filters stay: the predicates' masks and the facet counts.
    for (const FilterPredicate& predicate : inputs.predicates)
        inputs.masks.push_back(std::make_shared<const std::vector<bool>>(predicateMask(predicate, *index)));
    inputs.facets = rankShots(inputs).facets;
    setSearchThreads(static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(rankShots(inputs));
}

// 45 searches over the same candidates, as the coverage sheet runs them:
// one call ranking them together (third argument 1) against 45 calls in
// turn (0). The frame rows read are counted once per pass over them.
void RankManySearches(benchmark::State& state) {
    constexpr std::size_t searches = 45;
    const auto shots = static_cast<std::size_t>(state.range(0));
    const auto [index, words] = syntheticIndex(shots);
    std::mt19937 random(13);
    std::vector<RankInputs> inputs(searches);
    for (RankInputs& each : inputs) {
        each.index = index;
        each.words = words;
        each.parsed.text = "moment";
        each.predicates = {{"excluded", "no"}, {"rejected", "no"}};
        for (const FilterPredicate& predicate : each.predicates)
            each.masks.push_back(std::make_shared<const std::vector<bool>>(predicateMask(predicate, *index)));
        each.limit = 60;
        each.q = unitVector(random);
    }
    std::vector<const RankInputs*> runs;
    for (const RankInputs& each : inputs) runs.push_back(&each);
    const bool together = state.range(2) == 1;
    setSearchThreads(static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        if (together) {
            benchmark::DoNotOptimize(rankShotsTogether(runs));
        } else {
            for (const RankInputs* run : runs) benchmark::DoNotOptimize(rankShots(*run));
        }
    }
    std::size_t rows = 0;
    for (std::size_t i = 0; i < index->size(); ++i) rows += index->entry(i).frames.size();
    const double passes = together ? 1 : static_cast<double>(searches);
    state.counters["frame_GB_read"] = passes * static_cast<double>(rows * SearchIndex::dim * sizeof(float)) / 1e9;
}

// The scoring kernel alone: 45 queries' frame scores in one pass against
// 45 passes of one query.
void ScoreManyQueries(benchmark::State& state) {
    constexpr std::size_t searches = 45;
    const auto shots = static_cast<std::size_t>(state.range(0));
    const auto [index, words] = syntheticIndex(shots);
    std::mt19937 random(17);
    std::vector<std::vector<float>> vectors;
    for (std::size_t q = 0; q < searches; ++q) vectors.push_back(unitVector(random));
    const std::vector<std::vector<float>> means = index->meanSimilarities(vectors);
    const RankingOptions options = RankingOptions::production();
    const SearchIndex::PersonTimes nobody;
    const std::vector<bool> scored(index->size(), true);
    std::vector<SearchIndex::FrameQuery> queries;
    for (std::size_t q = 0; q < searches; ++q) queries.push_back({vectors[q], means[q], options, nobody, scored});
    const bool together = state.range(2) == 1;
    setSearchThreads(static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        if (together) {
            benchmark::DoNotOptimize(index->scoredShots(queries));
        } else {
            for (const SearchIndex::FrameQuery& query : queries) benchmark::DoNotOptimize(index->scoredShots({query}));
        }
    }
}

// Building the index of a studio, as every reload does: the value words,
// days and chapters of each entry and the matrices over them.
void BuildIndex(benchmark::State& state) {
    const IndexInputs inputs = syntheticInputs(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        IndexInputs copy = inputs;
        state.ResumeTiming();
        benchmark::DoNotOptimize(SearchIndex::build(std::move(copy)).size());
    }
}

using bench::percentile;

BENCHMARK(RankShots)
    ->ArgsProduct({{10000, 100000}, {1, 8}, {0, 1}})
    ->Iterations(1)
    ->Repetitions(40)
    ->ComputeStatistics("p50", [](const std::vector<double>& v) { return percentile(v, 0.5); })
    ->ComputeStatistics("p95", [](const std::vector<double>& v) { return percentile(v, 0.95); })
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RankManySearches)
    ->ArgsProduct({{100000}, {8}, {0, 1}})
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ScoreManyQueries)
    ->ArgsProduct({{100000}, {1, 8}, {0, 1}})
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BuildIndex)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
