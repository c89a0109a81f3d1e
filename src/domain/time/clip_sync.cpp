/*
 * Moves times between clips that share a reference clock, and gives sync records their text forms
 * and hash. A time goes from its own clip to the reference and from there to the other clip, so
 * two clips need no direct record of each other.
 */
#include "domain/time/clip_sync.h"
#include "domain/base/closed_set.h"

#include "domain/base/hashing.h"

namespace tarnix {

ClipSync ClipSync::reference(ClipID clipID) { return {clipID, clipID, 0, 1, 1, Assigned::automatic, Basis::audio}; }

std::optional<double> ClipSync::map(double time, const ClipSync& other) const {
    if (referenceID != other.referenceID) return std::nullopt;
    // With offsets 10 and 4 and both rates 1, second 2 of this clip is 12 on the reference and 8
    // on the other.
    return other.fromReference(toReference(time));
}

std::optional<TimeRange> ClipSync::mapRange(double start, double end, const ClipSync& other, double limit) const {
    if (referenceID != other.referenceID) return std::nullopt;
    double mappedStart = other.fromReference(toReference(start));
    double mappedEnd = other.fromReference(toReference(end));
    // Written as negations so that a rate of 0 (a NaN here) clamps too.
    if (!(mappedStart >= 0)) mappedStart = 0;
    if (!(mappedEnd < limit)) mappedEnd = limit;
    // A start past the limit is not clamped but ends here: with a limit of 20, 18..25 becomes
    // 18..20, while 21..25 leaves nothing.
    if (!(mappedEnd > mappedStart)) return std::nullopt;
    return TimeRange{mappedStart, mappedEnd};
}

std::string_view toText(ClipSync::Assigned assigned) { return assigned == ClipSync::Assigned::user ? "user" : "auto"; }

std::optional<ClipSync::Assigned> clipSyncAssignedFromText(std::string_view text) {
    return caseFromText(std::array{ClipSync::Assigned::automatic, ClipSync::Assigned::user}, text);
}

std::string_view toText(ClipSync::Basis basis) { return basis == ClipSync::Basis::timecode ? "timecode" : "audio"; }

std::optional<ClipSync::Basis> clipSyncBasisFromText(std::string_view text) {
    return caseFromText(std::array{ClipSync::Basis::audio, ClipSync::Basis::timecode}, text);
}

} // namespace tarnix

std::size_t std::hash<tarnix::ClipSync>::operator()(const tarnix::ClipSync& sync) const noexcept {
    using namespace tarnix;
    // Covers the same fields as the defaulted operator==; a field added to the struct belongs here
    // too.
    std::size_t seed = std::hash<ClipID>{}(sync.clipID);
    hashCombine(seed, std::hash<ClipID>{}(sync.referenceID));
    hashCombine(seed, hashDouble(sync.offset));
    hashCombine(seed, hashDouble(sync.rate));
    hashCombine(seed, hashDouble(sync.confidence));
    hashCombine(seed, static_cast<std::size_t>(sync.assigned));
    hashCombine(seed, static_cast<std::size_t>(sync.basis));
    return seed;
}
