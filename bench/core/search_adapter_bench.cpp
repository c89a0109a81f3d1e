/*
 * Times three pieces of search work on their own: fitting an adapter from query and target
 * vectors, applying it to one query, and splitting a typed query into tokens. Inputs are made
 * before each loop from fixed seeds or a literal, so runs are comparable.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/search/query_parser.h"
#include "core/search/search_adapter.h"

namespace {

constexpr std::size_t dimension = 768;

// The values are raw normal draws, not scaled to unit length. The same seed and count give the
// same vectors again.
std::vector<std::vector<float>> vectors(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> normal;
    std::vector<std::vector<float>> list(count, std::vector<float>(dimension));
    for (auto& vector : list)
        for (float& value : vector) value = normal(random);
    return list;
}

// The "train_adapter" arithmetic on a studio's worth of kept shots: two
// 768 × 768 normal matrices and one Cholesky solve.
void FitAdapter(benchmark::State& state) {
    const auto queries = vectors(static_cast<std::size_t>(state.range(0)), 1);
    // A second seed makes the targets differ from the queries; the count is taken from queries so
    // that each has one target.
    const auto targets = vectors(queries.size(), 2);
    for (auto _ : state) benchmark::DoNotOptimize(tarnix::fitAdapter(queries, targets, 0.5f));
}
BENCHMARK(FitAdapter)->Arg(50)->Arg(2000)->Unit(benchmark::kMillisecond);

// Once per search.
void ApplyAdapter(benchmark::State& state) {
    // Fitted once from 50 pairs outside the loop, so only the application is timed.
    const auto matrix = tarnix::fitAdapter(vectors(50, 1), vectors(50, 2), 0.5f).value();
    const auto query = vectors(1, 3).front();
    for (auto _ : state) benchmark::DoNotOptimize(tarnix::applyAdapter(matrix, query));
}
BENCHMARK(ApplyAdapter)->Unit(benchmark::kMicrosecond);

// Once per keystroke in the query field.
void TokenizeQuery(benchmark::State& state) {
    // Two quoted parts contain spaces and one a comma, so splitting at spaces alone would cut them
    // apart.
    const std::string query =
        "\"red car\" -night dur:>3.3 camera:!\"a cam,b\" girl on a bike at dusk sort:oldest like:812";
    for (auto _ : state) benchmark::DoNotOptimize(tarnix::QueryParser::tokenize(query));
}
BENCHMARK(TokenizeQuery)->Unit(benchmark::kMicrosecond);

} // namespace
