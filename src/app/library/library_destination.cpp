/*
 * Hashes a library destination from its kind, adding the volume only for a drive, so for other
 * kinds the volume has no effect.
 */
#include "app/library/library_destination.h"

#include "domain/base/hashing.h"

std::size_t std::hash<tarnix::LibraryDestination>::operator()(
    const tarnix::LibraryDestination& destination) const noexcept {
    std::size_t seed = std::hash<int>{}(static_cast<int>(destination.kind));
    if (destination.kind == tarnix::LibraryDestination::Kind::drive)
        tarnix::hashCombine(seed, std::hash<std::int64_t>{}(destination.volume.raw));
    return seed;
}
