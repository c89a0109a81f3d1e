/*
 * Times writing a JSON list of search results to text, with the list built once beforehand and the
 * throughput reported in bytes.
 */
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "domain/base/json.h"

namespace {

// A search answer's worth of results: the shape the tools write most.
nlohmann::json results(int count) {
    // An explicit array makes a count of 0 an empty list rather than null.
    nlohmann::json list = nlohmann::json::array();
    // Pairs that begin with a string become object members. For i = 8 the clip is 1, the score
    // 0.8117 and the range 12 to 16.
    for (int i = 0; i < count; ++i)
        list.push_back({{"shot", i},
                        {"clip", i / 7},
                        {"score", 0.8125 - i * 1e-4},
                        {"hitTime", 12.48 + i},
                        {"why", "a beach at dusk / wide"},
                        {"range", {{"start", i * 1.5}, {"end", i * 1.5 + 4}}}});
    return list;
}

void WriteSearchResults(benchmark::State& state) {
    const nlohmann::json value = results(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = tarnix::writeJson(value);
        // Summed over all passes, as the byte rate is worked out from the run's total.
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(WriteSearchResults)->Arg(100)->Arg(2000);

} // namespace
