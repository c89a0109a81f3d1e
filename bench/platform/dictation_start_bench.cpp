// A dictation's start on the recogniser's side, before and after the decoder
// is kept loaded between dictations: loading pocketsphinx's en-us model into
// a fresh decoder at every start, against taking the kept decoder back and
// beginning an utterance. The device's opening is not here: this machine
// may have no sound card.
#include <benchmark/benchmark.h>

#include <optional>

#include "bench_figures.h"
#include "platform/kept_decoder.h"

namespace tarnix {
namespace {

using bench::Clock;
using bench::milliseconds;
using bench::percentile;

std::optional<SpeechModel> english() { return SpeechLocales(SpeechLocales::defaultModelFolders()).model("en-US"); }

void report(benchmark::State& state, std::vector<double>& starts) {
    state.counters["p50_ms"] = percentile(starts, 0.5);
    state.counters["p95_ms"] = percentile(starts, 0.95);
}

// Every start loads the model, as each dictation used to.
void BM_StartLoadingTheModel(benchmark::State& state) {
    const std::optional<SpeechModel> model = english();
    if (!model) return state.SkipWithError("no en-us model (pocketsphinx-en-us)");
    std::vector<double> starts;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        PocketSphinxDecoder decoder(*model);
        decoder.startUtterance();
        starts.push_back(milliseconds(Clock::now() - start));
    }
    report(state, starts);
}
BENCHMARK(BM_StartLoadingTheModel)->Unit(benchmark::kMillisecond)->Iterations(10);

// The kept decoder: loaded once at launch, then each start takes it, drops
// the last dictation's utterance and begins a new one.
void BM_StartWithTheKeptDecoder(benchmark::State& state) {
    const std::optional<SpeechModel> model = english();
    if (!model) return state.SkipWithError("no en-us model (pocketsphinx-en-us)");
    KeptDecoder kept;
    kept.prepare(*model);
    kept.keep(*model, kept.take(*model));
    // What a dictation leaves: an utterance fed and not ended.
    const std::vector<std::int16_t> heard(16000, 0);
    std::vector<double> starts;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        std::unique_ptr<PocketSphinxDecoder> decoder = kept.take(*model);
        decoder->startUtterance();
        starts.push_back(milliseconds(Clock::now() - start));
        state.PauseTiming();
        decoder->feed(heard);
        kept.keep(*model, std::move(decoder));
        state.ResumeTiming();
    }
    report(state, starts);
}
BENCHMARK(BM_StartWithTheKeptDecoder)->Unit(benchmark::kMillisecond)->Iterations(50);

// The first start after launch, when the note comes before the load ends:
// what is left of the load is waited for.
void BM_FirstStartRightAfterLaunch(benchmark::State& state) {
    const std::optional<SpeechModel> model = english();
    if (!model) return state.SkipWithError("no en-us model (pocketsphinx-en-us)");
    std::vector<double> starts;
    for (auto _ : state) {
        KeptDecoder kept;
        kept.prepare(*model);
        const Clock::time_point start = Clock::now();
        std::unique_ptr<PocketSphinxDecoder> decoder = kept.take(*model);
        decoder->startUtterance();
        starts.push_back(milliseconds(Clock::now() - start));
    }
    report(state, starts);
}
BENCHMARK(BM_FirstStartRightAfterLaunch)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace tarnix
