/*
 * Builds a studio of indexed clips in a store, then measures time and memory for loading its
 * search index, folding in one further clip and taking a snapshot. The order matters: memory is
 * read around the reload, before the extra clip exists, and the snapshot is taken once the fold
 * has reported back. Only the reload runs in the benchmark loop; the other steps are timed by hand
 * and reported as counters.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "core/search/index_loader.h"
#include "core/search/index_refresh.h"
#include "core/search/search_index.h"
#include "large_studio.h"
#include "store/clips.h"
#include "store/connection.h"
#include "store/index_entries.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "support/studio_fixture.h"

namespace {

using namespace tarnix;
using namespace tarnix::bench;

// Writes one clip with its shots, frames and probe values, and marks it indexed last. The number
// sets both look and date: clip 8 gets the look value 1/7, and neighbouring numbers are recorded
// 1,200 seconds, or 20 minutes, apart.
ClipID indexedClip(StudioStore& store, ProjectID project, int number) {
    const ClipID clip =
        addClip(store, project, "/bench/" + std::to_string(number), std::nullopt, MediaKind::video, 1000)->id;
    replaceShotsAndFrames(store, clip, clipFrames(static_cast<float>(number % 7) / 7), clipShots());
    updateClipProbe(store, clip, 1000, 25, 1920, 1080, MediaKind::video, false, std::nullopt,
                    Date{1714694400.0 + number * 1200.0});
    setIndexState(store, clip, IndexState::indexed, std::nullopt);
    return clip;
}

// The studio's reload of a project of `clips` clips, then the fold of one
// more clip into it and a snapshot of the index as a search takes it.
void ReloadAndFoldLargeIndex(benchmark::State& state) {
    const auto clipCount = static_cast<int>(state.range(0));
    tarnix::testing::StudioService service;
    Studio& studio = service.studio;
    StudioStore& store = *service.store;
    const ProjectID project = createProject(store, "bench", {}, true).id;
    for (int c = 0; c < clipCount; ++c) indexedClip(store, project, c);
    // Moves the write-ahead log into the database file and cuts the log to nothing, so the reads
    // below don't have to go through the log left by the build.
    Connection(store.url().string()).exec("PRAGMA wal_checkpoint(TRUNCATE)");

    // What the store's read alone takes, for comparison.
    auto start = std::chrono::steady_clock::now();
    const std::size_t read = indexEntries(store, {project}).size();
    const double readSeconds = seconds(start);

    double reloadSeconds = 0;
    double residentGrowthMiB = 0;
    double peakGrowthMiB = 0;
    for (auto _ : state) {
        // Loading with no projects first keeps the project's entries out of the memory baseline
        // read next.
        loadIndex(studio, std::vector<ProjectID>{});
        const double residentBefore = statusMiB("VmRSS");
        // VmHWM is a high-water mark for the process: without the reset it could still show a peak
        // from building the studio.
        resetPeakResident();
        start = std::chrono::steady_clock::now();
        loadIndex(studio, std::vector<ProjectID>{project});
        reloadSeconds = seconds(start);
        residentGrowthMiB = statusMiB("VmRSS") - residentBefore;
        peakGrowthMiB = statusMiB("VmHWM") - residentBefore;
    }

    // Numbers 0 to clipCount - 1 are taken, so clipCount gives the added clip a path of its own.
    clipFinished(studio, indexedClip(store, project, clipCount));
    start = std::chrono::steady_clock::now();
    bool folded = false;
    foldIndex(studio, [&] { folded = true; });
    // The fold reports through its callback, so the queue is run until the flag is set; the time
    // covers that wait too.
    tarnix::testing::drainUntil(service.queue, [&] { return folded; });
    const double foldSeconds = seconds(start);

    start = std::chrono::steady_clock::now();
    const SearchIndex snapshot = searchIndex(studio);
    const double snapshotSeconds = seconds(start);
    benchmark::DoNotOptimize(snapshot.size());

    // The size of the bare vectors, for frames and shots together. It leaves out the folded clip,
    // as the memory figures do; a ratio of 1 means growth equal to this size.
    const double rawMiB = clipCount * (framesPerClip + shotsPerClip) * vectorBytes / (1 << 20);
    state.counters["entries"] = static_cast<double>(searchIndex(studio).size());
    state.counters["reload_s"] = reloadSeconds;
    state.counters["store_read_s"] = readSeconds;
    benchmark::DoNotOptimize(read);
    state.counters["fold_ms"] = foldSeconds * 1000;
    state.counters["snapshot_ms"] = snapshotSeconds * 1000;
    state.counters["raw_vectors_MiB"] = rawMiB;
    state.counters["resident_vs_raw"] = residentGrowthMiB / rawMiB;
    state.counters["peak_vs_raw"] = peakGrowthMiB / rawMiB;
}
// 1000 clips is the whole studio asked about and takes minutes and about
// 7 GB of disk to build.
BENCHMARK(ReloadAndFoldLargeIndex)->Arg(100)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
