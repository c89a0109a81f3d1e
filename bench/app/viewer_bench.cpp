// The viewer on a 1080p H.264 clip with a keyframe every 2 s: a frame step
// from pressing the key to the new picture drawn (p95 asked at 250 ms or
// less on a quiet machine), the periodic tick while the frame stays the same
// (1 ms or less), and a fast scrub, which keeps one seek in flight at most.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/studio_on_thread.h"
#include "app/viewer/mpv_player.h"
#include "app/viewer/range_bar.h"
#include "app/viewer/recording_viewer_host.h"
#include "app/viewer/viewer_controller.h"
#include "bench_application.h"
#include "bench_figures.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::milliseconds;
using bench::percentile;

// Ten seconds of a moving test picture at 25 frames a second, a keyframe
// every 50 frames.
const fs::path& heavyClip() {
    static const testing::TempDir folder;
    static const fs::path file = bench::fullHdClip(folder.path(), 10);
    return file;
}

// A viewer the size of one on a laptop's screen showing the clip's one shot.
struct Viewer {
    // The application object comes before the studio thread's event loop.
    QApplication& app = bench::application();
    testing::StudioOnThread service;
    testing::RecordingViewerHost host;
    QWidget window;
    ViewerController* viewer;

    Viewer() {
        MpvPlayer::audioOutputs = "null";
        viewer = new ViewerController(*service.link, host, &window);
        window.resize(720, 680);
        viewer->setGeometry(0, 0, 720, 680);
        window.show();
        const fs::path file = heavyClip();
        const ShotResult result = service.thread.run([&] {
            StudioStore& store = *service.store;
            const ProjectID project = createProject(store, "Bench", {}, true).id;
            const ClipID id = addClip(store, project, file.string(), std::nullopt, MediaKind::video, std::nullopt)->id;
            updateClipProbe(store, id, 10, 25, 1920, 1080, MediaKind::video, false, std::nullopt, std::nullopt);
            std::vector<float> vector(StudioStore::vectorValues, 0.0f);
            vector[0] = 1;
            const std::vector<Shot> shots = replaceShots(store, id, {{{0, 10}, 5, vector}});
            return ShotResult(shots[0], *clip(store, id), 1, 0.5, std::nullopt, {}, {}, false, {});
        });
        viewer->showResult(result);
        if (!testing::processEventsUntil(
                [&] { return viewer->state.staged().source && viewer->state.frameDuration() == 0.04; }))
            throw std::runtime_error("the clip did not load");
    }

    // Runs events until no seek is on its way and a picture came after it.
    void settle() const {
        testing::processEventsUntil([&] { return viewer->player->seeksInFlight() == 0; });
    }
};

void BM_FrameStep(benchmark::State& state) {
    Viewer bench;
    std::vector<double> steps;
    // Steps go far from the keyframes as they add up: the worst case of a
    // long GOP is the frame just before the next keyframe.
    for (auto _ : state) {
        int pictures = 0;
        bench.viewer->player->onFrame = [&] { ++pictures; };
        const auto start = Clock::now();
        bench.viewer->transport.stepFrames(1);
        testing::processEventsUntil([&] { return bench.viewer->player->seeksInFlight() == 0 && pictures > 0; });
        const double took = milliseconds(Clock::now() - start);
        state.SetIterationTime(took / 1000);
        steps.push_back(took);
    }
    state.counters["p50_ms"] = percentile(steps, 0.5);
    state.counters["p95_ms"] = percentile(steps, 0.95);
    state.counters["max_ms"] = percentile(steps, 1.0);
}
BENCHMARK(BM_FrameStep)->UseManualTime()->Iterations(120)->Unit(benchmark::kMillisecond);

void BM_TickWhileTheFrameStays(benchmark::State& state) {
    Viewer bench;
    bench.viewer->transport.seekToFrame(100);
    bench.settle();
    for (auto _ : state) bench.viewer->tick();
}
BENCHMARK(BM_TickWhileTheFrameStays)->Unit(benchmark::kMicrosecond);

void BM_Scrub(benchmark::State& state) {
    Viewer bench;
    int most = 0;
    for (auto _ : state) {
        // A drag across the bar: a position every 8 ms for 1.6 s.
        for (int move = 0; move < 200; ++move) {
            bench.viewer->views.rangeBar->onSeek(10.0 * move / 200, true);
            most = std::max(most, bench.viewer->player->seeksInFlight());
            const auto until = Clock::now() + std::chrono::milliseconds(8);
            while (Clock::now() < until) {
                QApplication::processEvents(QEventLoop::AllEvents, 2);
                most = std::max(most, bench.viewer->player->seeksInFlight());
            }
        }
        bench.viewer->views.rangeBar->onSeek(9.5, false);
        bench.settle();
    }
    state.counters["most_seeks_in_flight"] = most;
}
BENCHMARK(BM_Scrub)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarnix

BENCHMARK_MAIN();
