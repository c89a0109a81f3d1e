/*
 * Finds roughly where one recording starts inside another by letting their shared hashes vote.
 * index and matches turn two fingerprints into offsets in frames; vote gathers these in a
 * histogram, picks a peak and accepts or rejects it; refined sharpens the winner and estimates
 * clock drift. coarse runs this chain for one pair, while coarsePairs collects matches through one
 * joint index and votes pair by pair. Equal hashes must lie side by side in a fingerprint, since
 * forEachRun compares neighbours.
 */
#include <algorithm>
#include <cmath>
#include <map>

#include "core/sync/audio_sync.h"

namespace tarnix {

namespace {

constexpr std::int64_t binFrames = 4;
constexpr std::int64_t smoothingReach = 2; // five bins
constexpr std::int64_t fewestVotes = 8;
// 20 bins are 1.28 s; votes up to that far away count as part of the winning peak, not as a rival.
constexpr std::int64_t runnerUpDistance = 20; // bins
constexpr double acceptedMargin = 2;
constexpr double nearTolerance = 10; // seconds
constexpr double nearMargin = 0.8;
constexpr double widePriorMargin = 3;
constexpr std::size_t commonInClip = 64;
constexpr std::size_t commonInList = 256;
constexpr double longestDrift = 0.001;
constexpr double driftSpan = 30; // seconds

// The first bin of first...last holding the most smoothed votes, counting
// only bins with at least one.
std::optional<std::int64_t> highestBin(const std::vector<std::int64_t>& smoothed, std::int64_t first,
                                       std::int64_t last) {
    std::optional<std::int64_t> best;
    for (std::int64_t j = first; j <= last; ++j) {
        if (smoothed[j] < 1) continue;
        if (!best || smoothed[j] > smoothed[*best]) best = j;
    }
    return best;
}

// How clearly the winner beats the best bin outside its surroundings. The rival counts as at least
// 2 votes, so a lone peak of 8 gives a margin of 4 without a division by zero; 8 against 5 gives
// 1.6.
double marginOf(const std::vector<std::int64_t>& smoothed, std::int64_t winner) {
    std::int64_t runnerUp = 0;
    for (std::int64_t j = 0; j < static_cast<std::int64_t>(smoothed.size()); ++j)
        if (std::abs(j - winner) > runnerUpDistance && smoothed[j] >= 1) runnerUp = std::max(runnerUp, smoothed[j]);
    return static_cast<double>(smoothed[winner]) / static_cast<double>(std::max<std::int64_t>(runnerUp, 2));
}

// Refines the winning bin's offset (frames) over the matches near it: a
// line when the agreeing matches span long enough to show drift, else their
// median.
std::pair<double, double> refined(const std::vector<AudioSync::Match>& matches, double offset) {
    double drift = 0;
    // Each pass takes a tighter band, in frames, around the estimate of the pass before, so
    // outliers fall away step by step. With fewer than 4 matches left, the last estimate stands.
    for (double tolerance : {32.0, 8.0, 3.0}) {
        std::vector<std::pair<double, double>> inliers;
        for (const AudioSync::Match& match : matches)
            if (std::abs(match.offset - (offset + drift * match.tB)) <= tolerance)
                inliers.emplace_back(match.tB, match.offset);
        if (inliers.size() < 4) break;
        const auto [intercept, slope] = AudioSync::lineFit(inliers);
        const auto [lowest, highest] = std::minmax_element(
            inliers.begin(), inliers.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        const double span = highest->first - lowest->first;
        // A slope counts only below 1 ms per second and over a span of at least 30 s, or 1875
        // frames, since jitter over a short span would pass for drift. Otherwise the drift so far
        // is kept and only the offset moves.
        if (std::abs(slope) < longestDrift && span * AudioSync::hop >= driftSpan) {
            drift = slope;
            offset = intercept;
        } else {
            std::vector<double> residues;
            residues.reserve(inliers.size());
            for (const auto& [tB, value] : inliers) residues.push_back(value - drift * tB);
            offset = AudioSync::median(std::move(residues));
        }
    }
    return {offset, drift};
}

// The runs of equal hashes of a fingerprint, as [start, end) positions.
template <class Visit>
void forEachRun(const AudioSync::Fingerprint& print, Visit visit) {
    for (std::size_t start = 0; start < print.hashes.size();) {
        std::size_t end = start + 1;
        while (end < print.hashes.size() && print.hashes[end] == print.hashes[start]) ++end;
        visit(print.hashes[start], start, end);
        start = end;
    }
}

} // namespace

AudioSync::Index AudioSync::index(const Fingerprint& fingerprint) {
    Index index;
    for (std::size_t i = 0; i < fingerprint.hashes.size(); ++i)
        index[fingerprint.hashes[i]].push_back(fingerprint.times[i]);
    std::erase_if(index, [](const auto& entry) { return entry.second.size() > commonInClip; });
    return index;
}

std::vector<AudioSync::Match> AudioSync::matches(const Index& index, const Fingerprint& b) {
    std::vector<Match> found;
    forEachRun(b, [&](std::uint32_t hash, std::size_t start, std::size_t end) {
        // B has the same limit as A, so one hash adds at most 64 × 64 matches; held 3 times by A
        // and twice by B, it adds 6.
        if (end - start > commonInClip) return;
        const auto entry = index.find(hash);
        if (entry == index.end()) return;
        for (std::size_t i = start; i < end; ++i)
            for (std::int32_t tA : entry->second) found.push_back({b.times[i], tA - b.times[i]});
    });
    return found;
}

std::optional<AudioSync::Coarse> AudioSync::vote(const std::vector<Match>& matches, std::int64_t framesA,
                                                 std::int64_t framesB, std::optional<Prior> prior) {
    if (static_cast<std::int64_t>(matches.size()) < fewestVotes || framesA < 1 || framesB < 1) return std::nullopt;
    // Offsets run from about -framesB to framesA, and adding framesB makes them start near 0. With
    // framesA 1000 and framesB 600 the last bin is 400, and an offset of -50 falls into bin 550 /
    // 4 = 137.
    const std::int64_t lastBin = (framesA + framesB) / binFrames;
    std::vector<std::int64_t> histogram(lastBin + 1, 0);
    for (const Match& match : matches) {
        const std::int64_t shifted = match.offset + framesB;
        // Division truncates toward zero, so shifted values of -3 to -1 still land in bin 0;
        // anything lower would give a negative index.
        if (shifted >= -(binFrames - 1) && shifted / binFrames <= lastBin) ++histogram[shifted / binFrames];
    }
    // Votes for one offset can fall on both sides of a bin's edge; summing up to five bins brings
    // them together.
    std::vector<std::int64_t> smoothed(lastBin + 1, 0);
    for (std::int64_t j = 0; j <= lastBin; ++j)
        for (std::int64_t k = std::max<std::int64_t>(j - smoothingReach, 0); k <= std::min(j + smoothingReach, lastBin);
             ++k)
            smoothed[j] += histogram[k];

    std::optional<std::int64_t> winner;
    bool nearPrior = false;
    if (prior) {
        // The window is rounded outward to whole frames, then turned into bins: with framesB 600,
        // 10 s ± 5 s gives 912 to 1538, so bins 228 to 384.
        const auto lo = static_cast<std::int64_t>(std::floor((prior->center - prior->tolerance) / hop)) + framesB;
        const auto hi = static_cast<std::int64_t>(std::ceil((prior->center + prior->tolerance) / hop)) + framesB;
        const std::int64_t first = lo < -(binFrames - 1) ? 0 : lo / binFrames;
        const std::int64_t last = std::min(hi / binFrames, lastBin);
        if (last >= first) {
            if (const std::optional<std::int64_t> candidate = highestBin(smoothed, first, last);
                candidate && smoothed[*candidate] >= fewestVotes) {
                // Inside a narrow prior, 8 votes pass even against 10 elsewhere, a margin of 0.8.
                // A prior wider than 10 s needs a margin of 3; failing that, the whole histogram
                // is searched.
                const bool near = prior->tolerance <= nearTolerance;
                if (marginOf(smoothed, *candidate) >= (near ? nearMargin : widePriorMargin)) {
                    winner = candidate;
                    nearPrior = near;
                }
            }
        }
    }
    if (!winner) {
        winner = highestBin(smoothed, 0, lastBin);
        if (!winner) return std::nullopt;
    }
    const double margin = marginOf(smoothed, *winner);
    // Only a near prior excuses a margin of 2 or less.
    if (smoothed[*winner] < fewestVotes || (!nearPrior && margin <= acceptedMargin)) return std::nullopt;

    // Refining starts from the middle of the bin: for bin 137 and framesB 600, 548 - 600 + 2 = -50
    // frames.
    const auto [offset, drift] = refined(matches, static_cast<double>(binFrames * *winner - framesB + binFrames / 2));
    return Coarse{offset * hop, drift, smoothed[*winner], margin, nearPrior};
}

std::optional<AudioSync::Coarse> AudioSync::coarse(const Fingerprint& a, const Fingerprint& b,
                                                   std::optional<Prior> prior) {
    return vote(matches(index(a), b), a.frames, b.frames, prior);
}

std::vector<AudioSync::Pair> AudioSync::coarsePairs(const std::vector<std::pair<ClipID, Fingerprint>>& fingerprints,
                                                    const PriorOf& prior) {
    const auto n = static_cast<std::int64_t>(fingerprints.size());
    // One index for the whole list: clips that share nothing cost nothing.
    std::unordered_map<std::uint32_t, std::vector<std::pair<std::int64_t, std::int32_t>>> joint;
    for (std::int64_t k = 0; k < n; ++k) {
        const Fingerprint& print = fingerprints[k].second;
        forEachRun(print, [&](std::uint32_t hash, std::size_t start, std::size_t end) {
            if (end - start > commonInClip) return;
            auto& entry = joint[hash];
            for (std::size_t i = start; i < end; ++i) entry.emplace_back(k, print.times[i]);
        });
    }
    std::map<std::int64_t, std::vector<Match>> byPair;
    for (std::int64_t b = 0; b < n; ++b) {
        const Fingerprint& print = fingerprints[b].second;
        forEachRun(print, [&](std::uint32_t hash, std::size_t start, std::size_t end) {
            const auto entry = joint.find(hash);
            // A hash this common across the list tells little about any one pair and would
            // multiply the matches.
            if (entry == joint.end() || entry->second.size() > commonInList) return;
            for (const auto& [a, tA] : entry->second) {
                if (a >= b) continue;
                // The key packs both positions: with 10 clips, 2 and 7 give 27, and / and % by n
                // bring them back. The ordered map makes the pairs come out by a, then b.
                auto& list = byPair[a * n + b];
                for (std::size_t i = start; i < end; ++i) list.push_back({print.times[i], tA - print.times[i]});
            }
        });
    }
    std::vector<Pair> pairs;
    for (const auto& [key, found] : byPair) {
        const auto& [idA, printA] = fingerprints[key / n];
        const auto& [idB, printB] = fingerprints[key % n];
        // An empty prior function means that no pair has an expected window.
        const std::optional<Prior> window = prior ? prior(idA, idB) : std::nullopt;
        if (std::optional<Coarse> result = vote(found, printA.frames, printB.frames, window))
            pairs.push_back({idA, idB, *result});
    }
    return pairs;
}

} // namespace tarnix
