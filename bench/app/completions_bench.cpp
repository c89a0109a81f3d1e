// Completions as the query field asks for them between two keystrokes: a
// two-character token over a synthetic studio of 100k shots, from the GUI
// thread's request to the answer back on it, with the facets of the answer
// on show as the window passes them.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>

#include "app/main_window/search_window.h"
#include "bench_application.h"
#include "bench_figures.h"
#include "core/search/completions.h"

namespace tarnix {
namespace {

using bench::Clock;
using bench::milliseconds;
using bench::percentile;

void completingATwoCharacterToken(benchmark::State& state) {
    bench::application();
    testing::SearchWindow window;
    const int shots = int(state.range(0));
    const char* cameras[] = {"Sony A7", "Sony FX6", "Canon C70", "Arri Alexa", "Camera B"};
    for (int clip = 0; clip < shots / 100; ++clip)
        window.addClip("clip" + std::to_string(clip) + ".mov", 100, std::string(cameras[clip % 5]));
    window.loadProjects();
    window.flow.runSearch(true);
    testing::processEventsUntil([&] { return window.flow.shownQuery().has_value(); });
    const std::vector<Facet> facets = window.flow.lastFacets();
    const SearchScope scope = window.flow.scope();
    const char* tokens[] = {"so", "ca", "ar", "ki"};
    std::vector<double> times;
    std::size_t offered = 0;
    std::size_t turn = 0;
    for (auto _ : state) {
        const std::string token = tokens[turn++ % 4];
        bool answered = false;
        const Clock::time_point start = Clock::now();
        window.service.link->call(
            window.main,
            [token, scope, facets](Studio& studio) { return complete(studio, token, scope, {}, facets, 8); },
            [&](const std::vector<Completion>& completions) {
                offered += completions.size();
                answered = true;
            });
        testing::processEventsUntil([&] { return answered; });
        const double took = milliseconds(Clock::now() - start);
        times.push_back(took);
        state.SetIterationTime(took / 1000);
    }
    state.counters["p95_ms"] = percentile(times, 0.95);
    state.counters["offered"] = double(offered) / double(state.iterations());
}
BENCHMARK(completingATwoCharacterToken)->Arg(100000)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarnix
