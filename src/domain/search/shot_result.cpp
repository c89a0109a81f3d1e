/*
 * Builds a search hit and defines when two hits are equal and how they hash. Equality and hash
 * cover the same fields and both descend into the folded takes, so a field added to one has to be
 * considered in the other. The texts in why and labels count as equal in canonical form, and the
 * hash therefore uses canonical forms too.
 */
#include "domain/search/shot_result.h"

#include <utility>

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

// The shot parameter is moved from first, so the keyframe is read from the member. This relies on
// shot being declared before hitTime.
ShotResult::ShotResult(Shot shot, Clip clip, float score, std::optional<double> hitTime,
                       std::optional<TimeRange> hitRange, std::vector<std::string> why, std::vector<std::string> labels,
                       bool hasNote, std::vector<ShotResult> takes)
    : shot(std::move(shot)), clip(std::move(clip)), score(score), hitTime(hitTime.value_or(this->shot.keyframe)),
      why(std::move(why)), labels(std::move(labels)), hasNote(hasNote), takes(std::move(takes)) {
    if (hitRange) this->hitRange = hitRange->clamped(this->shot.range);
}

bool ShotResult::operator==(const ShotResult& other) const {
    return shot == other.shot && clip == other.clip && score == other.score && hitTime == other.hitTime &&
           hitRange == other.hitRange && canonicallyEqualAll(why, other.why) &&
           canonicallyEqualAll(labels, other.labels) && hasNote == other.hasNote && takes == other.takes &&
           moments == other.moments && match == other.match && evidence == other.evidence && weak == other.weak &&
           seen == other.seen;
}

} // namespace tarnix

std::size_t std::hash<tarnix::ShotResult>::operator()(const tarnix::ShotResult& result) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<Shot>{}(result.shot);
    hashCombine(seed, std::hash<Clip>{}(result.clip));
    hashCombine(seed, hashDouble(result.score));
    hashCombine(seed, hashDouble(result.hitTime));
    // An absent value still mixes in a fixed hash.
    hashCombine(seed, result.hitRange ? std::hash<TimeRange>{}(*result.hitRange) : absentHash);
    hashCombine(seed, canonicalHashAll(result.why));
    hashCombine(seed, canonicalHashAll(result.labels));
    hashCombine(seed, std::hash<bool>{}(result.hasNote));
    // The length goes in before the elements, which marks where takes end and moments begin.
    hashCombine(seed, result.takes.size());
    // The recursion ends at takes that have no takes of their own.
    for (const ShotResult& take : result.takes) hashCombine(seed, (*this)(take));
    hashCombine(seed, result.moments.size());
    for (double moment : result.moments) hashCombine(seed, hashDouble(moment));
    hashCombine(seed, result.match ? hashDouble(*result.match) : absentHash);
    hashCombine(seed, std::hash<bool>{}(result.evidence));
    hashCombine(seed, std::hash<bool>{}(result.weak));
    hashCombine(seed, std::hash<bool>{}(result.seen));
    return seed;
}
