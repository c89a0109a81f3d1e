// The viewer's transcript pane over an hour of speech (about 9,000 words):
// loading it (150 ms or less asked), and following the playhead on a tick
// while the word stays the same (0.5 ms or less) and when the segment
// changes (2 ms or less).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <string>
#include <vector>

#include "app/viewer/transcript_view.h"
#include "bench_application.h"

namespace tarnix {
namespace {

// 720 segments, one every 5 s, of 12 or 13 words each.
std::vector<TranscriptSegment> anHourOfSpeech() {
    std::vector<TranscriptSegment> segments;
    for (int index = 0; index < 720; ++index) {
        TranscriptSegment segment;
        const double start = index * 5.0;
        const int count = index % 2 == 0 ? 12 : 13;
        for (int word = 0; word < count; ++word) {
            const double at = start + word * 0.36;
            segment.words.push_back({{at, at + 0.3}, word % 7 == 0 ? "walking" : "something" + std::to_string(word)});
            segment.text += segment.words.back().text + " ";
        }
        segment.range = {start, segment.words.back().range.end};
        segments.push_back(std::move(segment));
    }
    return segments;
}

struct Pane {
    QApplication& app = bench::application();
    QWidget window;
    TranscriptView* view = new TranscriptView(&window);
    const std::vector<TranscriptSegment> speech = anHourOfSpeech();

    Pane() {
        window.resize(640, 260);
        view->setGeometry(0, 0, 640, 260);
        window.show();
        QApplication::processEvents();
    }
    void load() { view->load(speech, {"walk"}, "No speech in this clip"); }
};

void TranscriptLoad(benchmark::State& state) {
    Pane pane;
    for (auto _ : state) {
        pane.load();
        QApplication::processEvents();
    }
    state.counters["words"] = static_cast<double>(pane.view->words.size());
}
BENCHMARK(TranscriptLoad)->Unit(benchmark::kMillisecond)->Iterations(20);

void TranscriptFollowSameWord(benchmark::State& state) {
    Pane pane;
    pane.load();
    pane.view->follow(1800.1, true, true);
    double t = 1800.1;
    for (auto _ : state) {
        // Ticks of 1/30 s inside one word.
        t = t < 1800.25 ? t + 0.001 : 1800.1;
        pane.view->follow(t, true, true);
    }
}
BENCHMARK(TranscriptFollowSameWord)->Unit(benchmark::kMicrosecond);

void TranscriptFollowSegmentChange(benchmark::State& state) {
    Pane pane;
    pane.load();
    int segment = 0;
    for (auto _ : state) {
        // Each tick lands in the next segment, far enough to scroll.
        segment = (segment + 7) % 720;
        pane.view->follow(segment * 5.0 + 0.1, true, true);
    }
}
BENCHMARK(TranscriptFollowSegmentChange)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tarnix

BENCHMARK_MAIN();
