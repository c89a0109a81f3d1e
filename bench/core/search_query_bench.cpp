#include <benchmark/benchmark.h>

#include <string>

#include "core/diagnostics/usage_sending.h"
#include "core/search/search_command.h"
#include "domain/base/text.h"
#include "store/transcripts.h"
#include "store/usage.h"
#include "support/search_studio.h"

namespace {

using namespace tarnix;

// 200 clips of five shots, each clip with a line of transcript.
void fill(testing::SearchStudio& s) {
    for (int c = 0; c < 200; ++c) {
        std::vector<std::vector<float>> vectors;
        for (int k = 0; k < 5; ++k) vectors.push_back(testing::along(static_cast<std::size_t>((c + k) % 3)));
        s.addClip(format("C%04d.mov", c), vectors);
        const ClipID clip = clipsIn(s.store, s.project).back().id;
        replaceTranscript(s.store, clip, {{clip, {0.2, 0.9}, format("harbour boats at dusk take %d", c), {}}}, {});
    }
}

// A query just under the bounds: 500 words, 16,000 bytes.
void SearchOfTheLongestQuery(benchmark::State& state) {
    testing::quietLogs();
    testing::SearchStudio s;
    fill(s);
    std::string query;
    for (int i = 0; i < 500; ++i) query += format("harbour%024d ", i);
    for (auto _ : state) {
        benchmark::DoNotOptimize(search(s.studio, {.query = query, .scope = s.scope}));
        s.service.queue.drain();
    }
}
BENCHMARK(SearchOfTheLongestQuery)->Unit(benchmark::kMillisecond);

// One search and its notice check, with the notice unanswered and the
// given number of searches already timed today: flat over the count.
void SearchWithTheNoticeUnanswered(benchmark::State& state) {
    testing::quietLogs();
    testing::SearchStudio s;
    fill(s);
    s.store.transaction([&] {
        for (std::int64_t i = 0; i < state.range(0); ++i) recordTiming(s.store, "search", 5, format("dusk %ld", i));
    });
    startTelemetry(s.studio, TelemetryHost{"", "1.0 (1)", "release"});
    s.service.queue.drain();
    int i = 0;
    for (auto _ : state) {
        search(s.studio, {.query = format("beach %d", i++), .scope = s.scope});
        s.service.queue.drain();
    }
}
BENCHMARK(SearchWithTheNoticeUnanswered)->Arg(0)->Arg(1'000)->Arg(3'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

} // namespace
