// A voice note through the real dictation (ALSA capture, pocketsphinx en-us)
// from a microphone made of ALSA's file plugin, which speaks a phrase at the
// pace of a sound card (tests/platform/capture_device.h):
// - the key going down to the overlay painted with the dictation's start
//   included (its device opened), asked at 100 ms or less; the first start
//   after launch, which may still wait for the recogniser's model, apart;
// - the key going up right after the last word to the note stored, asked at
//   300 ms or less.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <cstdlib>
#include <memory>

#include "app/keys/keymap_center.h"
#include "app/main_window/main_view_controller.h"
#include "app/one_shot_clip.h"
#include "app/studio_on_thread.h"
#include "app/viewer/viewer_controller.h"
#include "app/viewer/voice_hud.h"
#include "app/viewer/voice_note_flow.h"
#include "bench_application.h"
#include "bench_figures.h"
#include "platform/alsa_voice_dictation.h"
#include "platform/capture_device.h"
#include "support/test_adapters.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using bench::Clock;
using bench::milliseconds;
using bench::percentile;
using testing::CaptureDevice;

// Counts the paints of the overlay.
class Paints final : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

// A work area of 1440 × 860 over a studio of one clip, its viewer showing
// the clip's shot, dictating from the microphone given: made first, as the
// dictation looks for its device when it is made, as at launch.
struct VoiceArea {
    QApplication& app = bench::application();
    // The voice note key is the shipped keymap's.
    const bool shippedKeys = (::setenv("TARNIX_RESOURCES", TARNIX_SOURCE_RESOURCES, 0), KeymapCenter::shared(), true);
    testing::StudioOnThread service{[] {
        StudioAdapters adapters = testing::plainAdapters();
        adapters.dictation = std::make_shared<AlsaVoiceDictation>(SpeechLocales(SpeechLocales::defaultModelFolders()));
        return adapters;
    }()};
    MainViewController main{*service.link};
    VoiceHUD& hud = *testing::probe(main).voiceNotes()->voiceHUD;
    Paints paints;

    explicit VoiceArea(const CaptureDevice&) {
        const ShotResult result = service.thread.run([this] { return testing::oneShotClip(*service.store); });
        main.resize(1440, 860);
        main.show();
        testing::probe(main).viewer()->showResult(result);
        hud.installEventFilter(&paints);
        testing::processEventsUntil([&] { return testing::probe(main).voiceNotes()->canDictate.has_value(); });
        // The keys go to the work area, not into the query field.
        QApplication::setActiveWindow(&main);
        main.setFocus();
    }

    void key(QEvent::Type type) {
        QKeyEvent event(type, Qt::Key_V, Qt::NoModifier, "v");
        QApplication::sendEvent(&main, &event);
    }

    // The key down until the overlay is painted and the device opened: each
    // time from the key, in milliseconds.
    std::pair<double, double> start(const CaptureDevice& device) {
        const int before = paints.count;
        const Clock::time_point down = Clock::now();
        key(QEvent::KeyPress);
        testing::processEventsUntil([&] { return paints.count > before; });
        const double painted = milliseconds(Clock::now() - down);
        testing::processEventsUntil([&] { return device.opened() && *device.opened() > down; });
        return {painted, device.opened() > down ? milliseconds(*device.opened() - down) : -1};
    }

    // The key up, and the overlay idle again.
    void release() {
        key(QEvent::KeyRelease);
        testing::processEventsUntil([&] { return hud.isHidden(); });
    }
};

// The starts timed: the overlay painted, the device opened, each from the
// key going down.
struct StartTimes {
    std::vector<double> painted;
    std::vector<double> opened;

    // One start; the key goes up again untimed.
    void time(benchmark::State& state, VoiceArea& area, const CaptureDevice& device) {
        const auto [paint, open] = area.start(device);
        painted.push_back(paint);
        opened.push_back(open);
        state.PauseTiming();
        area.release();
        state.ResumeTiming();
    }

    void report(benchmark::State& state) const {
        std::vector<double> started;
        for (std::size_t at = 0; at < painted.size(); ++at) started.push_back(std::max(painted[at], opened[at]));
        state.counters["painted_p50_ms"] = percentile(painted, 0.5);
        state.counters["opened_p50_ms"] = percentile(opened, 0.5);
        state.counters["started_p50_ms"] = percentile(started, 0.5);
        state.counters["started_p95_ms"] = percentile(started, 0.95);
    }
};

void BM_VoiceKeyToOverlayPaintedAndListening(benchmark::State& state) {
    const CaptureDevice device(testing::spokenPhrase);
    VoiceArea area(device);
    if (testing::probe(area.main).voiceNotes()->canDictate != true)
        return state.SkipWithError("the dictation finds no device");
    // Not the first start after launch, which the next benchmark times.
    area.start(device);
    area.release();
    StartTimes times;
    for (auto _ : state) times.time(state, area, device);
    times.report(state);
}
BENCHMARK(BM_VoiceKeyToOverlayPaintedAndListening)->Unit(benchmark::kMillisecond)->Iterations(20);

// The key held as soon as the window is up: the recogniser's model, loading
// since the dictation was made, may not be ready.
void BM_FirstVoiceKeyAfterLaunch(benchmark::State& state) {
    StartTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        const CaptureDevice device(testing::spokenPhrase);
        VoiceArea area(device);
        state.ResumeTiming();
        times.time(state, area, device);
    }
    times.report(state);
}
BENCHMARK(BM_FirstVoiceKeyAfterLaunch)->Unit(benchmark::kMillisecond)->Iterations(5);

// The phrase spoken with the key held, the key going up as its last word
// ends: until the overlay shows the note stored.
void BM_VoiceKeyUpToNoteStored(benchmark::State& state) {
    const CaptureDevice device(testing::spokenPhrase);
    VoiceArea area(device);
    if (testing::probe(area.main).voiceNotes()->canDictate != true)
        return state.SkipWithError("the dictation finds no device");
    std::vector<double> stored;
    int heardNothing = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Clock::time_point down = Clock::now();
        area.start(device);
        testing::processEventsUntil([&] {
            const auto lastWord = device.lastWordGiven(down);
            return lastWord && Clock::now() >= *lastWord;
        });
        state.ResumeTiming();
        const Clock::time_point up = Clock::now();
        area.key(QEvent::KeyRelease);
        testing::processEventsUntil([&] { return area.hud.hint->text().isEmpty(); });
        stored.push_back(milliseconds(Clock::now() - up));
        state.PauseTiming();
        if (area.hud.transcript->text() == "nothing heard") ++heardNothing;
        testing::processEventsUntil([&] { return area.hud.isHidden(); });
        state.ResumeTiming();
    }
    state.counters["stored_p50_ms"] = percentile(stored, 0.5);
    state.counters["stored_p95_ms"] = percentile(stored, 0.95);
    state.counters["heard_nothing"] = heardNothing;
}
BENCHMARK(BM_VoiceKeyUpToNoteStored)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace tarnix

BENCHMARK_MAIN();
