// The search area as a person drives it: the index's load as the studio
// opens (its length, and how long the GUI thread and the studio thread were
// kept from their work meanwhile), then a query typed at 60 ms a key over a
// synthetic studio (each key's paint, and the answer's arrival after the
// last key), and the results grid scrolled frame by frame over 3,000
// results with warm thumbnails and with a cold cache whose pictures load
// from the studio's offline copies as the application loads them.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "app/main_window/search_window.h"
#include "bench_application.h"
#include "bench_figures.h"
#include "core/search/index_loader.h"
#include "core/search/search_command.h"
#include "core/search/search_index.h"
#include "core/search/search_state.h"
#include "core/search/warm_up.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"
#include "domain/base/cores.h"

namespace tarnix {
namespace {

using bench::Clock;
using bench::cpuMilliseconds;
using bench::milliseconds;
using bench::percentile;

// The load a studio starts as it opens, timed to the index's arrival while
// the GUI thread runs its events: a timer ticking on it every millisecond
// gives its longest stall, and a no-op handed to the studio thread every
// 5 ms (which also asks whether the index is in) how long that thread kept
// the window's requests waiting.
void loadTheIndex(benchmark::State& state, testing::SearchWindow& window) {
    testing::StudioOnThread& service = window.service;
    service.thread.run([&] { markIndexStale(*service.studio); });
    Clock::duration longestGap{};
    double longestWait = 0;
    bool loaded = false;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    Clock::time_point lastTick = Clock::now();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, Clock::now() - lastTick);
        lastTick = Clock::now();
    });
    QTimer ask;
    ask.setInterval(5);
    QObject::connect(&ask, &QTimer::timeout, [&] {
        const Clock::time_point asked = Clock::now();
        loaded = service.thread.run([&] {
            return indexLoader(*service.studio).holds({window.project}) && !searchIndex(*service.studio).empty();
        });
        longestWait = std::max(longestWait, milliseconds(Clock::now() - asked));
    });
    const Clock::time_point start = Clock::now();
    service.thread.run([&] { warmUpIndex(*service.studio); });
    lastTick = Clock::now();
    tick.start();
    ask.start();
    testing::processEventsUntil([&] { return loaded; }, std::chrono::minutes(2));
    state.counters["index_load_ms"] = milliseconds(Clock::now() - start);
    state.counters["load_gui_longest_stall_ms"] = milliseconds(longestGap);
    state.counters["load_studio_longest_wait_ms"] = longestWait;
}

void typingAQuery(benchmark::State& state) {
    bench::application();
    testing::SearchWindow window;
    const int shots = int(state.range(0));
    for (int clip = 0; clip < shots / 100; ++clip) window.addClip("clip" + std::to_string(clip) + ".mov", 100);
    window.loadProjects();
    loadTheIndex(state, window);
    window.field.textView->setFocus();
    // The studio thread's processor time in each search: the answer's wait
    // less what other programs on the machine take of the cores.
    // And when the last search was asked: the field waits its typing pause
    // after the last key before it asks.
    std::mutex working;
    std::vector<double> studioWork;
    Clock::time_point lastAskedAt;
    window.flow.setCommand([&working, &studioWork, &lastAskedAt,
                            recorded = window.flow.command()](Studio& studio, const SearchRequest& request) {
        const Clock::time_point asked = Clock::now();
        const double start = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
        SearchAnswer answer = recorded(studio, request);
        const std::lock_guard lock(working);
        studioWork.push_back(cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - start);
        lastAskedAt = asked;
        return answer;
    });
    // Counts the answers shown, so that each pass waits for its own.
    struct Answers final : SearchFollower {
        int shown = 0;
        void answerShown() override { ++shown; }
    } counted;
    window.flow.follow(counted);
    const QString query = "beach harbor";
    std::vector<double> keys;
    std::vector<double> answers;
    std::vector<double> afterThePause;
    std::size_t searches = 0;
    for (auto _ : state) {
        window.field.setText("");
        const std::size_t asked = window.asks().size();
        const int shownBefore = counted.shown;
        Clock::time_point last;
        for (const QChar letter : query) {
            const Clock::time_point start = Clock::now();
            QTest::keyClick(window.field.textView, letter.toLatin1());
            window.field.textView->viewport()->repaint();
            const Clock::duration took = Clock::now() - start;
            keys.push_back(milliseconds(took));
            last = Clock::now();
            QTest::qWait(std::max(0, 60 - int(milliseconds(took))));
        }
        testing::processEventsUntil([&] { return counted.shown > shownBefore && window.flow.shownQuery() == query; });
        answers.push_back(milliseconds(Clock::now() - last));
        {
            const std::lock_guard lock(working);
            afterThePause.push_back(milliseconds(Clock::now() - lastAskedAt));
        }
        state.SetIterationTime(milliseconds(Clock::now() - last) / 1000);
        searches += window.asks().size() - asked;
    }
    window.flow.unfollow(counted);
    state.counters["key_p95_ms"] = percentile(keys, 0.95);
    state.counters["answer_p95_ms"] = percentile(answers, 0.95);
    // The first answer after the load, which derives what searches keep
    // between them with the index.
    state.counters["answer_first_ms"] = answers.empty() ? 0 : answers.front();
    // The last answer's ranks are those of a search that derives everything
    // it keeps between searches itself: 1 when they are.
    const auto idsOf = [](const std::vector<ShotResult>& results) {
        std::vector<ShotID> ids;
        for (const ShotResult& result : results) ids.push_back(result.shot.id);
        return ids;
    };
    const std::vector<ShotID> shown = idsOf(window.grid.results());
    const SearchRequest lastAsked = window.asks().back();
    const std::vector<ShotID> derivedBySearch = window.service.thread.run([&] {
        dropSearchCaches(*window.service.studio);
        return idsOf(search(*window.service.studio, lastAsked).response.results);
    });
    state.counters["ranks_as_derived_by_search"] = !shown.empty() && shown == derivedBySearch;
    // Warmed: every query after the first.
    const auto warmed = [](std::vector<double> figures) {
        if (!figures.empty()) figures.erase(figures.begin());
        return figures;
    };
    state.counters["answer_warm_p95_ms"] = percentile(warmed(answers), 0.95);
    state.counters["answer_warm_median_ms"] = percentile(warmed(answers), 0.5);
    state.counters["answer_after_the_pause_warm_p95_ms"] = percentile(warmed(afterThePause), 0.95);
    const std::lock_guard lock(working);
    state.counters["studio_cpu_ms_first_search"] = studioWork.empty() ? 0 : studioWork.front();
    state.counters["studio_cpu_ms_warm_p95"] = percentile(warmed(studioWork), 0.95);
    state.counters["studio_cpu_ms_warm_median"] = percentile(warmed(studioWork), 0.5);
    state.counters["searches_per_query"] = double(searches) / double(state.iterations());
}
BENCHMARK(typingAQuery)->Arg(10000)->Arg(100000)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// The studio's own pictures, loaded as a window loads them: every clip of
// the results has an offline copy of 640 × 360 frames, a few colours
// shared among them.
void writeOfflineCopies(testing::StudioOnThread& service, const std::vector<ShotResult>& results) {
    const double longest =
        std::ranges::max_element(results, {}, [](const ShotResult& r) { return r.shot.keyframe; })->shot.keyframe;
    const std::size_t frames = std::size_t(std::ceil(longest / service.studio->proxy.interval)) + 2;
    std::vector<std::filesystem::path> made;
    for (const ShotResult& result : results) {
        const std::filesystem::path file = service.studio->proxy.sequenceFile(result.clip.id, 0);
        if (std::filesystem::exists(file)) continue;
        std::filesystem::create_directories(file.parent_path());
        if (made.size() < 8) {
            const auto shade = std::uint8_t(made.size() * 30);
            JpegSequenceEncoder().writeSequence(std::vector<Picture>(frames, Picture(640, 360, shade, 90, 160)), file,
                                                0.8);
            made.push_back(file);
        } else {
            std::filesystem::copy_file(made[std::size_t(result.clip.id.raw) % made.size()], file);
        }
    }
}

// How the thumbnail cache stands when a scroll begins: every picture in
// it; none; or 3,000 pictures offered to a cache that keeps 2,000, as this
// benchmark had it at first. That last one is warm in name only: the first
// 1,000 pictures leave at once, and a scroll from top to bottom through more
// rows than the cache keeps misses on every row, each one loaded and faded in.
enum class Cache { warm, cold, pastItsCountLimit };

// Frames of a scroll through 3,000 results, one 48-pixel step a frame, each
// frame painted at once. From a cold cache the scroll is then run again as a
// person's would come, a step every 16 ms with the event loop free between
// steps, and the longest the GUI thread went without running its events is
// taken from a timer ticking on it every millisecond: a stall.
void scrollingResults(benchmark::State& state, Cache start) {
    bench::application();
    testing::StudioOnThread service{testing::searchAdapters()};
    ThumbnailCache cache(*service.link);
    QWidget window;
    ResultsGridController grid(*service.link, cache, &window);
    const std::vector<ShotResult> results = testing::resultsOf(1, 3000);
    writeOfflineCopies(service, results);
    // Warm, the cache has room for every result, so that no row loads.
    const auto emptyCache = [&cache, &results, start] {
        const std::size_t count = start == Cache::warm ? results.size() : cache.cache.countLimit();
        cache.cache = PictureLru<ShotID>(count, cache.cache.costLimit());
    };
    emptyCache();
    if (start != Cache::cold)
        for (const ShotResult& result : results) {
            QImage picture(160, 90, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(int(result.shot.id.raw % 360), 120, 200));
            cache.cache.insert(result.shot.id, picture, pictureCost(picture));
        }
    window.resize(1000, 800);
    grid.setGeometry(0, 0, 1000, 800);
    window.show();
    grid.setResults(results, EmptyStateView::NoMatch{}, true);
    QApplication::processEvents();
    QScrollBar* bar = grid.collectionView->verticalScrollBar();
    std::vector<double> frames;
    double work = 0;
    Clock::duration longestGap{};
    // The most processor time the GUI thread spent between two ticks: on a
    // loaded machine the longest gap also holds time the thread waited for
    // a core, this only its own work.
    double busiestGap = 0;
    int busyStalls = 0;
    // The longest gap's wall time apart from its work: ready but waiting
    // for a core (the machine's load), or blocked (a lock, a read).
    double longestGapWaitingForACore = 0;
    double longestGapBlocked = 0;
    for (auto _ : state) {
        if (start == Cache::cold) emptyCache();
        bar->setValue(0);
        QApplication::processEvents();
        for (int value = 0; value <= bar->maximum(); value += 48) {
            const Clock::time_point begin = Clock::now();
            const double startWork = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
            bar->setValue(value);
            QApplication::processEvents();
            grid.collectionView->viewport()->repaint();
            const double took = milliseconds(Clock::now() - begin);
            work += cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - startWork;
            frames.push_back(took);
            state.SetIterationTime(took / 1000);
        }
        if (start != Cache::cold) continue;
        emptyCache();
        bar->setValue(0);
        QApplication::processEvents();
        QEventLoop scrolling;
        QTimer step;
        step.setTimerType(Qt::PreciseTimer);
        step.setInterval(16);
        QObject::connect(&step, &QTimer::timeout, [&] {
            if (bar->value() >= bar->maximum()) return scrolling.quit();
            bar->setValue(bar->value() + 48);
        });
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        Clock::time_point lastTick = Clock::now();
        double lastWork = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
        bench::ThreadSchedule lastSchedule;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            const double nowWork = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
            const bench::ThreadSchedule schedule = bench::threadSchedule();
            if (now - lastTick > longestGap) {
                longestGap = now - lastTick;
                longestGapWaitingForACore = schedule.waitingForACore - lastSchedule.waitingForACore;
                longestGapBlocked =
                    milliseconds(longestGap) - (schedule.running - lastSchedule.running) - longestGapWaitingForACore;
            }
            busiestGap = std::max(busiestGap, nowWork - lastWork);
            if (nowWork - lastWork > 16) ++busyStalls;
            lastTick = now;
            lastWork = nowWork;
            lastSchedule = schedule;
        });
        step.start();
        tick.start();
        lastTick = Clock::now();
        lastWork = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
        lastSchedule = bench::threadSchedule();
        scrolling.exec();
    }
    double total = 0;
    for (double frame : frames) total += frame;
    state.counters["frame_p95_ms"] = percentile(frames, 0.95);
    state.counters["frame_max_ms"] = percentile(frames, 1.0);
    state.counters["gui_cpu_ms_per_frame"] = frames.empty() ? 0 : work / double(frames.size());
    state.counters["fps"] = frames.empty() ? 0 : 1000.0 * double(frames.size()) / total;
    if (start == Cache::cold) {
        state.counters["gui_longest_stall_ms"] = milliseconds(longestGap);
        state.counters["gui_longest_stall_cpu_ms"] = busiestGap;
        state.counters["gui_stalls_over_16_cpu_ms"] = busyStalls;
        state.counters["gui_longest_stall_waiting_for_core_ms"] = longestGapWaitingForACore;
        state.counters["gui_longest_stall_blocked_ms"] = longestGapBlocked;
        // However many rows ask at once, no more decode at a time than cores.
        state.counters["picture_threads"] = double(service.studio->pictures.threadCount());
        state.counters["cores"] = double(usableCores());
    }
}
BENCHMARK_CAPTURE(scrollingResults, warm, Cache::warm)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scrollingResults, cold, Cache::cold)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scrollingResults, warm_past_its_count_limit, Cache::pastItsCountLimit)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarnix
