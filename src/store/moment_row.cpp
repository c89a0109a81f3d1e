/*
 * Compares moment rows and hashes them over the same nine fields, because an unordered container
 * needs rows that compare equal to hash equal. A field may enter the hash only if equality
 * compares it too.
 */
#include "store/moment_row.h"

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

bool MomentRow::operator==(const MomentRow& other) const {
    return id == other.id && project == other.project && sameText(packKey, other.packKey) &&
           canonicallyEqual(name, other.name) && canonicallyEqual(query, other.query) &&
           sameText(chapter, other.chapter) && policy == other.policy && hidden == other.hidden &&
           position == other.position;
}

} // namespace tarnix

std::size_t std::hash<tarnix::MomentRow>::operator()(const tarnix::MomentRow& row) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<std::int64_t>{}(row.id);
    hashCombine(seed, std::hash<ProjectID>{}(row.project));
    hashCombine(seed, hashText(row.packKey));
    // Equality takes canonically equal names and queries as the same, so a hash of their raw bytes
    // could split equal rows.
    hashCombine(seed, canonicalHash(row.name));
    hashCombine(seed, canonicalHash(row.query));
    hashCombine(seed, hashText(row.chapter));
    hashCombine(seed, std::hash<MomentPolicy>{}(row.policy));
    hashCombine(seed, std::hash<bool>{}(row.hidden));
    hashCombine(seed, std::hash<std::int64_t>{}(row.position));
    return seed;
}
