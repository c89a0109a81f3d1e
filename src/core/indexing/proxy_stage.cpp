/*
 * Writes clips' offline pictures and sound, either for a direct caller or from a background pump
 * that works through the state's proxy queue. The pump takes one clip at a time, and only when no
 * visual or face work exists and indexing is not paused. writeProxies opens the clip's file and
 * does the pictures first, then the sound. Errors travel up to the pump, which asks heldBack
 * whether the clip is held or counts as done, and progress is sent out after each clip.
 */
#include "core/indexing/proxy_stage.h"

#include <chrono>
#include <filesystem>
#include <vector>

#include "core/footage/clip_access.h"
#include "core/indexing/frame_pipeline.h"
#include "core/indexing/pausing.h"
#include "core/indexing/progress.h"
#include "core/indexing/stage_support.h"
#include "core/indexing/studio_holds.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/stopping.h"
#include "media/sample_grid.h"
#include "store/clips.h"

namespace tarnix {

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t proxyPictureSize = 720;
// Both the sampling and the snapping to marks use this value; they must agree for pictures to land
// in the right span.
constexpr double proxyInterval = 0.5;

// Audio and speaker work is left out on purpose of this test: proxies may be written beside it.
bool indexingBusy(Indexer& indexer) {
    return indexer.withState([](Indexer::State& state) {
        return state.visualRunning || state.faceRunning || !state.queue.empty() || !state.faceQueue.empty();
    });
}

// A missing or unreadable file counts as zero bytes instead of throwing.
std::int64_t fileSize(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

std::int64_t writeSpans(Indexer& indexer, const Clip& clip, const std::filesystem::path& file, std::stop_token stop) {
    std::int64_t total = 0;
    std::vector<Picture> pictures;
    std::int64_t span = 0;
    indexer.media->sampledFrames(file, clip.duration, proxyInterval, proxyPictureSize, 0,
                                 [&](const SampledFrame& frame) {
                                     const double mark = SampleGrid::snap(frame.time, proxyInterval);
                                     const std::int64_t at = indexer.proxy.spanIndex(mark).value_or(0);
                                     // Pictures are gathered until one falls into another span;
                                     // then the finished span is written and the list starts anew.
                                     // This relies on frames arriving in time order, since
                                     // returning to an earlier span would write that span a second
                                     // time from only its later pictures.
                                     if (at != span) {
                                         total += writeProxySpan(indexer, pictures, clip.id, span);
                                         pictures.clear();
                                         span = at;
                                     }
                                     pictures.push_back(frame.image);
                                     return !stop.stop_requested();
                                 });
    // After a stop the last span may be only partly gathered, so this throws before it is written.
    // Otherwise the last span is written below, as no later picture arrives to trigger it.
    throwIfStopped(stop);
    return total + writeProxySpan(indexer, pictures, clip.id, span);
}

std::int64_t writeAudio(Indexer& indexer, const Clip& clip, const std::filesystem::path& file, std::stop_token stop) {
    const std::filesystem::path destination = indexer.proxy.audioProxy(clip.id);
    std::error_code ignored;
    if (std::filesystem::exists(destination, ignored)) return 0;
    const std::filesystem::path decoded = analysisAudio(indexer, clip.id);
    // Sound already decoded for analysis is preferred as the source; the clip's own file serves
    // when there is none.
    const bool fromDecoded = std::filesystem::exists(decoded, ignored);
    try {
        std::filesystem::create_directories(destination.parent_path());
        if (!indexer.encoder->writeAudioProxy(fromDecoded ? decoded : file, destination, stop)) {
            // A false answer is taken to mean that the clip has no sound. Clearing the flag in the
            // store makes later runs skip this step.
            dropFailure("note a clip without sound", [&] { setHasAudio(*indexer.store, clip.id, false); });
        } else if (fromDecoded) {
            // The decoded sound goes only once the proxy is written; after a failure it stays as
            // the source for another try.
            std::filesystem::remove(decoded, ignored);
        }
    } catch (...) {
        // A stop or a studio-wide hold must reach the pump, which decides what becomes of the
        // clip. Other errors cost the clip only its sound: they are logged, and the pictures
        // already written still count.
        if (isStopped(std::current_exception()) || studioHold(std::current_exception())) throw;
        indexer.log.error("proxy audio for clip " + std::to_string(clip.id.raw) + " " + clip.filename + ": " +
                          errorText(std::current_exception()));
    }
    return fileSize(destination);
}

} // namespace

void startProxyPump(Indexer& indexer) {
    startPump(indexer, &Indexer::State::proxyRunning, &Indexer::State::proxyPump, pumpProxies);
}

void pumpProxies(Indexer& indexer, std::stop_token stop) {
    emitProgress(indexer);
    while (true) {
        // Ends only once the queue is empty under the lock that queuing
        // takes, so that a clip queued as the pump ends is not left behind.
        const bool ended = indexer.withState([&](Indexer::State& state) {
            if (!stop.stop_requested() && !state.proxyQueue.empty()) return false;
            // The flag, the counters and the idle event change under one lock, so nobody can see a
            // pump marked as ended with old counts.
            state.proxyRunning = false;
            state.proxyDone = 0;
            state.proxyTotal = 0;
            emitTo(state, IndexEvent{IndexEvent::ProxyIdle{}});
            return true;
        });
        if (ended) return;
        // Proxies must never slow the first indexing of new footage.
        if (indexingBusy(indexer)) {
            // The clip has not been taken off the queue yet, so waiting loses nothing, and the
            // next round checks for a stop and an empty queue again.
            indexer.clock.sleep(5s, stop);
            continue;
        }
        if (refreshPaused(indexer)) {
            indexer.clock.sleep(500ms, stop);
            continue;
        }
        // Taking the clip off and naming it current in one step keeps it visible to a queue
        // listing throughout.
        const ClipID id = indexer.withState([](Indexer::State& state) {
            const ClipID next = state.proxyQueue.front();
            state.proxyQueue.pop_front();
            state.proxyCurrent = next;
            return next;
        });
        bool done = true;
        try {
            // A clip whose row is gone from the store by now is passed over and counts as done.
            if (const std::optional<Clip> row = clip(*indexer.store, id)) writeProxies(indexer, *row, stop);
            // This pump claims nothing: its own writes tell that a full disk
            // has room again.
            holdLifted(indexer);
        } catch (...) {
            // Otherwise the writer logged what it could; the clip counts as
            // done.
            done = !heldBack(indexer, &Indexer::State::proxyQueue, id, std::current_exception(), stop);
        }
        indexer.withState([&](Indexer::State& state) {
            state.proxyCurrent = std::nullopt;
            // A clip that was held back is not counted, so the done count does not run ahead of
            // the work.
            if (done) state.proxyDone += 1;
        });
        emitProgress(indexer);
    }
}

std::int64_t writeProxies(Indexer& indexer, const Clip& clip, std::stop_token stop) {
    if (!indexer.encoder) return 0;
    // This access must live until both writers are finished: it covers the reading, and the path
    // below is a reference into it.
    const ClipAccess::Scoped reading = indexer.access->read(clip, Reader::proxy);
    const std::filesystem::path& file = reading.url;
    std::int64_t total = 0;
    // An error while writing pictures leaves the function here, so the sound is not attempted for
    // that clip.
    if (clip.kind != MediaKind::audio) total += writeSpans(indexer, clip, file, stop);
    if (clip.hasAudio) total += writeAudio(indexer, clip, file, stop);
    return total;
}

} // namespace tarnix
