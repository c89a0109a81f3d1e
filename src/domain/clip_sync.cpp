#include "domain/clip_sync.h"

#include "domain/hashing.h"

namespace tarnix {

std::string_view toText(ClipSync::Assigned assigned) {
    return assigned == ClipSync::Assigned::user ? "user" : "auto";
}

std::optional<ClipSync::Assigned> clipSyncAssignedFromText(std::string_view text) {
    for (ClipSync::Assigned assigned : {ClipSync::Assigned::automatic, ClipSync::Assigned::user})
        if (toText(assigned) == text) return assigned;
    return std::nullopt;
}

std::string_view toText(ClipSync::Basis basis) { return basis == ClipSync::Basis::timecode ? "timecode" : "audio"; }

std::optional<ClipSync::Basis> clipSyncBasisFromText(std::string_view text) {
    for (ClipSync::Basis basis : {ClipSync::Basis::audio, ClipSync::Basis::timecode})
        if (toText(basis) == text) return basis;
    return std::nullopt;
}

} // namespace tarnix

std::size_t std::hash<tarnix::ClipSync>::operator()(const tarnix::ClipSync& sync) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<ClipID>{}(sync.clipID);
    hashCombine(seed, std::hash<ClipID>{}(sync.referenceID));
    hashCombine(seed, hashDouble(sync.offset));
    hashCombine(seed, hashDouble(sync.rate));
    hashCombine(seed, hashDouble(sync.confidence));
    hashCombine(seed, static_cast<std::size_t>(sync.assigned));
    hashCombine(seed, static_cast<std::size_t>(sync.basis));
    return seed;
}
