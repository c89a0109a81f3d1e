/*
 * Gives the two choices in a ClipSync their text forms, reads them back, and hashes the whole
 * value. The readers pass their cases to caseFromText and answer an optional, since text may name
 * no case.
 */
#include "domain/clip_sync.h"
#include "domain/base/closed_set.h"

#include "domain/base/hashing.h"

namespace tarnix {

// Everything but user reads as "auto", so a third enumerator needs its own branch here and a place
// in the array below.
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
    // All seven fields go in, the same ones the defaulted == compares.
    std::size_t seed = std::hash<ClipID>{}(sync.clipID);
    hashCombine(seed, std::hash<ClipID>{}(sync.referenceID));
    hashCombine(seed, hashDouble(sync.offset));
    hashCombine(seed, hashDouble(sync.rate));
    hashCombine(seed, hashDouble(sync.confidence));
    hashCombine(seed, static_cast<std::size_t>(sync.assigned));
    hashCombine(seed, static_cast<std::size_t>(sync.basis));
    return seed;
}
