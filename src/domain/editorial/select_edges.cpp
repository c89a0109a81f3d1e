/*
 * Chooses where a select starts and ends inside a shot. Frame embeddings first become samples that
 * hold the change from one frame to the next; trimming then reads those changes to avoid whip pans
 * and to land on still pictures. Trimming narrows in steps (whip-free segment, proposal, cap,
 * settled edges) and at the end widens again if the result fell below the floor, so the order of
 * the steps matters. Padding a stretch up to its neighbours is a separate calculation that uses no
 * samples.
 */
#include "domain/editorial/select_edges.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tarnix::SelectEdges {
namespace {

using Edges = std::pair<double, double>;

// Raised to lo first, so that an inverted lo..hi ends at hi.
double limited(double value, double lo, double hi) {
    // Written as a negated test so that a NaN value also ends up at lo.
    if (!(value > lo)) value = lo;
    if (value > hi) value = hi;
    return value;
}

Edges whipFreeSegment(const std::vector<Sample>& s, const Options& o, double anchor, double lo, double hi,
                      double span) {
    if (s.size() < 2) return {lo, hi};
    const std::size_t last = s.size() - 1;
    std::size_t best = 0;
    for (std::size_t i = 1; i <= last; ++i)
        if (std::abs(s[i].time - anchor) < std::abs(s[best].time - anchor)) best = i;
    double left = lo;
    for (std::size_t i = best; i >= 1; --i)
        if (s[i].change >= o.whip) {
            // The change of sample i is the step from i - 1 to i, so i is the first frame after
            // the whip. The edge goes one sample further for clearance, but not past the sample
            // nearest the anchor.
            left = std::max(lo, s[std::min(best, i + 1)].time);
            break;
        }
    double right = hi;
    for (std::size_t j = best + 1; j <= last; ++j)
        if (s[j].change >= o.whip) {
            // One sample clear of the whip: the frame before it already moves.
            right = std::min(hi, s[std::max(best, j < 2 ? 0 : j - 2)].time);
            break;
        }
    // A clear stretch too short for the wanted span is given up, and the whole of lo..hi is used,
    // whip included.
    if (right - left >= span) return {left, right};
    return {lo, hi};
}

// Moves the in and out onto settled pictures between them and the point.
void settle(const std::vector<Sample>& s, const Options& o, double point, double& in, double& out) {
    const std::size_t last = s.size() - 1;
    std::vector<double> changes;
    for (std::size_t i = 1; i <= last; ++i) changes.push_back(s[i].change);
    std::sort(changes.begin(), changes.end());
    // The threshold rises to the median change in a restless shot, where a fixed 0.06 might leave
    // no sample settled.
    const double quiet = std::max(o.settled, changes[changes.size() / 2]);
    // A picture is settled when both the step into it and the step out of it are quiet; the first
    // and last samples have just one step to pass.
    const auto isSettled = [&](std::size_t k) {
        return (k == 0 || s[k].change <= quiet) && (k == last || s[k + 1].change <= quiet);
    };
    const auto first = std::find_if(s.begin(), s.end(), [&](const Sample& sample) { return sample.time >= in - 1e-9; });
    if (first != s.end() && !isSettled(static_cast<std::size_t>(first - s.begin()))) {
        for (auto k = static_cast<std::size_t>(first - s.begin()) + 1; k <= last; ++k)
            if (s[k].time <= point && s[k].time < out && isSettled(k)) {
                in = s[k].time;
                break;
            }
    }
    std::optional<std::size_t> lastIn;
    for (std::size_t k = 0; k <= last; ++k)
        if (s[k].time <= out + 1e-9) lastIn = k;
    if (lastIn && !isSettled(*lastIn)) {
        // Testing before decrementing lets the unsigned index walk down to 0 and stop without
        // wrapping.
        for (std::size_t k = *lastIn; k-- > 0;)
            if (s[k].time >= point && s[k].time > in && isSettled(k)) {
                out = s[k].time;
                break;
            }
    }
}

} // namespace

std::vector<Sample> samples(std::vector<Frame> frames) {
    std::stable_sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.time < b.time; });
    std::vector<Sample> made;
    made.reserve(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (i == 0) {
            made.push_back({frames[i].time, 0});
            continue;
        }
        const auto& a = frames[i].vector;
        const auto& b = frames[i - 1].vector;
        float dot = 0;
        for (std::size_t d = 0; d < std::min(a.size(), b.size()); ++d) dot += a[d] * b[d];
        // For embeddings of unit length, equal pictures give a change of about 0 and unrelated
        // ones about 1.
        made.push_back({frames[i].time, static_cast<double>(1.0f - dot)});
    }
    return made;
}

Edges trim(const std::vector<Sample>& all, std::optional<Edges> proposal, const Options& o, double anchorTime,
           double start, double end) {
    const double length = end - start;
    if (length <= 0) return {start, start};
    std::vector<Sample> s;
    for (const Sample& sample : all)
        if (sample.time >= start && sample.time <= end) s.push_back(sample);
    std::stable_sort(s.begin(), s.end(), [](const Sample& a, const Sample& b) { return a.time < b.time; });

    const double span = std::min(length, o.floor);
    // The handles shrink before the span does. With the default options a 4 second shot loses 0.5
    // at each end, one of 2.4 seconds loses 0.2, and one of 2 seconds or less loses nothing.
    const double inset = std::max(0.0, std::min((length - span) / 2, o.handle));
    const double lo = start + inset;
    const double hi = end - inset;
    const double anchor = limited(anchorTime, lo, hi);
    const Edges segment = whipFreeSegment(s, o, anchor, lo, hi, span);

    const Edges proposed = proposal.value_or(segment);
    double in = std::min(segment.second, std::max(proposed.first, segment.first));
    double out = std::min(segment.second, std::max(proposed.second, in));
    // A proposal wholly outside the segment collapses to nothing here; the select then starts as a
    // single point near the anchor and grows in the widening below.
    if (out - in <= 0) in = out = limited(anchor, segment.first, segment.second);
    const double point = limited(anchor, in, out);

    if (out - in > o.cap) {
        // The point keeps its relative place when the cap cuts. For 0..16 with the point at 4 and
        // a cap of 8, the share is 0.25 and the result is 2..10.
        const double share = (point - in) / (out - in);
        in = point - o.cap * share;
        out = in + o.cap;
    }
    // Settling can only shorten the select, so it cannot break the cap, and it has to come before
    // the widening that restores the floor. It needs at least one real change, hence two samples.
    if (s.size() >= 2) settle(s, o, point, in, out);

    // Widened first within the whip-free segment, then the handles, then the shot.
    for (const Edges& limits : {segment, Edges{lo, hi}, Edges{start, end}}) {
        if (out - in >= span) break;
        // Missing length is taken after the out point first, then before the in point. From 5..5
        // with limits 4..6 and a span of 2, out moves to 6 and in to 4.
        double need = span - (out - in);
        const double later = out > limits.second ? 0 : std::min(need, limits.second - out);
        out += later;
        need -= later;
        if (in >= limits.first) in -= std::min(need, in - limits.first);
    }
    in = std::min(end, std::max(in, start));
    out = std::min(end, std::max(out, in));
    return {in, out};
}

Edges bounds(std::optional<double> previousEnd, std::optional<double> nextStart, double start, double end, double lower,
             double upper, double pad) {
    // A neighbour that overlaps the stretch removes the padding on that side but does not cut into
    // the stretch. For 10..14 with a pad of 0.5, a previous end of 9.8 and a next start of 15,
    // wide outer limits give 9.8..14.5.
    const double earliest = previousEnd ? std::max(lower, std::min(start, *previousEnd)) : lower;
    const double in = std::max(lower, std::min(upper, std::min(start, std::max(earliest, start - pad))));
    const double latest = nextStart ? std::min(upper, std::max(end, *nextStart)) : upper;
    const double out = std::min(upper, std::max(in, std::max(end, std::min(end + pad, latest))));
    return {in, out};
}

} // namespace tarnix::SelectEdges
