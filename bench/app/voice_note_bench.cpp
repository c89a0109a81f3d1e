// A voice note's start: from the key going down to the overlay painted, and
// to the dictation listening (asked at 100 ms or less with en-us on a
// machine with a sound card). Machines without one run the dictation that
// tests speak into, whose start costs nothing, so the model load is
// measured apart: pocketsphinx loading en-us, which the dictation now does
// once at launch (bench/platform/dictation_start_bench.cpp times a start
// with the kept decoder).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "app/keys/keymap_center.h"
#include "app/main_window/main_view_controller.h"
#include "app/studio_on_thread.h"
#include "app/viewer/viewer_controller.h"
#include "app/viewer/voice_hud.h"
#include "app/viewer/voice_note_flow.h"
#include "bench_application.h"
#include "bench_figures.h"
#include "core/stacks/voice_notes.h"
#include "platform/pocket_sphinx_decoder.h"
#include "platform/speech_locales.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "support/fake_dictation.h"

namespace tarnix {
namespace {

using bench::Clock;
using bench::milliseconds;
using bench::percentile;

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
// the clip's shot.
struct VoiceArea {
    QApplication& app = bench::application();
    // The voice note key is the shipped keymap's.
    const bool shippedKeys = (::setenv("TARNIX_RESOURCES", TARNIX_SOURCE_RESOURCES, 0), KeymapCenter::shared(), true);
    std::shared_ptr<testing::FakeDictation> dictation = std::make_shared<testing::FakeDictation>();
    testing::StudioOnThread service{[this] {
        StudioAdapters adapters = testing::plainAdapters();
        adapters.dictation = dictation;
        return adapters;
    }()};
    MainViewController main{*service.link};
    Paints paints;

    VoiceArea() {
        const ShotResult result = service.thread.run([this] {
            StudioStore& store = *service.store;
            const ProjectID project = createProject(store, "Shoot", {}, true).id;
            const ClipID id =
                addClip(store, project, "/nowhere/A001.mp4", std::nullopt, MediaKind::video, std::nullopt)->id;
            updateClipProbe(store, id, 4, 25, 160, 90, MediaKind::video, true, std::nullopt, std::nullopt);
            const std::vector<Shot> shots =
                replaceShots(store, id, {{{0, 4}, 2, std::vector<float>(StudioStore::vectorValues, 0.0f)}});
            return ShotResult(shots[0], *clip(store, id), 1, 2, std::nullopt, {}, {}, false, {});
        });
        main.resize(1440, 860);
        main.show();
        main.viewer->showResult(result);
        main.voiceNotes->voiceHUD->installEventFilter(&paints);
        testing::processEventsUntil([&] { return main.voiceNotes->canDictate.has_value(); });
        // The keys go to the work area, not into the query field.
        QApplication::setActiveWindow(&main);
        main.setFocus();
    }

    void key(QEvent::Type type) {
        QKeyEvent event(type, Qt::Key_V, Qt::NoModifier, "v");
        QApplication::sendEvent(&main, &event);
    }
};

void BM_VoiceKeyToOverlayPainted(benchmark::State& state) {
    VoiceArea area;
    std::vector<double> painted;
    std::vector<double> listening;
    for (auto _ : state) {
        const int before = area.paints.count;
        const Clock::time_point down = Clock::now();
        area.key(QEvent::KeyPress);
        testing::processEventsUntil([&] { return area.paints.count > before; });
        painted.push_back(milliseconds(Clock::now() - down));
        testing::processEventsUntil([&] { return area.dictation->listening(); });
        listening.push_back(milliseconds(Clock::now() - down));
        state.PauseTiming();
        area.key(QEvent::KeyRelease);
        testing::processEventsUntil([&] { return !area.dictation->listening(); });
        // The next note starts from the idle overlay.
        testing::processEventsUntil([&] { return area.main.voiceNotes->voiceHUD->isHidden(); });
        state.ResumeTiming();
    }
    state.counters["painted_p50_ms"] = percentile(painted, 0.5);
    state.counters["painted_p95_ms"] = percentile(painted, 0.95);
    state.counters["listening_p50_ms"] = percentile(listening, 0.5);
    state.counters["listening_p95_ms"] = percentile(listening, 0.95);
}
BENCHMARK(BM_VoiceKeyToOverlayPainted)->Unit(benchmark::kMillisecond)->Iterations(20);

// What a start cost on the dictation's side before the decoder was kept
// loaded between dictations: the recogniser's model for en-us loaded.
void BM_PocketSphinxStart(benchmark::State& state) {
    const SpeechLocales locales(SpeechLocales::defaultModelFolders());
    const std::optional<SpeechModel> model = locales.model("en-US");
    if (!model) {
        state.SkipWithError("no en-us model (pocketsphinx-en-us)");
        return;
    }
    std::vector<double> loads;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        PocketSphinxDecoder decoder(*model);
        decoder.startUtterance();
        loads.push_back(milliseconds(Clock::now() - start));
    }
    state.counters["p50_ms"] = percentile(loads, 0.5);
    state.counters["p95_ms"] = percentile(loads, 0.95);
}
BENCHMARK(BM_PocketSphinxStart)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace tarnix

BENCHMARK_MAIN();
