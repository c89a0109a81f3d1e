// Keeping shots in the work area: the keep key to the new block drawn in
// an open drawer whose stack holds 200 selects (asked at 100 ms or less);
// the frames a kept shot's picture is drawn in over its flight (asked at
// 60 a second); and a cull pass's answer to the next shot looping in the
// viewer (asked at 150 ms or less). Each reports the median and the 95th
// percentile of its iterations beside Google Benchmark's mean.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QParallelAnimationGroup>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/drawer/drawer_controller.h"
#include "app/drawer/flying_picture.h"
#include "app/keys/keymap_center.h"
#include "app/kit/theme.h"
#include "app/main_window/cull_pass.h"
#include "app/main_window/search_window.h"
#include "app/viewer/mpv_player.h"
#include "app/viewer/viewer_controller.h"
#include "bench_application.h"
#include "bench_figures.h"
#include "core/selects/shots_between.h"
#include "core/stacks/stack_commands.h"
#include "store/stacks.h"
#include "support/scoped_variable.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using bench::Clock;
using bench::milliseconds;
using bench::percentile;

struct Keys {
    Keys() {
        bench::application();
        const testing::ScopedVariable resources("TARNIX_RESOURCES", TARNIX_SOURCE_RESOURCES);
        KeymapCenter::shared();
    }
};

// Two seconds of a moving picture written by the ffmpeg command.
bool writeClip(const std::filesystem::path& file) {
    return std::system(("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=320x180:rate=25:duration=2 "
                        "-c:v libx264 -pix_fmt yuv420p '" +
                        file.string() + "'")
                           .c_str()) == 0;
}

// A work area over one real two-second clip cut into 20 shots, a stack of
// 200 selects, and the shots as the grid's results.
struct Area : Keys, testing::SearchWindow {
    std::vector<ShotID> shots;
    Stack stack;

    Area() {
        const std::filesystem::path file = service.dir / "Take.mp4";
        if (!writeClip(file)) std::abort();
        shots = service.thread.run([&] {
            StudioStore& store = *service.store;
            const ClipID clip =
                tarnix::addClip(store, project, file.string(), std::nullopt, MediaKind::video, std::nullopt)->id;
            updateClipProbe(store, clip, 2, 25, 320, 180, MediaKind::video, false, std::nullopt, std::nullopt);
            std::vector<NewShot> cut;
            for (int k = 0; k < 20; ++k) cut.push_back({{k * 0.1, k * 0.1 + 0.1}, k * 0.1 + 0.05, testing::along(0)});
            std::vector<ShotID> ids;
            for (const Shot& shot : replaceShots(store, clip, cut)) ids.push_back(shot.id);
            stack = createStack(*service.studio, project, "Selects");
            for (int index = 0; index < 200; ++index)
                insertRange(store, stack.id, ids[std::size_t(index % 20)], {0, 0.1}, std::nullopt, std::nullopt,
                            std::nullopt);
            return ids;
        });
        loadProjects();
        testing::processEventsUntil([&] { return testing::probe(main).drawer()->state.currentStack().has_value(); });
        showShots();
    }

    void showShots() {
        std::vector<ShotResult> hits = service.thread.run([&] {
            std::vector<ShotResult> made;
            for (const ShotID shot : shots) made.push_back(*shotResult(*service.studio, shot));
            return made;
        });
        grid.setResults(std::move(hits), EmptyStateView::NoMatch{}, true);
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        main.setFocus(MainViewController::Focus::grid);
        settle();
    }
    void settle() {
        testing::processEventsUntil([&] {
            return testing::probe(main).drawer()->running.reloads == 0 &&
                   testing::probe(main).drawer()->running.background == 0;
        });
        QApplication::processEvents();
    }
};

Area& areaOf() {
    static Area* const area = new Area;
    return *area;
}

void report(benchmark::State& state, const std::vector<double>& times) {
    state.counters["median_ms"] = percentile(times, 0.5);
    state.counters["p95_ms"] = percentile(times, 0.95);
}

void BM_KeepKeyToNewBlockShown(benchmark::State& state) {
    Area& area = areaOf();
    Theme::setReduceMotion(true);
    DrawerController& drawer = *testing::probe(area.main).drawer();
    if (!drawer.state.isExpanded()) WorkAreaInside::drawerPane(area.main).toggle();
    area.settle();
    std::vector<double> times;
    for (auto _ : state) {
        const std::size_t before = drawer.state.items().size();
        const Clock::time_point start = Clock::now();
        QTest::keyClick(&area.main, Qt::Key_E);
        testing::processEventsUntil(
            [&] { return drawer.state.items().size() > before && drawer.running.reloads == 0; });
        drawer.views.blocks->repaint();
        times.push_back(milliseconds(Clock::now() - start));
        state.PauseTiming();
        area.settle();
        area.grid.moveSelection(-1);
        state.ResumeTiming();
    }
    state.counters["selects"] = double(drawer.state.items().size());
    report(state, times);
}
BENCHMARK(BM_KeepKeyToNewBlockShown)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

// Counts the paints of the flying picture over its whole flight.
class Paints final : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

void BM_KeepFlightFrames(benchmark::State& state) {
    Area& area = areaOf();
    area.main.show();
    QImage picture(320, 180, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    std::vector<double> rates;
    for (auto _ : state) {
        auto flying = std::make_unique<FlyingPicture>(picture, QRect(700, 80, 640, 360));
        Paints paints;
        flying->installEventFilter(&paints);
        FlyingPicture* watched = flying.get();
        bool landed = false;
        QObject::connect(watched, &QObject::destroyed, [&] { landed = true; });
        const Clock::time_point start = Clock::now();
        FlyingPicture::fly(std::move(flying), area.main, QRect(40, 780, 96, 54));
        testing::processEventsUntil([&] { return landed; });
        const double seconds = milliseconds(Clock::now() - start) / 1000;
        rates.push_back(double(paints.count) / seconds);
    }
    state.counters["fps_median"] = percentile(rates, 0.5);
    state.counters["fps_low"] = percentile(rates, 0.05);
}
BENCHMARK(BM_KeepFlightFrames)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_CullAnswerToNextShotPlaying(benchmark::State& state) {
    Area& area = areaOf();
    ViewerController& viewer = *testing::probe(area.main).viewer();
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        CullPassFlow& cull = *testing::probe(area.main).cullFlow();
        if (!cull.cullPass || area.grid.selectedIndex().value_or(0) >= int(area.grid.results().size()) - 2) {
            if (cull.cullPass) cull.endCullPass();
            area.showShots();
            cull.startCullPass();
            testing::processEventsUntil([&] { return viewer.player->rate() > 0; });
        }
        // The skip passes over shots an earlier round has seen: whichever
        // comes next must be staged and looping.
        const ShotID before = viewer.state.current()->shot.id;
        viewer.player->pause();
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        QTest::keyClick(&area.main, Qt::Key_Down);
        // A skip past the last unseen shot ends the pass: no next shot, no
        // figure.
        testing::processEventsUntil([&] {
            return !cull.cullPass ||
                   (viewer.state.current() && viewer.state.current()->shot.id != before && viewer.state.staged().shot &&
                    viewer.state.staged().shot->id == viewer.state.current()->shot.id && viewer.player->rate() > 0);
        });
        if (cull.cullPass) times.push_back(milliseconds(Clock::now() - start));
    }
    report(state, times);
}
BENCHMARK(BM_CullAnswerToNextShotPlaying)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

} // namespace
} // namespace tarnix

BENCHMARK_MAIN();
