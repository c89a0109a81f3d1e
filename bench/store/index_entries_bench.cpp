#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_figures.h"
#include "large_studio.h"
#include "store/clips.h"
#include "store/index_entries.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "support/temp_dir.h"

namespace {

using namespace tarnix;
using namespace tarnix::bench;

// A counter of the whole system's memory management, from /proc/vmstat.
double systemCount(const std::string& name) {
    std::ifstream vmstat("/proc/vmstat");
    for (std::string key, value; vmstat >> key >> value;)
        if (key == name) return std::stod(value);
    return 0;
}

// The anchor: how fast this machine reads the studio file front to back
// in 8 MiB chunks, in GB/s.
double sequentialReadGBs(const std::filesystem::path& file) {
    std::vector<char> chunk(8 << 20);
    std::ifstream in(file, std::ios::binary);
    const auto start = std::chrono::steady_clock::now();
    double total = 0;
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
        total += static_cast<double>(in.gcount());
    return total / seconds(start) / 1e9;
}

struct Faults {
    long minor = 0;
    long major = 0;
    static Faults now() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return {usage.ru_minflt, usage.ru_majflt};
    }
};

// The studio of `clipCount` clips, made in `file` unless it is there
// already; the clip of another project that a writer rewrites during a load.
ClipID benchStudio(StudioStore& store, const std::filesystem::path& file, int clipCount) {
    Connection sql(file.string());
    if (const std::optional<Clip> made = clip(store, ClipID(clipCount + 1))) return made->id;
    sql.run("INSERT INTO project (name, created_at) VALUES ('bench', 0), ('elsewhere', 0)");
    const std::vector<NewShot> shots = clipShots();
    std::vector<Frame> frames = clipFrames(0.25f);
    for (int c = 0; c < clipCount; ++c) {
        for (int i = 0; i < framesPerClip; ++i) frames[i].embedding[0] = static_cast<float>(c % 7) / 7;
        const ClipID id =
            addClip(store, ProjectID(1), "/bench/" + std::to_string(c), std::nullopt, MediaKind::video, 1000)->id;
        replaceShotsAndFrames(store, id, frames, shots);
    }
    sql.run("UPDATE clip SET index_state = 'indexed', duration = 1000");
    const ClipID rewritten = addClip(store, ProjectID(2), "/elsewhere", std::nullopt, MediaKind::video, 1000)->id;
    sql.run("PRAGMA wal_checkpoint(TRUNCATE)");
    return rewritten;
}

// With TARNIX_BENCH_STUDIO naming a folder, the studio is kept there between
// runs, so that a second run times the first load of a fresh process, as an
// application starting up pays it, not one after the build's own writes.
void LoadEntriesOfLargeStudio(benchmark::State& state) {
    const auto clipCount = static_cast<int>(state.range(0));
    tarnix::testing::TempDir dir;
    const char* kept = std::getenv("TARNIX_BENCH_STUDIO");
    const std::filesystem::path file = (kept != nullptr ? std::filesystem::path(kept) : dir.path()) /
                                       ("Studio-" + std::to_string(clipCount) + ".sqlite");
    StudioStore store(file);
    const ClipID rewritten = benchStudio(store, file, clipCount);
    const std::vector<NewShot> shots = clipShots();

    const double fileBytes = static_cast<double>(std::filesystem::file_size(file));
    const double rawBytes = (static_cast<double>(clipCount) * (framesPerClip + shotsPerClip)) * vectorBytes;
    const double readGBs = sequentialReadGBs(file);

    std::size_t loaded = 0;
    double loadSeconds = 0;
    Faults faults;
    double residentGrowthMiB = 0, peakGrowthMiB = 0;
    // Huge pages the system took by compacting memory while the load waited,
    // or failed to find: system-wide, so other processes may add to them.
    double compactStalls = 0, hugePageFallbacks = 0;
    for (auto _ : state) {
        const double stallsBefore = systemCount("compact_stall");
        const double fallbacksBefore = systemCount("thp_fault_fallback");
        const double residentBefore = statusMiB("VmRSS");
        resetPeakResident();
        const Faults before = Faults::now();
        const auto start = std::chrono::steady_clock::now();
        const std::vector<IndexEntry> entries = indexEntries(store, {ProjectID(1)});
        loadSeconds = seconds(start);
        const Faults after = Faults::now();
        faults = {after.minor - before.minor, after.major - before.major};
        residentGrowthMiB = statusMiB("VmRSS") - residentBefore;
        peakGrowthMiB = statusMiB("VmHWM") - residentBefore;
        compactStalls = systemCount("compact_stall") - stallsBefore;
        hugePageFallbacks = systemCount("thp_fault_fallback") - fallbacksBefore;
        loaded = entries.size();
        benchmark::DoNotOptimize(entries.data());
    }

    // The same load again: the memory the first one took and gave back is
    // now the process's to reuse, which shows what the first paid the system
    // for fresh memory (on some virtual machines most of its time).
    auto start = std::chrono::steady_clock::now();
    loaded = indexEntries(store, {ProjectID(1)}).size();
    const double againSeconds = seconds(start);

    // The same load while another thread rewrites a clip of another project
    // without pause.
    std::atomic<bool> loading = true;
    std::atomic<int> writes = 0;
    std::thread writer([&] {
        const std::vector<Frame> frames = clipFrames(0.75f);
        while (loading) {
            replaceShotsAndFrames(store, rewritten, frames, shots);
            ++writes;
        }
    });
    while (writes == 0) std::this_thread::yield();
    start = std::chrono::steady_clock::now();
    loaded = indexEntries(store, {ProjectID(1)}).size();
    const double writingSeconds = seconds(start);
    const int writesDuringLoad = writes;
    loading = false;
    writer.join();

    const double rawMiB = rawBytes / (1 << 20);
    state.counters["entries"] = static_cast<double>(loaded);
    state.counters["file_GB"] = fileBytes / 1e9;
    state.counters["load_s"] = loadSeconds;
    state.counters["read_GBps"] = readGBs;
    state.counters["load_GBps"] = fileBytes / loadSeconds / 1e9;
    state.counters["load_vs_read"] = fileBytes / loadSeconds / 1e9 / readGBs;
    state.counters["minor_faults"] = static_cast<double>(faults.minor);
    state.counters["major_faults"] = static_cast<double>(faults.major);
    state.counters["compact_stalls"] = compactStalls;
    state.counters["huge_page_fallbacks"] = hugePageFallbacks;
    state.counters["raw_vectors_MiB"] = rawMiB;
    state.counters["resident_vs_raw"] = residentGrowthMiB / rawMiB;
    state.counters["peak_vs_raw"] = peakGrowthMiB / rawMiB;
    state.counters["load_again_s"] = againSeconds;
    state.counters["load_writing_s"] = writingSeconds;
    state.counters["writes_during_load"] = writesDuringLoad;
}
// 100 clips is a tenth of the studio asked about; 1000 clips is all of it
// and takes minutes and about 7 GB of disk to build.
BENCHMARK(LoadEntriesOfLargeStudio)->Arg(100)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
