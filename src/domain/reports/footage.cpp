/*
 * Hashes a Footage by mixing all its fields in one fixed order, the same fields that its equality
 * compares. Equal totals therefore hash alike, and a field added to the struct belongs here as
 * well.
 */
#include "domain/reports/footage.h"

#include "domain/base/hashing.h"

std::size_t std::hash<tarnix::Footage>::operator()(const tarnix::Footage& footage) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<std::int64_t>{}(footage.clips);
    for (std::int64_t count : {footage.videoClips, footage.audioClips, footage.photoClips})
        hashCombine(seed, std::hash<std::int64_t>{}(count));
    for (double seconds : {footage.seconds, footage.videoSeconds, footage.audioSeconds})
        hashCombine(seed, hashDouble(seconds));
    for (std::int64_t count : {footage.bytes, footage.bytesClips, footage.projects, footage.stacks, footage.selects})
        hashCombine(seed, std::hash<std::int64_t>{}(count));
    return seed;
}
