/*
 * Compares and hashes volume identities and drive rows field by field. Text goes through
 * canonicallyEqual in the comparisons and canonicalHash in the hashes, and the two must stay
 * paired, since an unordered container loses values that compare equal but hash apart. A field
 * added to either struct has to be added by hand to its comparison.
 */
#include "domain/footage/drive.h"

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

bool VolumeIdentity::operator==(const VolumeIdentity& other) const {
    return canonicallyEqual(uuid, other.uuid) && canonicallyEqual(name, other.name) &&
           canonicallyEqual(mount, other.mount) && capacity == other.capacity && isLocal == other.isLocal;
}

// The listing state takes part too, so the same volume compares unequal once connected, lastSeen
// or a count changes; compare id alone to ask whether two rows are the same drive.
bool Drive::operator==(const Drive& other) const {
    return id == other.id && canonicallyEqual(uuid, other.uuid) && canonicallyEqual(name, other.name) &&
           canonicallyEqual(mount, other.mount) && capacity == other.capacity && isLocal == other.isLocal &&
           lastSeen == other.lastSeen && connected == other.connected && projects == other.projects &&
           clips == other.clips && bytes == other.bytes && unready == other.unready;
}

} // namespace tarnix

std::size_t std::hash<tarnix::VolumeIdentity>::operator()(const tarnix::VolumeIdentity& volume) const noexcept {
    using namespace tarnix;
    std::size_t seed = canonicalHash(volume.uuid);
    hashCombine(seed, canonicalHash(volume.name));
    hashCombine(seed, canonicalHash(volume.mount));
    hashCombine(seed, std::hash<std::optional<std::int64_t>>{}(volume.capacity));
    hashCombine(seed, std::hash<bool>{}(volume.isLocal));
    return seed;
}

std::size_t std::hash<tarnix::Drive>::operator()(const tarnix::Drive& drive) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<VolumeID>{}(drive.id);
    hashCombine(seed, canonicalHash(drive.uuid));
    hashCombine(seed, canonicalHash(drive.name));
    hashCombine(seed, canonicalHash(drive.mount));
    hashCombine(seed, std::hash<std::optional<std::int64_t>>{}(drive.capacity));
    hashCombine(seed, std::hash<bool>{}(drive.isLocal));
    hashCombine(seed, std::hash<Date>{}(drive.lastSeen));
    hashCombine(seed, std::hash<bool>{}(drive.connected));
    // The length goes in ahead of the elements, which marks where the projects end and the counts
    // begin. Project order matters here as in the vector comparison.
    hashCombine(seed, drive.projects.size());
    for (ProjectID project : drive.projects) hashCombine(seed, std::hash<ProjectID>{}(project));
    for (std::int64_t count : {drive.clips, drive.bytes, drive.unready})
        hashCombine(seed, std::hash<std::int64_t>{}(count));
    return seed;
}
