// The work area's one refresh of the projects over a studio of 300 projects
// and 100,000 clips: the GUI thread's share (asked at 50 ms or less), the
// search it may end in left out. And a burst of 100 index changes, which
// must cost one refresh.
// Besides wall time each reports the CPU time of the GUI thread per
// refresh, as a loaded machine stretches wall time but not that.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QTimer>
#include <memory>
#include <string>

#include "app/main_window/main_view_controller.h"
#include "app/main_window/work_area_inside.h"
#include "app/studio_on_thread.h"
#include "bench_application.h"
#include "bench_figures.h"
#include "store/clips.h"
#include "store/projects.h"

namespace tarnix {
namespace {

using bench::cpuMilliseconds;

constexpr int projectCount = 300;
constexpr int clipCount = 100'000;

struct Studio300 {
    QApplication& app = bench::application();
    testing::StudioOnThread service;
    // In a window, as the application has it: alone it would not follow
    // index changes.
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    MainViewController* main = nullptr;
    int refreshes = 0;

    Studio300() {
        service.thread.run([&] {
            StudioStore& store = *service.store;
            store.transaction([&] {
                std::vector<ProjectID> projects;
                for (int index = 0; index < projectCount; ++index)
                    projects.push_back(createProject(store, "Project " + std::to_string(index), {}, index % 3 == 0).id);
                for (int index = 0; index < clipCount; ++index)
                    addClip(store, projects[std::size_t(index % projectCount)],
                            "/footage/P" + std::to_string(index % projectCount) + "/C" + std::to_string(index) + ".mov",
                            std::nullopt, MediaKind::video, std::nullopt);
            });
        });
        main = new MainViewController(*service.link);
        window->setCentralWidget(main);
        main->setOnProjectsChanged([this] { ++refreshes; });
        WorkAreaInside::searchScope(*main).focus = SearchFocus::picked;
        refresh();
        // The current project chosen as the first load would.
        WorkAreaInside::projects(*main).setCurrent(WorkAreaInside::projects(*main).all().back());
        refresh();
    }
    ~Studio300() {
        window.reset();
        service.thread.run([] {});
    }

    // Waits in an event loop, not by polling, so that the GUI thread's CPU
    // time is the refresh's work alone.
    void refresh() {
        bool done = false;
        QEventLoop loop;
        WorkAreaInside::projects(*main).refresh([&] {
            done = true;
            loop.quit();
        });
        if (!done) loop.exec();
    }
};

Studio300& studioOf() {
    static Studio300 studio;
    return studio;
}

void BM_RefreshProjects(benchmark::State& state) {
    Studio300& bench = studioOf();
    double gui = 0;
    for (auto _ : state) {
        const double start = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
        bench.refresh();
        gui += cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - start;
    }
    state.counters["projects"] = double(WorkAreaInside::projects(*bench.main).all().size());
    state.counters["gui_cpu_ms"] = gui / double(state.iterations());
}
BENCHMARK(BM_RefreshProjects)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_IndexChangeBurst(benchmark::State& state) {
    Studio300& bench = studioOf();
    int refreshes = 0;
    for (auto _ : state) {
        const int before = bench.refreshes;
        for (int change = 0; change < 100; ++change) WorkAreaInside::projects(*bench.main).indexChanged();
        // The pause, then the refresh and its answer.
        QEventLoop loop;
        QTimer::singleShot(4000, &loop, &QEventLoop::quit);
        loop.exec();
        refreshes += bench.refreshes - before;
    }
    state.counters["refreshes_per_burst"] = double(refreshes) / double(state.iterations());
}
BENCHMARK(BM_IndexChangeBurst)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace tarnix

BENCHMARK_MAIN();
