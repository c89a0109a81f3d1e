/*
 * Lays out a clip's timeline from its speech and sound ranges. The ranges are clamped, sorted and
 * gathered into groups across short pauses, and groups that run into each other are merged. A walk
 * over the groups then splits each one as a passage and fills the stretches between them with even
 * pieces, and a last pass joins the slivers. Gathering and merging look only at the last range or
 * group, so they depend on the sorting before them.
 */
#include "core/indexing/sound_shots.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace tarnix {

namespace {

constexpr double joinGap = 2;
constexpr double passageLimit = 60;
constexpr double fillerLimit = 30;
constexpr double sliver = 1.5;
// Worth at most a thousandth of a second of pause, so it decides only between gaps that are nearly
// equal.
constexpr double centreBias = 0.001;

using Group = std::vector<TimeRange>;

// A range wholly outside the clip shrinks to zero length here, and audioShots drops it by testing
// start against end.
std::vector<TimeRange> clampedByStart(std::vector<TimeRange> ranges, double duration) {
    for (TimeRange& range : ranges) {
        range.start = std::clamp(range.start, 0.0, duration);
        range.end = std::clamp(range.end, 0.0, duration);
    }
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const TimeRange& a, const TimeRange& b) { return a.start < b.start; });
    return ranges;
}

// Appends the range to the last group when it starts within the join gap
// of that group's end, else opens a new group.
void gather(std::vector<Group>& groups, const TimeRange& range) {
    // An overlapping range gives a negative gap and so joins as well.
    if (!groups.empty() && range.start - groups.back().back().end <= joinGap)
        groups.back().push_back(range);
    else
        groups.push_back({range});
}

} // namespace

std::vector<TimeRange> evenPieces(double start, double end, double limit) {
    // A limit that is zero, negative or not a number leaves the stretch whole.
    if (limit >= end - start || !(limit > 0)) return {TimeRange{start, end}};
    // 70 seconds with a limit of 30 gives ceil(2.33) = 3 pieces of about 23.3 seconds, rather than
    // two of 30 and a rest of 10.
    const auto count = static_cast<std::int64_t>(std::max(1.0, std::ceil((end - start) / limit)));
    std::vector<TimeRange> pieces;
    const double n = static_cast<double>(count);
    for (std::int64_t i = 0; i < count; ++i) {
        const double k = static_cast<double>(i);
        // Each bound is worked out from the start instead of added up, so one piece ends exactly
        // where the next begins and rounding does not build up.
        pieces.push_back({start + k * (end - start) / n, start + (k + 1) * (end - start) / n});
    }
    return pieces;
}

std::vector<TimeRange> splitPassage(const Group& group) {
    if (group.empty()) return {};
    const double a = group.front().start, b = group.back().end;
    if (b - a <= passageLimit) return b - a > 0 ? std::vector<TimeRange>{{a, b}} : std::vector<TimeRange>{};
    // A single long range has no pause to split at, so it is cut evenly.
    if (group.size() == 1) return evenPieces(a, b, passageLimit);
    const double n = static_cast<double>(group.size());
    std::size_t split = 1;
    double best = -std::numeric_limits<double>::infinity();
    for (std::size_t k = 1; k < group.size(); ++k) {
        // The score is the pause before range k plus a bias that peaks in the middle. With 4
        // ranges and equal pauses, k = 2 gets 0.001 and k = 1 only 0.0005, so the middle wins.
        const double score =
            group[k].start - group[k - 1].end + centreBias * (1 - 2 * std::abs(static_cast<double>(k) / n - 0.5));
        if (score > best) {
            best = score;
            split = k;
        }
    }
    // The split lies between 1 and the size less one, so both halves hold a range and the
    // recursion ends. The pause at the split belongs to neither half.
    std::vector<TimeRange> pieces =
        splitPassage(Group(group.begin(), group.begin() + static_cast<std::ptrdiff_t>(split)));
    const std::vector<TimeRange> rest =
        splitPassage(Group(group.begin() + static_cast<std::ptrdiff_t>(split), group.end()));
    pieces.insert(pieces.end(), rest.begin(), rest.end());
    return pieces;
}

std::vector<TimeRange> audioShots(const std::vector<TranscriptSegment>& segments, const std::vector<SoundEvent>& events,
                                  double duration) {
    // This also turns away a duration that is not a number, and it guarantees std::clamp a lower
    // bound that is not above the upper one.
    if (!(duration > 0)) return {};
    std::vector<TimeRange> speech, sounds;
    for (const TranscriptSegment& segment : segments) speech.push_back(segment.range);
    for (const SoundEvent& event : events) sounds.push_back(event.range);

    std::vector<Group> speechGroups;
    for (const TimeRange& range : clampedByStart(speech, duration))
        if (range.start < range.end) gather(speechGroups, range);
    std::vector<Group> soundGroups;
    for (const TimeRange& range : clampedByStart(sounds, duration)) {
        if (!(range.start < range.end)) continue;
        // Speech covers its whole group, pauses included, so a sound that falls between two
        // sentences of one group is dropped too.
        const bool spoken = std::any_of(speechGroups.begin(), speechGroups.end(), [&](const Group& group) {
            return range.overlaps({group.front().start, group.back().end});
        });
        if (!spoken) gather(soundGroups, range);
    }

    std::vector<Group> all = speechGroups;
    all.insert(all.end(), soundGroups.begin(), soundGroups.end());
    std::stable_sort(all.begin(), all.end(),
                     [](const Group& a, const Group& b) { return a.front().start < b.front().start; });
    std::vector<Group> kept;
    for (Group& group : all) {
        // A sound group can reach around speech: sounds at 0 to 1 and 2.5 to 3 are gathered over
        // speech at 1.2 to 2. The two groups become one, re-sorted because splitPassage measures
        // the gaps between neighbours.
        if (!kept.empty() && group.front().start < kept.back().back().end) {
            Group& last = kept.back();
            last.insert(last.end(), group.begin(), group.end());
            std::stable_sort(last.begin(), last.end(),
                             [](const TimeRange& a, const TimeRange& b) { return a.start < b.start; });
        } else {
            kept.push_back(std::move(group));
        }
    }

    std::vector<TimeRange> pieces;
    const auto add = [&pieces](const std::vector<TimeRange>& more) {
        pieces.insert(pieces.end(), more.begin(), more.end());
    };
    // The end of what has been laid out so far; a group starting later leaves a stretch to fill.
    double from = 0;
    for (const Group& group : kept) {
        if (group.front().start > from) add(evenPieces(from, group.front().start, fillerLimit));
        add(splitPassage(group));
        from = group.back().end;
    }
    if (duration > from) add(evenPieces(from, duration, fillerLimit));

    std::vector<TimeRange> shots;
    for (const TimeRange& piece : pieces) {
        if (!(piece.start < piece.end)) continue;
        // The shot before grows until it is no longer a sliver. Pieces of 1, 1, 10 and 0.5 seconds
        // become 2, 10 and 0.5 here, and the step after the loop makes them 2 and 10.5.
        if (!shots.empty() && shots.back().end - shots.back().start < sliver)
            shots.back().end = piece.end;
        else
            shots.push_back(piece);
    }
    if (shots.size() > 1 && shots.back().end - shots.back().start < sliver) {
        shots[shots.size() - 2].end = shots.back().end;
        shots.pop_back();
    }
    return shots;
}

} // namespace tarnix
