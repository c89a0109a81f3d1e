// The whole application as a person works in it: the program's own launch
// and main window on an X server, over a studio of 10,000 shots, while six
// clips with speech are indexed, driven for 60 s by keys pressed on the X
// server's keyboard: queries typed in the search field, the results walked
// down, the viewer played, paused and stepped. A timer ticking on the GUI
// thread every millisecond measures its stalls: the 99th percentile and the
// longest gap between two ticks, and what the thread was doing in the
// longest one (the event it spent most of the gap on, and the step of the
// drive). Run under xvfb-run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/areas_view_controller.h"
#include "app/keys/keymap_center.h"
#include "app/launch_fixture.h"
#include "app/main_window/indexing_bar.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window_controller.h"
#include "app/search/results_grid_controller.h"
#include "app/studio_on_thread.h"
#include "bench_application.h"
#include "bench_figures.h"
#include "core/footage/add_media.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "support/scoped_variable.h"

// Last: Xlib defines macros (None, Status, Bool) that other headers use as names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::milliseconds;

constexpr int studioClips = 100;
constexpr int shotsPerClip = 100;
constexpr int indexedClips = 6;
constexpr auto driven = std::chrono::seconds(60);

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// The studio's footage: one real 100-s clip of 640 × 360 with a tone under
// a hundred names (hard links), so that thumbnails and the viewer decode
// real pictures whichever shot they show.
std::vector<fs::path> studioFootage(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path first = folder / "A001_C000.mp4";
    run("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=640x360:rate=25:duration=100 -f lavfi -i "
        "sine=frequency=330:duration=100 -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 -c:a aac -shortest '" +
        first.string() + "'");
    std::vector<fs::path> files{first};
    for (int k = 1; k < studioClips; ++k) {
        files.push_back(folder / ("A001_C" + std::to_string(1000 + k).substr(1) + ".mp4"));
        fs::create_hard_link(first, files.back());
    }
    return files;
}

// Six clips of 40 s at 640 × 360, each a moving picture of its own hue over
// a spoken paragraph, for the indexer to take through every stage.
std::vector<fs::path> clipsToIndex(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path speech = folder / "speech.wav";
    run("espeak-ng -w '" + speech.string() +
        "' 'The boat came into the harbour at dusk. We waited on the pier for the light to change, and then "
        "the crew carried the nets up the steps while the gulls circled over the water.'");
    std::vector<fs::path> clips;
    for (int k = 0; k < indexedClips; ++k) {
        clips.push_back(folder / ("B002_C00" + std::to_string(k) + ".mp4"));
        run("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=640x360:rate=25:duration=40 -stream_loop -1 "
            "-i '" +
            speech.string() + "' -vf hue=h=" + std::to_string(50 * k) +
            " -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 -c:a aac -shortest '" + clips.back().string() + "'");
    }
    return clips;
}

// The 10,000 shots, indexed already, in a project of their own.
ProjectID seedStudio(StudioStore& store, const std::vector<fs::path>& files) {
    const ProjectID project = createProject(store, "Harbour", {}, true).id;
    int made = 0;
    for (const fs::path& file : files) {
        const ClipID clip = addClip(store, project, file.string(), std::nullopt, MediaKind::video, std::nullopt)->id;
        updateClipProbe(store, clip, shotsPerClip, 25, 640, 360, MediaKind::video, true, std::nullopt, std::nullopt);
        std::vector<NewShot> shots;
        for (int k = 0; k < shotsPerClip; ++k, ++made) {
            std::vector<float> vector(StudioStore::vectorValues, 0.0f);
            vector[std::size_t(made) % vector.size()] = 1;
            shots.push_back({{double(k), k + 1.0}, k + 0.5, vector});
        }
        replaceShots(store, clip, shots);
        setIndexState(store, clip, IndexState::indexed, std::nullopt);
    }
    return project;
}

// Keys of the X server's own keyboard, pressed as a person's are.
class Keyboard {
public:
    Keyboard() : display_(XOpenDisplay(nullptr)) {
        if (display_ == nullptr) throw std::runtime_error("no X display: run under xvfb-run");
    }
    ~Keyboard() { XCloseDisplay(display_); }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // Down and up, with the modifier held, and shift too when the symbol
    // is the key's shifted one.
    void press(KeySym symbol, std::optional<KeySym> modifier = std::nullopt) {
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        if (!modifier && XkbKeycodeToKeysym(display_, code, 0, 0) != symbol) modifier = XK_Shift_L;
        const KeyCode held = modifier ? XKeysymToKeycode(display_, *modifier) : 0;
        if (modifier) XTestFakeKeyEvent(display_, held, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (modifier) XTestFakeKeyEvent(display_, held, False, CurrentTime);
        XFlush(display_);
    }
    void type(char character) {
        const char name[2] = {character, 0};
        press(character == ' ' ? XK_space : character == ':' ? XK_colon : XStringToKeysym(name));
    }

private:
    Display* display_;
};

// One step of the drive: what it is called in the report, the keys it
// presses, and how long the hands rest after it.
struct Step {
    const char* doing;
    std::function<void(Keyboard&)> keys;
    std::chrono::milliseconds rest;
};

// Some fourteen seconds of work, done again with another query until the
// minute is up: a query typed a key at a time, the results walked down as a
// held key repeats, the viewer played for three seconds, paused and stepped
// frame by frame.
std::vector<Step> aRound(const std::string& query) {
    using std::chrono::milliseconds;
    std::vector<Step> steps;
    steps.push_back({"focusing the search field", [](Keyboard& k) { k.press(XK_slash); }, milliseconds(300)});
    steps.push_back({"selecting the last query", [](Keyboard& k) { k.press(XK_a, XK_Control_L); }, milliseconds(200)});
    for (const char letter : query)
        steps.push_back({"typing a query", [letter](Keyboard& k) { k.type(letter); }, milliseconds(120)});
    steps.push_back({"waiting for the answer", [](Keyboard&) {}, milliseconds(1500)});
    steps.push_back({"going to the results", [](Keyboard& k) { k.press(XK_Tab); }, milliseconds(300)});
    for (int row = 0; row < 60; ++row)
        steps.push_back({"walking down the results", [](Keyboard& k) { k.press(XK_Down); }, milliseconds(50)});
    steps.push_back({"starting playback", [](Keyboard& k) { k.press(XK_space); }, milliseconds(3000)});
    steps.push_back({"pausing", [](Keyboard& k) { k.press(XK_space); }, milliseconds(300)});
    for (int frame = 0; frame < 12; ++frame)
        steps.push_back({"stepping a frame", [](Keyboard& k) { k.press(XK_Right); }, milliseconds(120)});
    for (int jump = 0; jump < 6; ++jump)
        steps.push_back(
            {"stepping several frames", [](Keyboard& k) { k.press(XK_Right, XK_Shift_L); }, milliseconds(200)});
    for (int frame = 0; frame < 6; ++frame)
        steps.push_back({"stepping back", [](Keyboard& k) { k.press(XK_Left); }, milliseconds(120)});
    return steps;
}

// Every event the GUI thread delivers, its start and what it was: the
// longest stall is put down to the event that took most of it.
class EventLog final : public QObject {
public:
    struct Delivery {
        Clock::time_point start;
        const char* receiver;
        QEvent::Type type;
    };
    std::vector<Delivery> deliveries;

    // The event that ran longest between the two times, and for how long.
    std::pair<std::string, double> longestBetween(Clock::time_point from, Clock::time_point to) const {
        std::pair<std::string, double> longest{"no event", 0};
        for (std::size_t at = deliveries.size(); at-- > 0;) {
            const Delivery& delivery = deliveries[at];
            if (delivery.start < from) break;
            const Clock::time_point end = at + 1 < deliveries.size() ? deliveries[at + 1].start : to;
            const double took = milliseconds(end - delivery.start);
            if (took > longest.second)
                longest = {std::string(delivery.receiver) + " " + std::to_string(int(delivery.type)), took};
        }
        return longest;
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (deliveries.size() > 4096) deliveries.erase(deliveries.begin(), deliveries.begin() + 2048);
        deliveries.push_back({Clock::now(), receiver->metaObject()->className(), event->type()});
        return false;
    }
};

void WholeApplicationWhileIndexing(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) return state.SkipWithError("no X display: run under xvfb-run");
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    bench::application();
    {
        // The keys the application ships.
        const testing::ScopedVariable resources("TARNIX_RESOURCES", TARNIX_SOURCE_RESOURCES);
        KeymapCenter::shared();
    }
    for (auto _ : state) {
        testing::Launch launch;
        const std::vector<fs::path> library = studioFootage(launch.home / "library");
        const std::vector<fs::path> coming = clipsToIndex(launch.home / "card");
        launch.run();
        if (!launch.delegate.windows().main) return state.SkipWithError("the main window did not open");
        QMainWindow& window = launch.delegate.windows().main->window();
        MainViewController& main = launch.delegate.windows().main->areas()->main;
        const ProjectID project = launch.delegate.studioThread.run([&] {
            Studio& studio = *launch.delegate.studio;
            const ProjectID made = seedStudio(*studio.store, library);
            invalidateIndex(studio);
            return made;
        });
        window.resize(1440, 860);
        window.raise();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window)) return state.SkipWithError("the window did not come to the front");
        // The studio's shots shown and their index loaded before the clock
        // starts: the drive is about work, not the launch.
        testing::processEventsUntil([&] { return testing::probe(main).grid()->rowCount() > 0; },
                                    std::chrono::seconds(120));
        state.counters["results_at_start"] = testing::probe(main).grid()->rowCount();

        EventLog events;
        qApp->installEventFilter(&events);
        Keyboard keyboard;
        const std::array<std::string, 5> queries{"kind:video", "harbour at dusk", "boat on the water",
                                                 "gulls over the pier", "kind:video crew"};
        std::vector<Step> steps;
        for (const std::string& query : queries)
            for (Step& step : aRound(query)) steps.push_back(std::move(step));

        std::vector<double> gaps;
        gaps.reserve(70000);
        double longest = 0;
        std::string worst;
        // The hands press keys from a thread of their own, as a person's
        // keyboard is not the application's: the GUI thread only answers.
        std::atomic<std::size_t> next = 0;
        std::atomic<const char*> doing = "starting";
        bool indexing = true;
        double indexingSeconds = 0;
        bench::ThreadSchedule lastSchedule = bench::threadSchedule();
        Clock::time_point lastTick = Clock::now();
        const Clock::time_point start = lastTick;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            const bench::ThreadSchedule schedule = bench::threadSchedule();
            const double gap = milliseconds(now - lastTick);
            gaps.push_back(gap);
            if (gap > longest) {
                longest = gap;
                const auto [event, took] = events.longestBetween(lastTick, now);
                const double running = schedule.running - lastSchedule.running;
                const double waiting = schedule.waitingForACore - lastSchedule.waitingForACore;
                worst = std::string(doing.load()) + (indexing ? ", indexing" : "") + "; longest event " + event + " (" +
                        std::to_string(int(took)) + " ms); " + std::to_string(int(running)) + " ms on a core, " +
                        std::to_string(int(waiting)) + " ms waiting for one, " +
                        std::to_string(int(gap - running - waiting)) + " ms blocked";
            }
            lastTick = now;
            lastSchedule = schedule;
            if (indexing && WorkAreaInside::indexing(main).bar && WorkAreaInside::indexing(main).bar->isHidden() &&
                bench::seconds(start) > 5) {
                indexing = false;
                indexingSeconds = bench::seconds(start);
            }
        });
        // The card goes in as the drive starts: the indexer works through
        // all of it.
        launch.delegate.studioThread.run([&] { addMedia(*launch.delegate.studio, coming, project); });
        tick.start();
        std::jthread hands([&](std::stop_token stop) {
            std::mutex resting;
            std::condition_variable_any rested;
            for (Step& step : steps) {
                doing = step.doing;
                step.keys(keyboard);
                ++next;
                std::unique_lock lock(resting);
                if (rested.wait_for(lock, stop, step.rest, [] { return false; }) || stop.stop_requested()) return;
            }
        });
        QEventLoop working;
        QTimer::singleShot(driven, &working, &QEventLoop::quit);
        working.exec();
        hands.request_stop();
        hands.join();
        tick.stop();
        qApp->removeEventFilter(&events);

        state.SetIterationTime(bench::seconds(start));
        state.counters["stall_p99_ms"] = bench::percentile(gaps, 0.99);
        state.counters["stall_max_ms"] = longest;
        state.counters["stalls_over_16_ms"] =
            double(std::count_if(gaps.begin(), gaps.end(), [](double gap) { return gap > 16; }));
        state.counters["ticks"] = double(gaps.size());
        state.counters["steps_driven"] = double(next.load());
        state.counters["indexing_s"] = indexing ? -1 : indexingSeconds;
        state.counters["results_at_end"] = testing::probe(main).grid()->rowCount();
        state.SetLabel("worst: " + worst);
    }
}
BENCHMARK(WholeApplicationWhileIndexing)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
} // namespace tarnix
