/*
 * Gathers what the frame analyzer sees in each shot's keyframe, then writes it to the store
 * together with the shot's motion and labels. Both readers fill one map from keyframe time to
 * features and skip the times already in it, so whichever runs second only fills the gaps the
 * first left. The writing loop looks features up by the exact keyframe time, which is why both
 * readers use the requested time as the key, not the time of the decoded picture.
 */
#include "core/indexing/keyframe_features.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <span>
#include <string>

#include "core/indexing/frame_pipeline.h"
#include "core/indexing/visual_bookkeeping.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/stopping.h"
#include "store/shot_text.h"

namespace tarnix {

namespace {

// A negative time is read as 0. Nothing comes back without an encoder, or where the layout has no
// frame or span for the time.
std::optional<Picture> proxyPicture(const Indexer& indexer, ClipID id, double time) {
    if (!indexer.encoder) return std::nullopt;
    const std::optional<std::int64_t> frame = indexer.proxy.frameIndex(std::max(time, 0.0));
    if (!frame) return std::nullopt;
    const double interval = indexer.proxy.interval;
    // The span is looked up by the middle of the frame's interval, away from the borders where
    // rounding could pick a neighbour. With an interval of 2 s, frame 3 is looked up at 1 + 2 * 3
    // = 7 s.
    const std::optional<std::int64_t> span =
        indexer.proxy.spanIndex(interval / 2 + interval * static_cast<double>(*frame));
    if (!span) return std::nullopt;
    // The encoder counts from the start of the span's own file, so the clip-wide index is reduced
    // by the span's first frame.
    return indexer.encoder->frame(*frame - indexer.proxy.firstFrame(*span), indexer.proxy.sequenceFile(id, *span));
}

// Reads the keyframes without features from the proxies; a missing picture
// or a failed analysis leaves that keyframe without them, silently, as its
// shot still gets its motion and labels.
void featuresFromProxies(Indexer& indexer, ClipID id, const std::vector<double>& keyframes,
                         std::map<double, FrameFeatures>& features) {
    for (double time : keyframes) {
        if (features.contains(time)) continue;
        const std::optional<Picture> picture = proxyPicture(indexer, id, time);
        if (!picture) continue;
        // The right side of an assignment is evaluated first, so an analysis that throws adds no
        // empty entry and the time still counts as missing.
        dropFailure("analyze a frame", [&] { features[time] = analyzeFrame(indexer, *picture); });
    }
}

void featuresFromSource(Indexer& indexer, ClipID id, const std::filesystem::path& file,
                        const std::vector<double>& keyframes, std::map<double, FrameFeatures>& features,
                        std::stop_token stop) {
    std::vector<double> wanted;
    for (double time : keyframes)
        if (!features.contains(time)) wanted.push_back(time);
    if (wanted.empty()) return;
    const std::int64_t size = std::max<std::int64_t>(640, indexer.frames->preferredSide());
    bool stopped = false;
    try {
        indexer.media->frames(file, wanted, size, 0.5, [&](const SampledFrame& frame) {
            // The assignment inside the return sets the flag and yields false for the callback;
            // the flag lets the code after the decode tell a stop from a normal end.
            if (stop.stop_requested()) return !(stopped = true);
            double nearest = wanted.front();
            // A decoded frame may lie beside the time asked for, so it is filed under the nearest
            // wanted one: with 2.0 and 5.0 wanted, a frame at 2.3 is stored under 2.0.
            for (double time : wanted)
                if (std::abs(time - frame.time) < std::abs(nearest - frame.time)) nearest = time;
            dropFailure("analyze a frame", [&] { features[nearest] = analyzeFrame(indexer, frame.image); });
            return true;
        });
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // A stop must reach the caller. Other decode failures are logged, and the features read
        // before them stay in the map.
        if (isStopped(error)) throw;
        indexer.log.error("keyframes of clip " + std::to_string(id.raw) + " from the source: " + errorText(error));
    }
    if (stopped) throwStopped();
}

} // namespace

void attributeShots(Indexer& indexer, ClipID id, const std::filesystem::path& file, const std::vector<Shot>& shots,
                    const std::vector<CutShot>& segments, const std::vector<TimedEmbedding>& centres,
                    const ShotLabeler* labeler, std::stop_token stop) {
    std::vector<double> keyframes;
    for (const Shot& shot : shots) keyframes.push_back(shot.keyframe);
    std::map<double, FrameFeatures> features;
    const bool proxySize = indexer.frames->preferredSide() <= sampleSide;
    if (proxySize) featuresFromProxies(indexer, id, keyframes, features);
    featuresFromSource(indexer, id, file, keyframes, features, stop);
    if (!proxySize) featuresFromProxies(indexer, id, keyframes, features);

    // Shots and segments are paired by position, so both must be in the same order; a surplus on
    // either side is passed over.
    for (std::size_t i = 0; i < shots.size() && i < segments.size(); ++i) {
        throwIfStopped(stop);
        const TimeRange range = segments[i].range;
        std::map<std::string, double> numeric{{"motion", motion(centres, range.start, range.end)}};
        std::map<std::string, std::string> text;
        if (const auto found = features.find(shots[i].keyframe); found != features.end()) {
            const FrameFeatures& seen = found->second;
            numeric["faces"] = static_cast<double>(seen.faces);
            numeric["face_size"] = seen.largestFace;
            numeric["luma"] = seen.luma;
            numeric["sharpness"] = seen.sharpness;
            // Without recognised text the key is left out of the record instead of being written
            // empty.
            if (!seen.text.empty()) text["text"] = seen.text;
        }
        if (labeler) {
            std::vector<std::span<const float>> frames;
            for (const TimedEmbedding& frame : centres)
                if (range.contains(frame.time)) frames.emplace_back(frame.embedding);
            for (auto& [key, value] : labeler->label(segments[i].vector, frames)) text[key] = std::move(value);
        }
        writeShotAttributes(*indexer.store, shots[i].id, numeric, text);
    }
}

} // namespace tarnix
