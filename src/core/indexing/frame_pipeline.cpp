/*
 * Turns one clip's frames into buffered index rows and proxy files in a single pass. The source
 * hands each frame to a sink on the calling thread, which queues its crops for inference, keeps
 * its picture for the current proxy span and parks the frame in a first-in, first-out queue. Once
 * that queue is full, the oldest frame is collected into the caller's buffers. After the source
 * returns, the remaining frames are drained and the last span is written.
 */
#include "core/indexing/frame_pipeline.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <exception>

#include "core/indexing/studio_holds.h"
#include "domain/base/stopping.h"
#include "media/sample_grid.h"

namespace tarnix {

namespace {

double secondsSince(Indexer& indexer, LaneTuner::Instant start) {
    return std::chrono::duration<double>(indexer.clock.now() - start).count();
}

} // namespace

std::int64_t writeProxySpan(Indexer& indexer, const std::vector<Picture>& pictures, ClipID clip, std::int64_t span) {
    if (!indexer.encoder || pictures.empty()) return 0;
    try {
        return indexer.encoder->writeSequence(pictures, indexer.proxy.sequenceFile(clip, span),
                                              indexer.encoder->quality());
    } catch (const std::exception& error) {
        // A full disk holds the clip back whole, so that no span goes
        // missing for good.
        if (studioHold(std::current_exception())) throw;
        // Any other failure costs this span alone: it is logged and the clip's indexing goes on.
        indexer.log.error("proxy span " + std::to_string(span) + " of clip " + std::to_string(clip.raw) + ": " +
                          error.what());
        return 0;
    }
}

std::optional<DataEnd> runFramePipeline(Indexer& indexer, ClipID id, const std::filesystem::path& file, double duration,
                                        double resumeFrom, FrameBuffers& buffers, std::stop_token stop) {
    // Twice the inference batch, but at least 4: a batch of 1 gives 4, a batch of 8 gives 16.
    const std::size_t window = static_cast<std::size_t>(std::max<std::int64_t>(4, 2 * indexer.inference.batch()));
    const bool proxies = indexer.encoder != nullptr;
    std::int64_t centreCount = static_cast<std::int64_t>(buffers.centres.size());
    std::int64_t span = proxies ? indexer.proxy.spanIndex(std::max(resumeFrom, 0.0)).value_or(0) : 0;
    std::vector<Picture> spanPictures;
    std::deque<PendingFrame> pending;
    double decode = 0, proxy = 0;
    const auto writeSpan = [&] {
        const LaneTuner::Instant start = indexer.clock.now();
        writeProxySpan(indexer, spanPictures, id, span);
        proxy += secondsSince(indexer, start);
        spanPictures.clear();
    };
    // The clocks go into the run once, however the pipeline ends.
    struct Clocks {
        // Held by reference, so the destructor adds the totals as they stand when the pipeline
        // ends, by an exception too.
        Indexer& indexer;
        double& decode;
        double& proxy;
        ~Clocks() {
            indexer.withState([&](Indexer::State& state) {
                state.run.stages.decode += decode;
                state.run.stages.proxy += proxy;
            });
        }
    } clocks{indexer, decode, proxy};

    // The source calls back on this thread; an error raised in the sink ends
    // the stream and is thrown once the source has returned.
    std::exception_ptr failure;
    LaneTuner::Instant decodeStart = indexer.clock.now();
    const FrameSink take = [&](const SampledFrame& frame) {
        try {
            // Counts from the sink's last return, so waits for vectors and proxy writing are not
            // taken for decoding.
            decode += secondsSince(indexer, decodeStart);
            throwIfStopped(stop);
            const double mark = SampleGrid::snap(frame.time, frameInterval);
            if (proxies) {
                // The pictures gathered so far belong to the old span, so they are written before
                // the number moves on. A mark without a span index stays in the current span.
                if (const std::int64_t at = indexer.proxy.spanIndex(mark).value_or(span); at != span) {
                    writeSpan();
                    span = at;
                }
            }
            PendingFrame next{frame, mark, {}, std::nullopt};
            for (std::int64_t code : indexer.cropSet)
                if (std::optional<CropVector> crop = cropTask(code, frame.image, indexer.inference))
                    next.crops.push_back(std::move(*crop));
            if (std::any_of(next.crops.begin(), next.crops.end(), [](const CropVector& c) { return c.crop == 1; }))
                ++centreCount;
            // Counted across a resume, so the spacing holds over it.
            constexpr auto rerankEvery = static_cast<std::int64_t>(rerankInterval / frameInterval);
            // With 2.0 s over 0.5 s this is every fourth centre: the 1st, 5th, 9th. Resuming with
            // 6 stored centres, the next is the 7th (7 % 4 = 3, skipped) and the 9th is the first
            // to match.
            if (indexer.rerankInference && centreCount % rerankEvery == 1)
                if (std::optional<Picture> centre = squareCrop(frame.image, 1))
                    next.rerank = indexer.rerankInference->embed(std::move(*centre));
            if (proxies) spanPictures.push_back(frame.image);
            pending.push_back(std::move(next));
            // With a window of 4, the fourth frame pushed makes the oldest be collected, leaving
            // three in flight while the next is decoded.
            while (pending.size() >= window) {
                PendingFrame oldest = std::move(pending.front());
                pending.pop_front();
                collect(indexer, oldest, buffers, id, duration);
            }
            decodeStart = indexer.clock.now();
            return true;
        } catch (...) {
            failure = std::current_exception();
            return false;
        }
    };
    const std::optional<DataEnd> end =
        indexer.media->sampledFrames(file, duration, frameInterval, sampleSide, resumeFrom, take);
    // Thrown before the drain, so after a stop, a pause or an error the frames still in flight are
    // dropped uncollected.
    if (failure) std::rethrow_exception(failure);
    while (!pending.empty()) {
        throwIfStopped(stop);
        PendingFrame oldest = std::move(pending.front());
        pending.pop_front();
        collect(indexer, oldest, buffers, id, duration);
    }
    // The loop writes a span only when a later one begins, so the last is still held here; with no
    // pictures this writes nothing.
    writeSpan();
    return end;
}

} // namespace tarnix
