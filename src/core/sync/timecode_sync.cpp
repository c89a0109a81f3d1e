/*
 * Extends audio-synced groups by timecode. anchor looks in one group for the member whose clock
 * best predicts where audio placed the others; attach does this for each group first, then places
 * each ungrouped candidate by its distance from an anchor's clock. Both rest on offset, which
 * measures how far apart two clips started and refuses clocks that run at different speeds. Rows
 * and candidates are handled in order of clip ID, so that ties do not depend on the order of the
 * input.
 */
#include "core/sync/timecode_sync.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace tarnix {

namespace {

constexpr double day = 86400;
// 86400 × 1.001: the real seconds that such timecode needs to count through 24 hours.
constexpr double slowDay = 86486.4; // a day of frames at 1000/1001 speed
constexpr double frameSlack = 0.01;
constexpr double shortestTimecodeOverlap = 1;
constexpr double datesDisagree = 43200;
constexpr double joinedConfidence = 0.5;

bool realTime(const SourceTimecode& timecode) {
    const double rate = timecode.rate();
    // A rate of 25 is whole and passes; 30000/1001 is about 0.03 off 30 and passes only as
    // drop-frame.
    return timecode.dropFrame || std::abs(rate - std::round(rate)) <= 1e-6;
}

double endOnReference(const ClipSync& row, double duration) { return row.offset + row.rate * duration; }

// How far a clock's reading may lie from the moment: a frame. A recorder's
// start is exact to the sample, but its microphone stands metres from the
// camera's, so it keeps the frame its readout counts in.
double frameSeconds(const SourceTimecode& timecode) {
    return timecode.countsSamples() ? 1.0 / SourceTimecode::sampleLabelRate : 1 / timecode.rate();
}

} // namespace

std::optional<double> TimecodeSync::offset(const SourceTimecode& p, const SourceTimecode& q) {
    const bool pReal = realTime(p);
    if (pReal != realTime(q)) return std::nullopt;
    const double length = pReal ? day : slowDay;
    // fmod leaves less than one day either way, so a single correction brings the result above
    // -length/2 and up to +length/2. For p at 23:59:50 and q at 00:00:10 the difference is -86380,
    // which becomes 20.
    double difference = std::fmod(q.startSeconds() - p.startSeconds(), length);
    if (difference > length / 2) difference -= length;
    if (difference <= -length / 2) difference += length;
    return difference;
}

std::optional<TimecodeSync::Anchor> TimecodeSync::anchor(const std::vector<ClipSync>& group,
                                                         const std::unordered_map<ClipID, Clip>& clips) {
    std::vector<ClipSync> members;
    // Rows placed by timecode are left out: they would agree with the clock that placed them and
    // prove nothing.
    for (const ClipSync& row : group)
        if (row.basis == ClipSync::Basis::audio && clips.contains(row.clipID)) members.push_back(row);
    std::stable_sort(members.begin(), members.end(),
                     [](const ClipSync& x, const ClipSync& y) { return x.clipID.raw < y.clipID.raw; });

    std::optional<Anchor> best;
    for (const ClipSync& a : members) {
        const Clip& clipA = clips.at(a.clipID);
        std::size_t compared = 0;
        std::vector<ClipSync> agreeing;
        for (const ClipSync& c : members) {
            const Clip& clipC = clips.at(c.clipID);
            const std::optional<double> apart = offset(clipA.timecode, clipC.timecode);
            if (!apart) continue;
            ++compared;
            const double tolerance = std::max(frameSeconds(clipA.timecode), frameSeconds(clipC.timecode)) + frameSlack;
            // Timecode predicts c's start from a's row, scaled by a's rate, and audio must confirm
            // it. Between two 25 fps clips the tolerance is 0.04 + 0.01 = 0.05 s. a is compared
            // with itself too, and agrees.
            if (std::abs(a.offset + a.rate * *apart - c.offset) <= tolerance) agreeing.push_back(c);
        }
        // More than half of the compared members must agree: 2 of 3 pass, 2 of 4 do not.
        if (agreeing.empty() || compared >= 2 * agreeing.size()) continue;
        // Two agreeing members must also share at least a second on the reference's time, which
        // rules out a member that agrees only with itself. Spans of 0 to 60 and 50 to 100 share
        // 10.
        bool overlapping = false;
        for (std::size_t i = 0; i < agreeing.size() && !overlapping; ++i)
            for (std::size_t k = i + 1; k < agreeing.size() && !overlapping; ++k) {
                const ClipSync& x = agreeing[i];
                const ClipSync& y = agreeing[k];
                overlapping = std::min(endOnReference(x, clips.at(x.clipID).duration),
                                       endOnReference(y, clips.at(y.clipID).duration)) -
                                  std::max(x.offset, y.offset) >=
                              shortestTimecodeOverlap;
            }
        if (!overlapping) continue;
        // Only a strictly larger agreement replaces the best, so a tie stays with the lower clip
        // ID.
        if (!best || agreeing.size() > best->agreeing.size()) best = Anchor{a, std::move(agreeing)};
    }
    return best;
}

std::vector<std::vector<ClipSync>> TimecodeSync::attach(std::vector<std::vector<ClipSync>> groups,
                                                        const std::unordered_map<ClipID, Clip>& clips,
                                                        const std::vector<ClipID>& candidates) {
    struct Anchored {
        // An index stays valid because attach appends rows to groups but never adds, removes or
        // reorders the groups.
        std::size_t group;
        Anchor anchor;
    };
    std::vector<Anchored> anchored;
    for (std::size_t g = 0; g < groups.size(); ++g)
        if (std::optional<Anchor> found = anchor(groups[g], clips)) anchored.push_back({g, std::move(*found)});
    if (anchored.empty()) return groups;

    std::unordered_set<ClipID> grouped;
    for (const auto& group : groups)
        for (const ClipSync& row : group) grouped.insert(row.clipID);

    std::vector<ClipID> ordered = candidates;
    std::stable_sort(ordered.begin(), ordered.end(), [](ClipID x, ClipID y) { return x.raw < y.raw; });
    for (ClipID candidate : ordered) {
        const auto found = clips.find(candidate);
        if (grouped.contains(candidate) || found == clips.end()) continue;
        const Clip& m = found->second;
        std::optional<std::size_t> chosen;
        double chosenOverlap = 0;
        double chosenAfter = 0;
        for (std::size_t i = 0; i < anchored.size(); ++i) {
            const Anchor& anchor = anchored[i].anchor;
            const Clip& anchorClip = clips.at(anchor.anchor.clipID);
            const std::optional<double> after = offset(anchorClip.timecode, m.timecode);
            if (!after) continue;
            // Timecode that wrapped a day, or a clock set wrong, shows as a
            // recording date far from what the timecode says.
            if (m.recordedAt && anchorClip.recordedAt &&
                std::abs((m.recordedAt->secondsSince1970 - anchorClip.recordedAt->secondsSince1970) - *after) >
                    datesDisagree)
                continue;
            double overlap = 0;
            for (const ClipSync& c : anchor.agreeing) {
                const Clip& clipC = clips.at(c.clipID);
                const std::optional<double> z = offset(anchorClip.timecode, clipC.timecode);
                if (!z) continue;
                // Both spans are measured on the anchor's clock. A candidate from 100 to 130 and a
                // member from 90 to 110 overlap by 10; spans that do not meet give a negative
                // value, which the outer max discards. The longest overlap with one member counts,
                // not the sum.
                overlap = std::max(overlap, std::min(*after + m.duration, *z + clipC.duration) - std::max(*after, *z));
            }
            if (overlap >= shortestTimecodeOverlap && (!chosen || overlap > chosenOverlap)) {
                chosen = i;
                chosenOverlap = overlap;
                chosenAfter = *after;
            }
        }
        if (!chosen) continue;
        // The anchors were fixed before any joining, so a clip joined here never serves to place
        // another. With an anchor offset of 5, a rate of 1 and a start 100 s later, the new row
        // gets offset 105.
        const ClipSync& anchor = anchored[*chosen].anchor.anchor;
        groups[anchored[*chosen].group].push_back(
            {candidate, anchor.referenceID, anchor.offset + anchor.rate * chosenAfter, anchor.rate,
             std::min(anchor.confidence, joinedConfidence), ClipSync::Assigned::automatic, ClipSync::Basis::timecode});
        // Also keeps a candidate listed twice from being joined twice.
        grouped.insert(candidate);
    }
    return groups;
}

} // namespace tarnix
