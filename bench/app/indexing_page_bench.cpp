// The indexing page over a studio of 100,000 clips: one refresh's share of
// the GUI thread (the report taken, its rows built, the table's model reset;
// the budget is 100 ms), scrolling the table a frame at a time (the budget
// is 60 frames a second), and what one progress event of the indexer costs
// the GUI thread in a main window (the budget is 1 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/library/indexing_page.h"
#include "app/main_window/dock_progress.h"
#include "app/main_window/indexing_bar.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window/work_area_inside.h"
#include "app/studio_on_thread.h"
#include "bench_application.h"
#include "bench_figures.h"

namespace tarnix {
namespace {

// A studio's queue at 100,000 clips over 40 projects and 6 drives: a few
// decoding, thousands waiting, some away, some failed, most indexed.
IndexingReport hundredThousand(int round) {
    IndexingReport report;
    report.clips.reserve(100000);
    for (int k = 0; k < 100000; ++k) {
        IndexingClip clip;
        clip.clip = ClipID{k + 1};
        char name[48];
        std::snprintf(name, sizeof name, "A%03d_C%06d.mov", k % 900, k);
        clip.filename = name;
        clip.project = ProjectID{k % 40 + 1};
        char drive[24];
        std::snprintf(drive, sizeof drive, "Shuttle %d", k % 6);
        clip.drive = IndexingDrive{VolumeID{k % 6 + 1}, drive, k % 6 != 5};
        clip.duration = 30 + k % 600;
        clip.group = k < 4                   ? IndexingGroup::now
                     : k < 8000              ? IndexingGroup::next
                     : clip.drive->connected ? (k % 97 == 0 ? IndexingGroup::failed : IndexingGroup::indexed)
                                             : IndexingGroup::offline;
        clip.pictures = clip.group == IndexingGroup::indexed ? StageStatus::done : StageStatus::queued;
        clip.speech = clip.pictures;
        clip.faces = clip.pictures;
        clip.preview = k % 3 == 0 ? StageStatus::queued : StageStatus::done;
        if (clip.group == IndexingGroup::now) clip.decoded = (k + round % 10) / 13.0;
        if (clip.group == IndexingGroup::failed) clip.reason = "The file is damaged.";
        report.clips.push_back(std::move(clip));
    }
    report.counts = IndexingQueue::counts(report.clips);
    report.counts.secondsLeft = 5400;
    report.facesEnabled = true;
    return report;
}

std::unordered_map<ProjectID, QString> projectNames() {
    std::unordered_map<ProjectID, QString> names;
    for (int p = 1; p <= 40; ++p) names[ProjectID{p}] = "Shoot " + QString::number(p);
    return names;
}

struct Page {
    testing::StudioOnThread service;
    IndexingPage page{*service.link};
    Page() {
        page.resize(1280, 800);
        page.QWidget::show();
        QApplication::processEvents();
    }
};

void BM_RefreshAtHundredThousandClips(benchmark::State& state) {
    bench::application();
    Page shown;
    std::vector<IndexingReport> reports;
    for (int round = 0; round < 4; ++round) reports.push_back(hundredThousand(round));
    const auto names = projectNames();
    std::vector<double> times;
    int round = 0;
    for (auto _ : state) {
        // The report arrives as the studio thread hands it over: moved.
        state.PauseTiming();
        IndexingReport report = reports[std::size_t(round++ % 4)];
        state.ResumeTiming();
        const auto start = bench::Clock::now();
        shown.page.apply(std::move(report), names);
        shown.page.table->viewport()->repaint();
        times.push_back(bench::milliseconds(bench::Clock::now() - start));
    }
    state.counters["rows"] = double(shown.page.model->rows().size());
    state.counters["p95_ms"] = bench::percentile(times, 0.95);
    state.counters["worst_ms"] = bench::percentile(times, 1.0);
}
BENCHMARK(BM_RefreshAtHundredThousandClips)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ScrollingTheTable(benchmark::State& state) {
    bench::application();
    Page shown;
    shown.page.apply(hundredThousand(0), projectNames());
    shown.page.rowClicked(int(shown.page.model->rows().size()) - 1);
    QScrollBar& bar = *shown.page.table->verticalScrollBar();
    std::vector<double> frames;
    int value = 0;
    for (auto _ : state) {
        const auto start = bench::Clock::now();
        value = (value + 37) % std::max(1, bar.maximum());
        bar.setValue(value);
        shown.page.table->viewport()->repaint();
        QApplication::processEvents();
        frames.push_back(bench::milliseconds(bench::Clock::now() - start));
    }
    state.counters["p95_frame_ms"] = bench::percentile(frames, 0.95);
    state.counters["worst_frame_ms"] = bench::percentile(frames, 1.0);
}
BENCHMARK(BM_ScrollingTheTable)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_ProgressEventOnTheGUIThread(benchmark::State& state) {
    bench::application();
    testing::StudioOnThread service;
    MainViewController main(*service.link);
    DockProgress dock;
    WorkAreaInside::indexing(main).bar->dock = &dock;
    main.resize(1280, 800);
    main.show();
    QApplication::processEvents();
    IndexProgress progress;
    progress.clipsTotal = 100000;
    progress.current = Clip{};
    progress.current->filename = "A001_C0001.mov";
    progress.eta = 5400;
    std::vector<double> times;
    // The event's own work: on a loaded machine the wall time also holds
    // waits for a core.
    std::vector<double> work;
    int step = 0;
    for (auto _ : state) {
        progress.clipsDone = step;
        progress.inFlight = 3;
        progress.fraction = double(step % 1000) / 1000.0;
        ++step;
        const auto start = bench::Clock::now();
        const double startWork = bench::cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
        WorkAreaInside::indexing(main).handle(IndexEvent{IndexEvent::Progress{progress}}, [] {});
        work.push_back(bench::cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - startWork);
        times.push_back(bench::milliseconds(bench::Clock::now() - start));
        // Painting happens later, at the next frame; measured apart.
        QApplication::processEvents();
    }
    state.counters["p95_ms"] = bench::percentile(times, 0.95);
    state.counters["worst_ms"] = bench::percentile(times, 1.0);
    state.counters["work_p95_ms"] = bench::percentile(work, 0.95);
    // The first event shows the bar, and is the process's first word to
    // the desktop's launcher: apart, and the worst of the others.
    state.counters["first_ms"] = times.empty() ? 0 : times.front();
    state.counters["first_work_ms"] = work.empty() ? 0 : work.front();
    if (!times.empty()) times.erase(times.begin());
    if (!work.empty()) work.erase(work.begin());
    state.counters["worst_after_first_ms"] = bench::percentile(times, 1.0);
    state.counters["work_worst_after_first_ms"] = bench::percentile(work, 1.0);
}
BENCHMARK(BM_ProgressEventOnTheGUIThread)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace
} // namespace tarnix

BENCHMARK_MAIN();
