/*
 * Turns time-ordered frame vectors into shots and measures how much the picture changes over a
 * range. Frames are first grouped at the cuts, groups that are too short are folded away, and only
 * then does each group get its times, its vector and its keyframe. Similarity is a plain dot
 * product, so the thresholds read as cosines only while the frame vectors have unit length.
 */
#include "core/indexing/shot_segmentation.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "domain/footage/vector_model.h"
#include "domain/numeric/unit_vector.h"

namespace tarnix {

namespace {

// Over the shorter length, so that an empty vector is alike to nothing.
float similarity(const std::vector<float>& a, const std::vector<float>& b) { return dot(a, b); }

// The frames [first, last) summed over the first one's length, to unit
// length.
std::vector<float> normalisedSum(const std::vector<TimedEmbedding>& frames, std::size_t first, std::size_t last,
                                 std::size_t width) {
    if (first >= last) return {};
    std::vector<float> sum(std::min(width, frames[first].embedding.size()), 0.0f);
    // The length comes from the first frame, so the later ones must be at least as long.
    for (std::size_t f = first; f < last; ++f)
        for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += frames[f].embedding[i];
    return l2Normalized(std::move(sum));
}

bool isCut(const std::vector<TimedEmbedding>& frames, std::size_t j, const Segmentation& segmentation) {
    // Neighbours at exactly the threshold are not cut. This cheap test runs first, so the group
    // sums are worked out only where a cut is likely.
    if (!(similarity(frames[j - 1].embedding, frames[j].embedding) < segmentation.cutThreshold)) return false;
    // A cosine does not go above 1, so a threshold beyond it would rule nothing out; it serves as
    // the switch that turns the context test off.
    if (segmentation.contextThreshold > 1) return true;
    const std::size_t reach = static_cast<std::size_t>(std::max<std::int64_t>(segmentation.contextFrames, 0));
    const std::size_t width = std::numeric_limits<std::size_t>::max();
    // Both windows are clipped to the clip: at j = 1 with a reach of 3, the group before is frame
    // 0 alone.
    const std::vector<float> before = normalisedSum(frames, j - std::min(j, reach), j, width);
    const std::vector<float> after = normalisedSum(frames, j, std::min(j + reach, frames.size()), width);
    return similarity(before, after) < segmentation.contextThreshold;
}

} // namespace

std::vector<CutShot> cutShots(const std::vector<TimedEmbedding>& frames, const Segmentation& segmentation,
                              double duration) {
    if (frames.empty()) return {};
    // A group is the index of its first frame and one past its last.
    std::vector<std::pair<std::size_t, std::size_t>> groups{{0, 1}};
    for (std::size_t j = 1; j < frames.size(); ++j) {
        if (isCut(frames, j, segmentation))
            groups.push_back({j, j + 1});
        else
            groups.back().second = j + 1;
    }
    const auto shortGroup = [&](const std::pair<std::size_t, std::size_t>& group) {
        return static_cast<std::int64_t>(group.second - group.first) < segmentation.minShotFrames;
    };
    std::vector<std::pair<std::size_t, std::size_t>> folded;
    // A short group takes in whatever follows until it is long enough. With a minimum of 3, groups
    // of 2, 2, 5 and 1 frames become 4, 5 and 1 here.
    for (const auto& group : groups) {
        if (!folded.empty() && shortGroup(folded.back()))
            folded.back().second = group.second;
        else
            folded.push_back(group);
    }
    // The last group has no follower to take in, so it joins the one before: 4, 5 and 1 end as 4
    // and 6. A lone short group stays, as the clip needs at least one shot.
    if (folded.size() > 1 && shortGroup(folded.back())) {
        folded[folded.size() - 2].second = folded.back().second;
        folded.pop_back();
    }
    std::vector<CutShot> shots;
    shots.reserve(folded.size());
    for (std::size_t g = 0; g < folded.size(); ++g) {
        const auto [first, last] = folded[g];
        CutShot shot;
        // A boundary lies midway between the frames on either side of it. Frames at 4 and 5
        // seconds give 4.5 as the end of one shot and the start of the next, so no gap is left.
        shot.range.start = g == 0 ? 0 : (frames[first - 1].time + frames[first].time) / 2;
        shot.range.end = g + 1 == folded.size() ? duration : (frames[last - 1].time + frames[last].time) / 2;
        shot.vector = normalisedSum(frames, first, last, static_cast<std::size_t>(embeddingDimension));
        float best = -std::numeric_limits<float>::infinity();
        for (std::size_t f = first; f < last; ++f) {
            const float alike = similarity(frames[f].embedding, shot.vector);
            // The keyframe is the frame most like the shot's vector, the earliest on a tie.
            // Testing for the first frame makes sure that one is set whatever the similarity comes
            // to.
            if (f == first || alike > best) {
                best = alike;
                shot.keyframe = frames[f].time;
            }
        }
        shots.push_back(std::move(shot));
    }
    return shots;
}

std::vector<TimedEmbedding> framesInRange(const std::vector<TimedEmbedding>& frames, double start, double end) {
    std::vector<TimedEmbedding> inside;
    // The end is excluded, so a frame on the boundary of two adjoining ranges belongs to the later
    // one only.
    for (const TimedEmbedding& frame : frames)
        if (frame.time >= start && frame.time < end) inside.push_back(frame);
    return inside;
}

double motion(const std::vector<TimedEmbedding>& frames, double start, double end) {
    const TimedEmbedding* previous = nullptr;
    double change = 0;
    std::int64_t pairs = 0;
    for (const TimedEmbedding& frame : frames) {
        if (!(frame.time >= start && frame.time < end)) continue;
        if (previous) {
            // Similarities of 0.9 and 0.7 over three frames give (0.1 + 0.3) / 2 = 0.2. Dividing
            // by the pairs keeps long and short ranges comparable.
            change += 1.0 - similarity(previous->embedding, frame.embedding);
            ++pairs;
        }
        previous = &frame;
    }
    return pairs == 0 ? 0 : change / static_cast<double>(pairs);
}

} // namespace tarnix
