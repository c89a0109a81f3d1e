#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "core/search/index_loader.h"
#include "core/search/search_index.h"
#include "core/search/warm_up.h"
#include "core/stacks/stack_commands.h"
#include "core/stacks/stack_export.h"
#include "store/clips.h"
#include "store/connection.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/stacks.h"
#include "store/studio_store.h"
#include "store/sync.h"
#include "support/studio_fixture.h"

namespace {

using namespace tarnix;
using bench::seconds;

// Clips of 1000 seconds cut into 100 shots of 10 seconds, one frame a shot:
// 1000 clips make the studio of 100k shots. The clips are filmed by three
// cameras at once, synced in threes, and a shot's vector depends on its
// place in the clip, so the same place in other clips looks alike.
constexpr int clipCount = 1000;
constexpr int shotsPerClip = 100;
constexpr int selectCount = 300;

ClipID cameraClip(StudioStore& store, ProjectID project, const std::filesystem::path& folder, int number) {
    static const char* cameras[] = {"CamA", "CamB", "CamC"};
    const std::filesystem::path file =
        folder / (std::string(cameras[number % 3]) + "_" + std::to_string(number / 3) + ".mov");
    std::ofstream(file).put('\0');
    std::vector<Frame> frames;
    std::vector<NewShot> shots;
    for (int i = 0; i < shotsPerClip; ++i) {
        std::vector<float> vector(StudioStore::vectorValues, 0.0f);
        vector[i % StudioStore::vectorValues] = 1;
        frames.push_back({i * 10.0 + 5, 1, vector});
        shots.push_back({{i * 10.0, i * 10.0 + 10}, i * 10.0 + 5, vector});
    }
    const ClipID clip = addClip(store, project, file.string(), std::nullopt, MediaKind::video, 1000)->id;
    replaceShotsAndFrames(store, clip, frames, shots);
    // The three cameras of a group roll together; groups are 20 minutes
    // apart, beyond the take window.
    updateClipProbe(store, clip, 1000, 25, 1920, 1080, MediaKind::video, true, std::nullopt,
                    Date{1714694400.0 + (number / 3) * 1200.0 + number % 3});
    setIndexState(store, clip, IndexState::indexed, std::nullopt);
    return clip;
}

// A stack of 300 selects on the first camera of the groups, exported for
// Final Cut Pro with multicam clips, alternates and 12 frames of handles.
// The index is loaded by the launch's warm-up, as the application does
// (warm_up_s), before the first export of the process (first_export_s);
// the timed ones follow it.
void ExportLargeStack(benchmark::State& state) {
    tarnix::testing::StudioService service;
    Studio& studio = service.studio;
    StudioStore& store = *service.store;
    const ProjectID project = createProject(store, "bench", {}, true).id;
    const std::filesystem::path media = service.dir / "media";
    std::filesystem::create_directories(media);
    std::vector<ClipID> clips;
    for (int c = 0; c < clipCount; ++c) clips.push_back(cameraClip(store, project, media, c));
    std::vector<ClipSync> rows;
    for (int c = 0; c < clipCount; ++c) {
        ClipSync row = ClipSync::reference(clips[c - c % 3]);
        row.clipID = clips[c];
        row.offset = (c % 3) * 1.5;
        rows.push_back(row);
    }
    setSyncs(store, rows);
    const StackID stack = createStack(studio, project, "Selects").id;
    for (int k = 0; k < selectCount; ++k) {
        const std::vector<Shot> shots = tarnix::shots(store, clips[3 * k]);
        insertRange(store, stack, shots[50].id, {501, 505}, std::nullopt, "core/a", "bench");
    }
    Connection(store.url().string()).exec("PRAGMA wal_checkpoint(TRUNCATE)");

    ExportOptions options;
    options.multicam = true;
    options.alternates = true;
    options.handles = {ExportHandles::Frames{12}};
    const std::filesystem::path destination = service.dir / "Selects.fcpxml";
    auto start = std::chrono::steady_clock::now();
    warmUpIndex(studio);
    // Its reads run off the studio's thread: the load ends here.
    ensureIndexLoaded(studio, project);
    const double warmUpSeconds = seconds(start);
    start = std::chrono::steady_clock::now();
    exportStacks(studio, {stack}, destination, ExportFormat::finalCut, options);
    const double firstSeconds = seconds(start);

    for (auto _ : state) {
        exportStacks(studio, {stack}, destination, ExportFormat::finalCut, options);
        service.queue.drain();
    }
    state.counters["shots"] = static_cast<double>(searchIndex(studio).size());
    state.counters["warm_up_s"] = warmUpSeconds;
    state.counters["first_export_s"] = firstSeconds;
    state.counters["document_MiB"] = static_cast<double>(std::filesystem::file_size(destination)) / (1 << 20);
}

BENCHMARK(ExportLargeStack)->Unit(benchmark::kSecond)->Iterations(3);

} // namespace
