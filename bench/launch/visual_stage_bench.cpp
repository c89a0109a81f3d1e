/*
 * Measures how fast the indexer gets through a fixed set of generated clips when only the visual
 * adapters are given. Each iteration builds a new studio with the timer paused, queues the clips
 * and reads the event stream until the indexer reports that it is idle. The wall time is also
 * summed by hand, because the footage_per_second counter is worked out from it after the loop.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/indexing/indexer.h"
#include "core/indexing/progress.h"
#include "core/indexing/work_queues.h"
#include "core/studio/studio.h"
#include "domain/base/main_queue.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/studio_store.h"
#include "support/logs.h"
#include "visual_adapters.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

// Together 8 * 20 = 160 seconds of footage per iteration.
constexpr int clipCount = 8;
constexpr double clipSeconds = 20;

// Eight 20-second 1080p25 h264 clips, a key picture every 50 frames, made
// once and kept in the temporary folder.
const std::vector<fs::path>& footage() {
    static const std::vector<fs::path> files = [] {
        std::vector<fs::path> made;
        for (int i = 0; i < clipCount; ++i) {
            const fs::path file = fs::temp_directory_path() / ("tarnix-bench-visual-" + std::to_string(i) + ".mp4");
            // The name holds no process id, so files from an earlier run are used again. A change
            // to the length or the encoding below shows only after the old files are deleted.
            if (!fs::exists(file)) {
                // Each clip begins 7 seconds further into the test pattern, so their pictures
                // differ: clip 3 shows seconds 21 to 41.
                const std::string command =
                    "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=s=1920x1080:r=25 -ss " +
                    std::to_string(i * 7) + " -t " + std::to_string(static_cast<int>(clipSeconds)) +
                    " -c:v libx264 -preset veryfast -g 50 -pix_fmt yuv420p '" + file.string() + "'";
                if (std::system(command.c_str()) != 0) std::abort();
            }
            made.push_back(file);
        }
        return made;
    }();
    return files;
}

// Seconds of footage the visual stage indexes per wall second, with the
// built-in picture descriptor, the FFmpeg source, the frame analyzer and the
// proxies, on a fixed number of lanes; a fresh studio each iteration.
void VisualStage(benchmark::State& state) {
    testing::quietLogs();
    const std::int64_t lanes = state.range(0);
    double footageSeconds = 0, wallSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path folder = fs::temp_directory_path() / ("tarnix-bench-studio-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "models");
        {
            auto store = std::make_shared<StudioStore>(folder / "Bench.tarnixstudio" / "Studio.sqlite");
            StudioAdapters adapters = bench::visualAdapters(folder / "models");
            LoopMainQueue queue;
            Studio studio(store, adapters, queue, IndexerOptions{.lanesOverride = lanes});
            const Project project = createProject(*store, "Bench", {}, true);
            std::vector<ClipID> clips;
            // The first call may run ffmpeg for every clip; it falls in the paused part and is not
            // measured.
            for (const fs::path& file : footage())
                clips.push_back(
                    addClip(*store, project.id, file.string(), std::nullopt, MediaKind::video, std::nullopt)->id);
            // Opened before anything is queued, so that the wait below cannot miss the events of
            // this run, the idle one above all.
            IndexEventStream stream = events(studio.indexer);
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            enqueue(studio.indexer, clips);
            while (std::optional<IndexEvent> event = stream.next())
                if (std::holds_alternative<IndexEvent::Idle>(event->value)) break;
            wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            footageSeconds += clipCount * clipSeconds;
            // Paused again before the block ends, which keeps closing the studio and deleting its
            // folder out of the time.
            state.PauseTiming();
        }
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    // A ratio of totals, not a mean of ratios: two iterations of 160 seconds that take 15 and 25
    // seconds give 320 / 40 = 8.
    state.counters["footage_per_second"] = footageSeconds / wallSeconds;
}
BENCHMARK(VisualStage)->Arg(1)->Arg(4)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace tarnix
