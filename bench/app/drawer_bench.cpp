// The stack drawer showing 4 lanes of 200 selects at 1440 by 300: a repaint
// of the lanes with every frame tile cached (asked at 8 ms or less), and a
// reload of the stacks and their selects from the studio, drawn (50 ms or
// less).
// Besides wall time each reports the CPU time of the GUI thread (and for the
// reload of the studio thread and the whole process) per iteration, as a
// loaded machine stretches wall time but not these.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <QApplication>
#include <QEventLoop>
#include <QWidget>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/drawer/drawer_controller.h"
#include "app/drawer/recording_drawer_host.h"
#include "app/pieces/thumbnail_cache.h"
#include "app/studio_on_thread.h"
#include "bench_application.h"
#include "bench_figures.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/stacks.h"

namespace tarnix {
namespace {

// Pictures at once, 160 by 90.
class FlatSource final : public ThumbnailSource {
public:
    void picture(const Clip& clip, double, std::stop_token, std::function<void(std::optional<Picture>)> done) override {
        std::vector<std::uint8_t> bytes(160 * 90 * 4, std::uint8_t(40 + clip.id.raw * 30 % 200));
        done(Picture(160, 90, std::move(bytes)));
    }
    void levels(const Shot&, const Clip&, std::int64_t, std::stop_token,
                std::function<void(std::vector<float>)> done) override {
        done({});
    }
};

using bench::cpuMilliseconds;

clockid_t threadClock() {
    clockid_t clock{};
    pthread_getcpuclockid(pthread_self(), &clock);
    return clock;
}

struct Drawer {
    QApplication& app = bench::application();
    testing::StudioOnThread service;
    ThumbnailCache cache{std::make_unique<FlatSource>()};
    QWidget window;
    QWidget* slot = new QWidget(&window);
    testing::RecordingDrawerHost host;
    DrawerController* drawer = new DrawerController(*service.link, cache, host, slot);

    Drawer() {
        const ProjectID project = service.thread.run([&] {
            StudioStore& store = *service.store;
            const ProjectID made = createProject(store, "Shoot", {}, true).id;
            std::vector<ShotID> shots;
            for (int clipIndex = 0; clipIndex < 8; ++clipIndex) {
                const ClipID clip = addClip(store, made, "/footage/C" + std::to_string(clipIndex) + ".mov",
                                            std::nullopt, MediaKind::video, std::nullopt)
                                        ->id;
                updateClipProbe(store, clip, 600, 25, 1920, 1080, MediaKind::video, false, std::nullopt, std::nullopt);
                shots.push_back(
                    replaceShots(store, clip, {{{0, 600}, 0, std::vector<float>(StudioStore::vectorValues)}})
                        .front()
                        .id);
            }
            for (int lane = 0; lane < 4; ++lane) {
                const Stack stack = insertStack(store, made, "Lane " + std::to_string(lane + 1), std::nullopt);
                for (int index = 0; index < 200; ++index) {
                    const double in = (index * 7) % 500;
                    insertRange(store, stack.id, shots[std::size_t(index % 8)], {in, in + 1 + index % 9}, std::nullopt,
                                index % 5 == 0 ? std::optional<std::string>("pack/moment") : std::nullopt,
                                std::nullopt);
                }
            }
            return made;
        });
        window.resize(1480, 700);
        slot->setGeometry(0, 0, 1480, 40);
        window.show();
        drawer->state.setProject(project);
        reload();
        drawer->state.showLanes(drawer->state.stacks());
        reload();
        drawer->applyExpanded(true);
        drawer->views.blocks->setFixedSize(1440, 300);
        settle();
        // Every tile's frame loaded once, as a drawer in use has them.
        for (int round = 0; round < 3; ++round) {
            drawer->views.blocks->redraw();
            drawer->views.blocks->repaint();
            testing::processEventsUntil([&] { return cache.framesInflight.empty(); });
        }
    }
    const clockid_t studioClock = service.thread.run([] { return threadClock(); });

    ~Drawer() {
        delete drawer;
        service.thread.run([] {});
    }

    // Waits in an event loop, not by polling, so that the GUI thread's CPU
    // time is the reload's work alone.
    void reload() {
        bool done = false;
        QEventLoop loop;
        drawer->reload(std::nullopt, [&] {
            done = true;
            loop.quit();
        });
        if (!done) loop.exec();
    }
    void settle() {
        testing::processEventsUntil([&] { return drawer->running.reloads == 0 && drawer->running.background == 0; });
    }
};

Drawer& drawerOf() {
    static Drawer drawer;
    return drawer;
}

void BM_DrawerRepaint(benchmark::State& state) {
    Drawer& bench = drawerOf();
    StackBlocksView& blocks = *bench.drawer->views.blocks;
    const int missed = blocks.missCount;
    const double gui = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state) {
        blocks.redraw();
        blocks.repaint();
    }
    const double iterations = double(state.iterations());
    state.counters["lanes"] = double(blocks.lanes.size());
    state.counters["misses"] = double(blocks.missCount - missed) / iterations;
    state.counters["gui_cpu_ms"] = (cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - gui) / iterations;
}
BENCHMARK(BM_DrawerRepaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A draw after every block changed, as a switch between equal and
// proportional widths or a step of the grip makes: nothing drawn before
// can be reused. No target; reported beside the repaint.
void BM_DrawerRedrawAllChanged(benchmark::State& state) {
    Drawer& bench = drawerOf();
    StackBlocksView& blocks = *bench.drawer->views.blocks;
    const BlockMode mode = blocks.mode;
    const double gui = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state) {
        blocks.mode = blocks.mode == BlockMode::equal ? BlockMode::proportional : BlockMode::equal;
        blocks.lanesChanged();
        blocks.repaint();
    }
    state.counters["gui_cpu_ms"] = (cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - gui) / double(state.iterations());
    blocks.mode = mode;
    blocks.lanesChanged();
    blocks.repaint();
}
BENCHMARK(BM_DrawerRedrawAllChanged)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DrawerReload(benchmark::State& state) {
    Drawer& bench = drawerOf();
    double gui = 0;
    double studio = 0;
    double process = 0;
    for (auto _ : state) {
        const double guiStart = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
        const double studioStart = cpuMilliseconds(bench.studioClock);
        const double processStart = cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
        bench.reload();
        // What was read is on screen only once the lanes are drawn again.
        bench.drawer->views.blocks->repaint();
        gui += cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - guiStart;
        studio += cpuMilliseconds(bench.studioClock) - studioStart;
        process += cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - processStart;
        state.PauseTiming();
        bench.settle();
        state.ResumeTiming();
    }
    const double iterations = double(state.iterations());
    state.counters["items"] = double(bench.drawer->state.items().size());
    state.counters["gui_cpu_ms"] = gui / iterations;
    state.counters["studio_cpu_ms"] = studio / iterations;
    state.counters["process_cpu_ms"] = process / iterations;
}
BENCHMARK(BM_DrawerReload)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
} // namespace tarnix

BENCHMARK_MAIN();
