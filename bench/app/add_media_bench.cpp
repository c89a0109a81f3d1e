// The work area's GUI thread while footage comes in: adding a folder of
// 5,000 files (add_media) and looking at a drive of 20,000 for an archive
// (propose_projects), each from the flow's call to the import line or the
// archive page shown. Asked: the GUI thread's longest stall at most 2 s,
// and the status painted before the command starts. A 16 ms timer on the
// GUI thread measures the stall.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/drawer/drawer_controller.h"
#include "app/kit/file_panel.h"
#include "app/kit/status_line.h"
#include "app/library/archive_page.h"
#include "app/library/import_line.h"
#include "app/main_window/footage_flow.h"
#include "app/main_window/main_view_controller.h"
#include "app/studio_on_thread.h"
#include "app/tick_meter.h"
#include "bench_application.h"
#include "bench_figures.h"
#include "core/indexing/indexer.h"
#include "core/studio/studio.h"
#include "media/composite_media_source.h"
#include "media/media_source.h"
#include "support/fake_media_source.h"
#include "support/test_adapters.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

StudioAdapters namesOnly() {
    StudioAdapters adapters = testing::plainAdapters();
    std::vector<std::unique_ptr<MediaSource>> sources;
    // Reads .mov files by their name alone: no probing cost, so the figures
    // are the import's and the window's.
    sources.push_back(std::make_unique<testing::FakeMediaSource>());
    adapters.media = std::make_shared<CompositeMediaSource>(std::move(sources));
    return adapters;
}

void makeFiles(const fs::path& folder, int count) {
    fs::create_directories(folder);
    for (int file = 0; file < count; ++file)
        std::ofstream(folder / fs::path(std::to_string(file)).replace_extension("mov")) << "x";
}

// Whether the status line had painted a busy text ("adding …", "looking
// at …") when the command started on the studio thread.
struct BusyPaint : QObject {
    explicit BusyPaint(StatusLine& line) : line(line) { line.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && line.status().endsWith("…")) painted = true;
        return false;
    }
    StatusLine& line;
    std::atomic<bool> painted = false;
};

struct Window {
    QApplication& app = bench::application();
    testing::StudioOnThread service{namesOnly()};
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    MainViewController* main = new MainViewController(*service.link);

    Window() {
        // The indexer's pumps are taken as running: their work is not the
        // import's.
        service.thread.run([&] {
            service.studio->indexer.withState([](Indexer::State& state) {
                state.visualRunning = state.audioRunning = state.faceRunning = state.proxyRunning = true;
            });
        });
        window->setCentralWidget(main);
        window->resize(1440, 860);
        window->show();
        WorkAreaInside::projects(*main).set({});
        QApplication::processEvents();
    }
    ~Window() {
        window.reset();
        service.thread.run([] {});
    }
};

void AddMediaOf5000Files(benchmark::State& state) {
    for (auto _ : state) {
        Window shown;
        const fs::path folder = shown.service.dir / "A001";
        makeFiles(folder, 5'000);
        FootageFlow& flow = *testing::probe(shown.main).footage();
        BusyPaint busy(*testing::probe(shown.main).drawer()->views.trailingLabel);
        std::atomic<bool> paintedFirst = false;
        const auto command = flow.addMediaCommand;
        flow.addMediaCommand = [&](Studio& studio, const FootageFlow::Paths& paths, std::optional<ProjectID> project) {
            paintedFirst = busy.painted.load();
            return command(studio, paths, project);
        };
        const testing::TickMeter ticks;
        const bench::Clock::time_point start = bench::Clock::now();
        testing::probe(shown.main).footage()->addMediaURLs({folder});
        testing::processEventsUntil([&] { return testing::probe(shown.main).importLine()->isVisible(); });
        state.SetIterationTime(std::chrono::duration<double>(bench::Clock::now() - start).count());
        state.counters["gui_longest_stall_ms"] = bench::milliseconds(ticks.longest());
        state.counters["status_painted_first"] = paintedFirst ? 1 : 0;
        if (testing::probe(shown.main).drawer()->views.trailingLabel->status() != "added 5000 clips")
            state.SkipWithError(
                ("the import said " + testing::probe(shown.main).drawer()->views.trailingLabel->status().toStdString())
                    .c_str());
    }
}
BENCHMARK(AddMediaOf5000Files)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void ProposeProjectsOf20000Files(benchmark::State& state) {
    for (auto _ : state) {
        Window shown;
        const fs::path drive = shown.service.dir / "Shuttle";
        for (int card = 0; card < 20; ++card) makeFiles(drive / std::to_string(card), 1'000);
        FootageFlow& flow = *testing::probe(shown.main).footage();
        BusyPaint busy(*testing::probe(shown.main).drawer()->views.trailingLabel);
        std::atomic<bool> paintedFirst = false;
        const auto command = flow.proposeCommand;
        flow.proposeCommand = [&](Studio& studio, const fs::path& root) {
            paintedFirst = busy.painted.load();
            return command(studio, root);
        };
        FilePanel::hook = [&](const FilePanel&, const FilePanel::Chosen& chosen) {
            chosen(QStringList{QString::fromStdString(drive.string())});
        };
        const testing::TickMeter ticks;
        const bench::Clock::time_point start = bench::Clock::now();
        flow.addArchive();
        testing::processEventsUntil([&] { return flow.archivePage() != nullptr; });
        // The page's first showing and its table's layout belong to the stall.
        flow.archivePage()->show();
        QApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(bench::Clock::now() - start).count());
        FilePanel::hook = {};
        state.counters["gui_longest_stall_ms"] = bench::milliseconds(ticks.longest());
        state.counters["status_painted_first"] = paintedFirst ? 1 : 0;
        std::size_t files = 0;
        for (const ArchiveShoot& shoot : flow.archivePage()->shoots) files += shoot.files.size();
        state.counters["files_proposed"] = double(files);
        state.counters["shoots"] = double(flow.archivePage()->shoots.size());
    }
}
BENCHMARK(ProposeProjectsOf20000Files)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarnix
