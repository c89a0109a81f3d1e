#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "store/studio_store.h"
#include "support/temp_dir.h"
#include "store/clips.h"
#include "store/index_entries.h"
#include "store/shots.h"

namespace {

using namespace tarnix;

// A studio of 100k shots and 2M frames: 1000 clips of 1000 seconds, cut
// into 100 shots of 10 seconds, sampled every half second.
constexpr int clipCount = 1000;
constexpr int shotsPerClip = 100;
constexpr int framesPerClip = 2000;

// Resident memory of this process now and at its peak, in MiB.
double statusMiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":")) return std::stod(line.substr(field.size() + 1)) / 1024;
    return 0;
}

void LoadEntriesOfLargeStudio(benchmark::State& state) {
    testing::TempDir dir;
    StudioStore store(dir / "Studio.sqlite");
    Connection sql((dir / "Studio.sqlite").string());
    sql.run("INSERT INTO project (name, created_at) VALUES ('bench', 0)");
    std::vector<Frame> frames(framesPerClip);
    for (int i = 0; i < framesPerClip; ++i) frames[i] = Frame{i * 0.5 + 0.25, 1, std::vector<float>(StudioStore::vectorValues, i % 7 / 7.0f)};
    std::vector<NewShot> shots;
    for (int i = 0; i < shotsPerClip; ++i)
        shots.push_back({{i * 10.0, i * 10.0 + 10}, i * 10.0 + 5, std::vector<float>(StudioStore::vectorValues, 0.5f)});
    for (int c = 0; c < clipCount; ++c) {
        const ClipID id = addClip(store, ProjectID(1), "/bench/" + std::to_string(c), std::nullopt, MediaKind::video, 1000)->id;
        replaceShotsAndFrames(store, id, frames, shots);
    }
    sql.run("UPDATE clip SET index_state = 'indexed', duration = 1000");
    const double before = statusMiB("VmRSS");
    std::size_t loaded = 0;
    for (auto _ : state) {
        const std::vector<IndexEntry> entries = indexEntries(store, {ProjectID(1)});
        loaded = entries.size();
        state.counters["rss_MiB"] = statusMiB("VmRSS");
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["rss_before_MiB"] = before;
    state.counters["peak_MiB"] = statusMiB("VmHWM");
    state.counters["entries"] = static_cast<double>(loaded);
}
BENCHMARK(LoadEntriesOfLargeStudio)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
