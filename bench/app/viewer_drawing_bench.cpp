// The GUI thread's share of playing 1080p at 25 frames a second with the
// viewer filling a window of 1440 by 860, once with its pictures drawn
// through OpenGL and once in software. Per second of playback: the wall time
// the GUI thread is busy (all of it but the stretches from the event
// dispatcher's announcing that it blocks to the next event it delivers;
// waits on the OpenGL driver and on a loaded machine's run queue count as
// busy), the processor time of the thread (CLOCK_THREAD_CPUTIME_ID), and
// the pictures drawn. Run under xvfb-run with QT_QPA_PLATFORM=xcb for
// OpenGL; Xvfb's OpenGL is Mesa's software rasteriser, whose own threads
// are not counted.
#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/studio_on_thread.h"
#include "app/viewer/mpv_player.h"
#include "app/viewer/picture_renderer.h"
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
using bench::cpuMilliseconds;
using bench::milliseconds;

// Twenty seconds of a moving test picture, 1920 by 1080 at 25 frames a
// second.
const fs::path& fullHdClip() {
    static const testing::TempDir folder;
    static const fs::path file = bench::fullHdClip(folder.path(), 20);
    return file;
}

QApplication& sharingApplication() {
    if (QCoreApplication::instance() == nullptr) {
        // As the application does, before its application object.
        QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        // Qt's own dispatcher announces a block just before it waits.
        ::setenv("QT_NO_GLIB", "1", 1);
    }
    return bench::application();
}

// The GUI thread's idle time: from the dispatcher's announcing that it
// blocks to the next event delivered.
class IdleClock final : public QObject {
public:
    IdleClock() {
        QCoreApplication::instance()->installEventFilter(this);
        blocking_ =
            connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] {
                if (idle_) return;
                idle_ = true;
                since_ = Clock::now();
            });
    }
    ~IdleClock() override { disconnect(blocking_); }
    IdleClock(const IdleClock&) = delete;
    IdleClock& operator=(const IdleClock&) = delete;

    void restart() {
        idle_ = false;
        milliseconds_ = 0;
    }
    double milliseconds() const { return milliseconds_; }

protected:
    bool eventFilter(QObject*, QEvent*) override {
        if (idle_) {
            milliseconds_ += bench::milliseconds(Clock::now() - since_);
            idle_ = false;
        }
        return false;
    }

private:
    QMetaObject::Connection blocking_;
    bool idle_ = false;
    Clock::time_point since_;
    double milliseconds_ = 0;
};

// The viewer alone in a window of 1440 by 860, the clip's one shot shown.
struct Viewer {
    QApplication& app = sharingApplication();
    testing::StudioOnThread service;
    testing::RecordingViewerHost host;
    QWidget window;
    ViewerController* viewer;

    explicit Viewer(bool openGL) {
        ::setenv("TARNIX_VIEWER_DRAWING", openGL ? "opengl" : "software", 1);
        MpvPlayer::audioOutputs = "null";
        viewer = new ViewerController(*service.link, host, &window);
        window.resize(1440, 860);
        viewer->setGeometry(0, 0, 1440, 860);
        window.show();
        const fs::path file = fullHdClip();
        const ShotResult result = service.thread.run([&] {
            StudioStore& store = *service.store;
            const ProjectID project = createProject(store, "Bench", {}, true).id;
            const ClipID id = addClip(store, project, file.string(), std::nullopt, MediaKind::video, std::nullopt)->id;
            updateClipProbe(store, id, 20, 25, 1920, 1080, MediaKind::video, false, std::nullopt, std::nullopt);
            std::vector<float> vector(StudioStore::vectorValues, 0.0f);
            vector[0] = 1;
            const std::vector<Shot> shots = replaceShots(store, id, {{{0, 20}, 0, vector}});
            return ShotResult(shots[0], *clip(store, id), 1, 0, std::nullopt, {}, {}, false, {});
        });
        viewer->showResult(result);
        if (!testing::processEventsUntil(
                [&] { return viewer->state.staged().source && viewer->state.frameDuration() == 0.04; }))
            throw std::runtime_error("the clip did not load");
    }
};

void BM_PlaybackOnTheGuiThread(benchmark::State& state) {
    const bool openGL = state.range(0) == 1;
    Viewer bench(openGL);
    MpvPlayer& player = *bench.viewer->player;
    if (player.drawing().drawsWithOpenGL() != openGL) {
        state.SkipWithError("no OpenGL context shared with the windows here");
        return;
    }
    auto shown = player.onFrame;
    int pictures = 0;
    player.onFrame = [&] {
        ++pictures;
        shown();
    };
    IdleClock idle;
    double busyPerSecond = 0;
    double cpuPerSecond = 0;
    double picturesPerSecond = 0;
    for (auto _ : state) {
        bool sought = false;
        player.seek(0, [&] { sought = true; });
        testing::processEventsUntil([&] { return sought; });
        player.play();
        // A second to reach a steady pace, then four measured.
        QEventLoop settling;
        QTimer::singleShot(1000, &settling, &QEventLoop::quit);
        settling.exec();
        pictures = 0;
        idle.restart();
        const double cpu = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
        const auto start = Clock::now();
        QEventLoop playing;
        QTimer::singleShot(4000, &playing, &QEventLoop::quit);
        playing.exec();
        const double seconds = milliseconds(Clock::now() - start) / 1000;
        busyPerSecond += (seconds * 1000 - idle.milliseconds()) / seconds;
        cpuPerSecond += (cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - cpu) / seconds;
        picturesPerSecond += pictures / seconds;
        player.pause();
    }
    player.onFrame = shown;
    const auto runs = static_cast<double>(state.iterations());
    state.counters["busy_ms_per_s"] = busyPerSecond / runs;
    state.counters["cpu_ms_per_s"] = cpuPerSecond / runs;
    state.counters["pictures_per_s"] = picturesPerSecond / runs;
}
BENCHMARK(BM_PlaybackOnTheGuiThread)->ArgName("opengl")->Arg(1)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarnix

BENCHMARK_MAIN();
