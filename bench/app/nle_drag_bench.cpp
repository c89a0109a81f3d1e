// What a drag of shots costs the GUI thread before the drag starts: the item
// of 200 picks made, its JSON written and its exports posted. The exports
// themselves run after, on the studio thread, and are waited for outside
// the timing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/pieces/nle_drag.h"
#include "app/studio_on_thread.h"
#include "bench_application.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "support/scoped_variable.h"

namespace tarnix {
namespace {

void DragItemOf200Picks(benchmark::State& state) {
    bench::application();
    testing::StudioOnThread service;
    const testing::TempDir videos;
    const testing::ScopedVariable videosFolder("XDG_VIDEOS_DIR", videos.path().string());
    const std::vector<Shot> shots = service.thread.run([&] {
        StudioStore& store = *service.store;
        const ProjectID project = createProject(store, "Shoot", {}, true).id;
        // The documents name the clip's file, which has to be there.
        const std::filesystem::path file = service.dir / "a.mov";
        std::ofstream(file) << "clip";
        const ClipID clip = addClip(store, project, file.string(), std::nullopt, MediaKind::video, std::nullopt)->id;
        updateClipProbe(store, clip, 600, 25, 16, 16, MediaKind::video, false, std::nullopt, std::nullopt);
        std::vector<NewShot> made;
        std::vector<float> vector(StudioStore::vectorValues, 0.0f);
        vector[0] = 1;
        for (int k = 0; k < 200; ++k) made.push_back({{k * 3.0, (k + 1) * 3.0}, k * 3.0, vector});
        return replaceShots(store, clip, made);
    });
    std::vector<NLEDrag::Pick> picks;
    for (const Shot& shot : shots) picks.push_back({shot.id, {shot.range.start + 0.5, shot.range.end - 0.5}});
    QObject window;
    for (auto _ : state) {
        std::unique_ptr<NLEDrag> item = NLEDrag::pasteboardItem(picks, *service.link, window);
        benchmark::DoNotOptimize(item.get());
        state.PauseTiming();
        testing::processEventsUntil([&] { return item->done; });
        state.ResumeTiming();
    }
}
BENCHMARK(DragItemOf200Picks)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
} // namespace tarnix
