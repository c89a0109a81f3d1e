// The library's project list at a thousand projects: one character typed in
// "Search projects" refilters and repaints the list (the budget is a 16 ms
// frame), and the list scrolls while fifty posters decode on workers and
// arrive on the GUI thread (the budget is 60 frames a second).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QListView>
#include <QMetaObject>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/library/project_list_controller.h"
#include "bench_application.h"
#include "bench_figures.h"

namespace tarnix {
namespace {

// A thousand projects over four years, some with footage lengths.
void loadThousand(ProjectListController& list) {
    std::vector<Project> projects;
    std::unordered_map<ProjectID, ProjectSummary> summaries;
    const double now = Date::now().secondsSince1970;
    const char* words[] = {"Harbour", "Wedding", "Regatta", "Market", "Interview", "Lighthouse", "Concert", "Ferry"};
    for (int i = 0; i < 1000; ++i) {
        const ProjectID id{i + 1};
        projects.push_back({id,
                            std::string(words[i % 8]) + " " + std::to_string(i),
                            {},
                            i % 3 == 0,
                            Date{now - i * 1.5 * 86400},
                            std::nullopt});
        if (i % 2 == 0) summaries[id].seconds = 60.0 * (i % 90 + 1);
    }
    list.reload(projects, {}, summaries, ProjectID{1});
}

// A frame of footage as the studio keeps it: a JPEG of 640 by 360.
QByteArray jpegFrame() {
    QImage frame(640, 360, QImage::Format_RGB32);
    QPainter painter(&frame);
    for (int x = 0; x < 640; x += 8) painter.fillRect(x, 0, 8, 360, QColor::fromHsv(x % 360, 160, 200));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    frame.save(&buffer, "JPG", 85);
    return bytes;
}

void BM_TypingInSearchProjects(benchmark::State& state) {
    bench::application();
    ProjectListController list;
    list.resize(340, 820);
    list.show();
    loadThousand(list);
    const std::vector<QString> typed{"h", "ha", "har", "harb", "har", "ha", "h", ""};
    std::size_t step = 0;
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        list.query = typed[step++ % typed.size()];
        list.refilter(list.selectedProject());
        list.tableView->viewport()->repaint();
        worst = std::max(worst, bench::milliseconds(std::chrono::steady_clock::now() - start));
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_TypingInSearchProjects)->Unit(benchmark::kMillisecond)->Iterations(64);

void BM_ScrollingWhileFiftyPostersDecode(benchmark::State& state) {
    bench::application();
    const QByteArray jpeg = jpegFrame();
    for (auto _ : state) {
        ProjectListController list;
        list.resize(340, 820);
        list.show();
        std::atomic<int> decoding{0};
        std::vector<std::thread> workers;
        list.poster = [&](ProjectID, ProjectListController::PosterDone done) {
            if (workers.size() >= 50) return done(std::nullopt);
            ++decoding;
            workers.emplace_back([&, done = std::move(done)] {
                QImage picture =
                    QImage::fromData(jpeg, "JPG").scaled(64, 36, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                QMetaObject::invokeMethod(
                    &list,
                    [&, done, picture] {
                        done(picture);
                        --decoding;
                    },
                    Qt::QueuedConnection);
            });
        };
        loadThousand(list);
        QScrollBar& bar = *list.tableView->verticalScrollBar();
        double worst = 0;
        int frames = 0;
        const auto begin = std::chrono::steady_clock::now();
        for (int value = 0; value <= bar.maximum() && frames < 240; value += 40, ++frames) {
            const auto start = std::chrono::steady_clock::now();
            bar.setValue(value);
            list.tableView->viewport()->repaint();
            QApplication::processEvents();
            worst = std::max(worst, bench::milliseconds(std::chrono::steady_clock::now() - start));
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        for (std::thread& worker : workers) worker.join();
        while (decoding > 0) QApplication::processEvents();
        state.counters["worst_frame_ms"] = worst;
        state.counters["fps"] = frames / seconds;
        state.counters["posters"] = double(list.posters.size());
    }
}
BENCHMARK(BM_ScrollingWhileFiftyPostersDecode)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace tarnix

BENCHMARK_MAIN();
