#include <benchmark/benchmark.h>

#include <vector>

#include "bench_figures.h"
#include "serve/http_listener.h"
#include "serve/serve_fixture.h"
#include "support/silent_flood.h"

namespace {

using namespace tarnix;

// Good requests to a listener with the usual limits while clients that
// connect, send nothing and reconnect as soon as they are closed hold most
// of its places: each request's time from connecting to the whole answer.
void GoodRequestsDuringASilentFlood(benchmark::State& state) {
    HTTPListener listener;
    const std::uint16_t port =
        listener.start(0, [](HTTPRequest, HTTPReply reply) { reply(HTTPResponse::text("good")); });
    testing::SilentFlood flood(port, static_cast<int>(state.range(0)));
    while (flood.connections() < 3 * state.range(0)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string request = testing::requestText("GET", "/good");
    std::vector<double> times;
    std::int64_t failed = 0;
    for (auto _ : state) {
        const auto start = bench::Clock::now();
        const testing::Answer answer = testing::roundTrip(port, request);
        times.push_back(bench::milliseconds(bench::Clock::now() - start));
        if (answer.body != "good") ++failed;
    }
    state.counters["p50_ms"] = bench::percentile(times, 0.5);
    state.counters["p95_ms"] = bench::percentile(times, 0.95);
    state.counters["max_ms"] = bench::percentile(times, 1.0);
    state.counters["unserved"] = double(failed);
    state.counters["flood_connections"] = double(flood.connections());
}
BENCHMARK(GoodRequestsDuringASilentFlood)->Arg(200)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace
