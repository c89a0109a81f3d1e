#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_figures.h"
#include "core/studio/backups.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "store/connection.h"
#include "store/files.h"
#include "store/studio_store.h"
#include "support/studio_fixture.h"

namespace {

using namespace tarnix;
namespace fs = std::filesystem;

// The studio's size in MiB: TARNIX_BENCH_STUDIO_MB, 1024 unless set.
int studioMiB() {
    const char* set = std::getenv("TARNIX_BENCH_STUDIO_MB");
    return set ? std::max(1, std::atoi(set)) : 1024;
}

// Pads the studio with a table of incompressible blobs of 1 MiB, checkpointed
// into the main file and written to the disk as a studio at rest would be.
void pad(const fs::path& database, int mebibytes) {
    Connection conn(database.string());
    conn.exec("CREATE TABLE IF NOT EXISTS padding (data BLOB)");
    std::mt19937_64 random(7);
    Bytes block(1 << 20);
    conn.exec("BEGIN");
    for (int i = 0; i < mebibytes; ++i) {
        for (std::uint8_t& byte : block) byte = static_cast<std::uint8_t>(random());
        conn.run("INSERT INTO padding (data) VALUES (?)", {block});
    }
    conn.exec("COMMIT");
    conn.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    // On the disk before the copy starts, so that the copy's own unwritten
    // pages are what the figures show.
    const int file = ::open(database.c_str(), O_RDONLY | O_CLOEXEC);
    if (file >= 0) {
        ::fdatasync(file);
        ::close(file);
    }
}

// The system's unwritten file pages, in MiB: what a file sync or a writer
// over the system's dirty limit may have to wait for.
double dirtyMiB() {
    std::ifstream meminfo("/proc/meminfo");
    for (std::string line; std::getline(meminfo, line);)
        if (line.starts_with("Dirty:")) return std::stod(line.substr(6)) / 1024;
    return 0;
}

// One call as the server's "status" and the windows make them while a copy
// runs, fifty a second: a command reading the studio, then its timing row
// written, as the main queue does after it. Calls without pause would grow
// the write-ahead log by a gigabyte a second, which the copy's snapshot
// keeps from starting over, and measure that instead of the copy.
double oneCall(testing::StudioService& service) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto start = bench::Clock::now();
    runCommand(service.studio, "status", std::nullopt, [&] { return contentCounts(*service.store); });
    service.queue.drain();
    return bench::milliseconds(bench::Clock::now() - start);
}

void report(benchmark::State& state, const std::string& prefix, const std::vector<double>& calls, double dirty) {
    state.counters[prefix + "_dirty_max_MiB"] = dirty;
    state.counters[prefix + "_calls"] = double(calls.size());
    state.counters[prefix + "_p50_ms"] = bench::percentile(calls, 0.5);
    state.counters[prefix + "_p99_ms"] = bench::percentile(calls, 0.99);
    state.counters[prefix + "_max_ms"] = bench::percentile(calls, 1.0);
}

// The longest a command waits while the studio is copied by "back_up_studio"
// (the day's copy is made the same way), against the same calls for as long
// with no copy under way, and the most unwritten file pages the system held
// meanwhile. Every call must stay well within a quarter second throughout
// the copy.
void CallsDuringABackup(benchmark::State& state) {
    testing::quietLogs();
    testing::StudioService service;
    pad(service.store->url(), studioMiB());
    const fs::path folder = service.dir / "Chosen";
    for (auto _ : state) {
        std::vector<double> during;
        std::optional<std::future<fs::path>> copied;
        const auto start = bench::Clock::now();
        backUpStudio(service.studio, folder, Date::now(),
                     [&copied](Studio&, std::future<fs::path> written) { copied = std::move(written); });
        double dirtyDuring = 0;
        while (!copied) {
            during.push_back(oneCall(service));
            dirtyDuring = std::max(dirtyDuring, dirtyMiB());
        }
        const double copySeconds = bench::seconds(start);
        copied->get();

        std::vector<double> idle;
        double dirtyIdle = 0;
        const auto idleStart = bench::Clock::now();
        while (bench::seconds(idleStart) < copySeconds) {
            idle.push_back(oneCall(service));
            dirtyIdle = std::max(dirtyIdle, dirtyMiB());
        }

        state.counters["copy_s"] = copySeconds;
        report(state, "during", during, dirtyDuring);
        report(state, "idle", idle, dirtyIdle);
        fs::remove_all(folder);
    }
}
BENCHMARK(CallsDuringABackup)->Unit(benchmark::kSecond)->Iterations(2);

} // namespace
