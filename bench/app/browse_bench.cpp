// The browse modes at scale: the day lanes of 3,000 clips on 8 lanes, one
// pan and one zoom frame drawn with every frame tile cached (16 ms or
// less); the words view over 20,000 lines, one keystroke's filter and
// relayout (50 ms or less); and the groups grid of 1,000 cards scrolled by
// one wheel step and drawn (16 ms or less for 60 frames a second).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QScrollBar>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/browse/day_lanes_view.h"
#include "app/browse/groups_view.h"
#include "app/browse/words_view.h"
#include "app/pieces/thumbnail_cache.h"
#include "bench_application.h"

namespace tarnix {
namespace {

// Calls done before returning, on the caller's own thread, so loading costs the benchmarks next to
// nothing and no worker has to be waited for.
class FlatSource final : public ThumbnailSource {
public:
    void picture(const Clip& clip, double, std::stop_token, std::function<void(std::optional<Picture>)> done) override {
        // The value runs from 40 to 230 and so fits a byte. Multiplication and remainder go before
        // the addition: clip 7 gives 210 % 200 + 40 = 50. The values repeat every 20 clips.
        done(Picture(160, 90, std::uint8_t(40 + clip.id.raw * 30 % 200), 90, 120));
    }
    void levels(const Shot&, const Clip&, std::int64_t, std::stop_token,
                std::function<void(std::vector<float>)> done) override {
        done({});
    }
};

// Eight in the morning local time, as seconds since 1970. The time zone is the machine's, so the
// number differs between machines while the hour of day stays the same.
Date eight() {
    return Date{double(QDateTime(QDate(2024, 6, 14), QTime(8, 0), Qt::LocalTime).toMSecsSinceEpoch()) / 1000};
}

// The order of the members matters. The application must exist before the first widget, and the
// cache is declared before the window so that it outlives it: the window deletes its child, the
// lanes view, which holds a plain pointer to the cache.
struct Lanes {
    QApplication& app = bench::application();
    ThumbnailCache cache{std::make_unique<FlatSource>()};
    QWidget window;
    DayLanesView* lanes = new DayLanesView(&window);

    Lanes() {
        DaySheet sheet;
        sheet.day = eight();
        sheet.start = eight();
        std::int64_t id = 1;
        for (int lane = 0; lane < 8; ++lane) {
            DayLane made{std::string("Cam ").append(std::to_string(lane + 1)), std::nullopt, false, {}};
            // 8 lanes of 375 clips make the 3,000. The id is advanced here but declared outside
            // both loops, so ids run from 1 to 3,000 without repeating across lanes.
            for (int index = 0; index < 375; ++index, ++id) {
                // Clips of a lane start 115 s apart and last 90 s, which leaves gaps of 25 s. Each
                // lane lies 7 s behind the one before: lane 3, index 2 starts 230 + 21 = 251 s
                // after eight.
                const Date start{eight().secondsSince1970 + index * 115.0 + lane * 7};
                made.clips.push_back(
                    DayClip{ClipID{id}, start, Date{start.secondsSince1970 + 90}, MediaKind::video, 1, std::nullopt});
                Clip clip;
                clip.id = ClipID{id};
                clip.duration = 90;
                // The sheet carries only ids and times; the clips themselves are handed to the
                // view under the same ids.
                lanes->clips.emplace(clip.id, clip);
            }
            sheet.lanes.push_back(std::move(made));
        }
        sheet.end = Date{eight().secondsSince1970 + 375 * 115.0};
        lanes->thumbnails = &cache;
        lanes->setSheet(sheet);
        window.resize(1440, lanes->sizeHint().height());
        lanes->resize(1440, lanes->sizeHint().height());
        window.show();
        // Zoomed to half an hour, every tile of it cached.
        lanes->setVisible(Date{eight().secondsSince1970 + 3600}, Date{eight().secondsSince1970 + 5400});
        // Events are handled after each repaint, so whatever one pass has posted is delivered
        // before the next one draws.
        for (int pass = 0; pass < 3; ++pass) {
            lanes->repaint();
            QApplication::processEvents();
        }
    }
};

// Building the lanes lies outside the timed loop. The shift alternates between 30 s forward and 30
// s back, from 9:00:00 to 9:00:30 and back again, so the view never drifts away from the half hour
// whose tiles were cached.
void BM_DayLanesPanFrame(benchmark::State& state) {
    Lanes shown;
    double shift = 30;
    for (auto _ : state) {
        const auto span = *shown.lanes->visible();
        shown.lanes->setVisible(Date{span.first.secondsSince1970 + shift}, Date{span.second.secondsSince1970 + shift});
        // repaint() draws before it returns; update() would only queue a paint, and the loop would
        // then time almost nothing.
        shown.lanes->repaint();
        shift = -shift;
    }
}
BENCHMARK(BM_DayLanesPanFrame)->Unit(benchmark::kMillisecond);

// 0.8 times 1.25 is 1, so each pair of zooms cancels out and the span neither shrinks nor grows
// however many iterations are run.
void BM_DayLanesZoomFrame(benchmark::State& state) {
    Lanes shown;
    bool in = true;
    for (auto _ : state) {
        shown.lanes->zoom(std::nullopt, in ? 0.8 : 1.25);
        shown.lanes->repaint();
        in = !in;
    }
}
BENCHMARK(BM_DayLanesZoomFrame)->Unit(benchmark::kMillisecond);

void BM_WordsKeystroke(benchmark::State& state) {
    QApplication& app = bench::application();
    (void)app;
    QWidget window;
    auto* words = new WordsView(&window);
    window.resize(700, 900);
    words->resize(700, 900);
    const char* sayings[] = {"we are gathered here today", "do you take this ring", "the golden hour light is lovely",
                             "raise your glasses everyone", "one more take from the top please"};
    for (int passage = 0; passage < 400; ++passage) {
        SpokenPassage made;
        made.start = Date{eight().secondsSince1970 + passage * 300.0};
        made.speakers = {"Ana", "Ben"};
        for (int line = 0; line < 50; ++line) {
            SpokenLine said;
            said.clip = ClipID{passage + 1};
            said.text = std::string(sayings[line % 5]) + " " + std::to_string(passage * 50 + line);
            said.speaker = line % 3 == 0 ? "Ana" : "Ben";
            made.lines.push_back(std::move(said));
        }
        words->passages.push_back(std::move(made));
    }
    window.show();
    words->reload();
    QApplication::processEvents();
    // Typing "ring" and then deleting back to "ri", after which the cycle returns to "r", so
    // neighbouring steps differ by one letter. Every saying has an "r", but only the second has
    // "ri", so the steps swing between texts found in all 20,000 lines and in 4,000.
    const QString typed[] = {"r", "ri", "rin", "ring", "rin", "ri"};
    std::size_t next = 0;
    for (auto _ : state) {
        words->finding = typed[next++ % 6];
        words->reload();
        // Item views put off their layout until the event loop runs, and no events are handled
        // here. Forcing it puts the layout inside the timed step.
        words->table->doItemsLayout();
        words->table->viewport()->repaint();
    }
}
BENCHMARK(BM_WordsKeystroke)->Unit(benchmark::kMillisecond);

void BM_GroupsScrollFrame(benchmark::State& state) {
    QApplication& app = bench::application();
    (void)app;
    ThumbnailCache cache{std::make_unique<FlatSource>()};
    QWidget window;
    auto* view = new GroupsView(&window);
    window.resize(760, 900);
    view->resize(760, 900);
    view->thumbnails = &cache;
    std::vector<LookAlikeGroup> groups;
    for (std::int64_t index = 0; index < 1000; ++index) {
        LookAlikeGroup group;
        group.name = std::string("Group ").append(std::to_string(index + 1));
        for (std::int64_t take = 0; take < 3; ++take) {
            Clip clip;
            // Ids run from 1 to 3,000 over all groups: index 2, take 1 gives 8. The shot below
            // takes the same number as its clip.
            clip.id = ClipID{index * 3 + take + 1};
            clip.duration = 20;
            group.results.emplace_back(Shot{ShotID{clip.id.raw}, clip.id, {0, 5}, 2, false}, clip, 1, 2, std::nullopt,
                                       std::vector<std::string>{}, std::vector<std::string>{}, false,
                                       std::vector<ShotResult>{});
            group.times.push_back(Date{eight().secondsSince1970 + double(index * 40 + take)});
        }
        // The first take is the best one. It has to be read before the group is moved into the
        // list.
        group.best = group.results.front().shot.id;
        group.shots = 3;
        groups.push_back(std::move(group));
    }
    window.show();
    view->show(std::move(groups), "None");
    QScrollBar& bar = *view->collection->verticalScrollBar();
    // Every card's pictures loaded once, as after a first scroll through.
    for (int at = 0; at <= bar.maximum(); at += 400) {
        // The loop reads the maximum anew on each pass, so the walk still reaches the end if the
        // range changes while pictures load.
        bar.setValue(at);
        view->collection->viewport()->repaint();
        QApplication::processEvents();
    }
    int step = 120;
    // A scroll bar clamps its value to its range. Starting in the middle leaves room for the step
    // of 120 and the step back, so each iteration really moves the grid.
    bar.setValue(bar.maximum() / 2);
    for (auto _ : state) {
        bar.setValue(bar.value() + step);
        view->collection->viewport()->repaint();
        step = -step;
    }
}
BENCHMARK(BM_GroupsScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarnix

// The main made here creates no QApplication; each benchmark gets it through bench::application()
// before its first widget.
BENCHMARK_MAIN();
