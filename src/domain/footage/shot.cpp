/*
 * Hashes a shot from all its fields, the same ones its defaulted comparison covers. A new field
 * joins that comparison by itself, but not this hash.
 */
#include "domain/footage/shot.h"

#include "domain/base/hashing.h"

std::size_t std::hash<tarnix::Shot>::operator()(const tarnix::Shot& shot) const noexcept {
    std::size_t seed = std::hash<tarnix::ShotID>{}(shot.id);
    tarnix::hashCombine(seed, std::hash<tarnix::ClipID>{}(shot.clipID));
    tarnix::hashCombine(seed, std::hash<tarnix::TimeRange>{}(shot.range));
    tarnix::hashCombine(seed, tarnix::hashDouble(shot.keyframe));
    tarnix::hashCombine(seed, std::hash<bool>{}(shot.rejected));
    return seed;
}
