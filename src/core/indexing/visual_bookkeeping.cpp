#include "core/indexing/visual_bookkeeping.h"

#include <charconv>
#include <chrono>

#include "core/indexing/progress.h"
#include "store/usage.h"

namespace tarnix {

namespace {

// Footage seconds a photo counts for in the run's totals.
constexpr double photoCost = 1.0;

} // namespace

void finishLane(Indexer& indexer, const Clip& clip) {
    const LaneTuner::Instant now = indexer.clock.now();
    indexer.withState([&](Indexer::State& state) {
        state.run.clipsDone += 1;
        state.run.secondsDone += clip.kind == MediaKind::photo ? photoCost : clip.duration;
        state.run.inFlight.erase(clip.id);
        emitTo(state, IndexEvent{IndexEvent::Progress{progressAt(state, now)}});
    });
}

FrameFeatures analyzeFrame(Indexer& indexer, const Picture& picture) {
    // Each lane is a thread of its own, so a slow analysis holds up only its
    // own clip.
    const LaneTuner::Instant start = indexer.clock.now();
    const auto count = [&] {
        const double seconds = std::chrono::duration<double>(indexer.clock.now() - start).count();
        indexer.withState([&](Indexer::State& state) { state.run.stages.analyze += seconds; });
    };
    try {
        FrameFeatures features = indexer.frames->analyze(picture);
        count();
        return features;
    } catch (...) {
        count();
        throw;
    }
}

void recordClipTiming(StudioStore& store, double elapsedSeconds, double footage, std::int64_t frames,
                      std::int64_t shots, std::int64_t lanes) {
    const std::string detail = "dur=" + footageText(footage) + " frames=" + std::to_string(frames) +
                               " shots=" + std::to_string(shots) + " lanes=" + std::to_string(lanes);
    try {
        recordTiming(store, "index_clip", elapsedSeconds * 1000, detail);
    } catch (...) {
        // A lost timing row only leaves the rate estimate a sample short.
    }
}

std::string footageText(double seconds) {
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, seconds);
    std::string text(buffer, written.ptr);
    if (text.find_first_of(".eni") == std::string::npos) text += ".0";
    return text;
}

} // namespace tarnix
