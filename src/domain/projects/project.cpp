/*
 * Compares projects and hashes projects and their summaries for use as keys in unordered
 * containers. A field added to a comparison should join its hash in the same form.
 */
#include "domain/projects/project.h"

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

bool Project::operator==(const Project& other) const {
    return id == other.id && canonicallyEqual(name, other.name) && canonicallyEqualAll(tags, other.tags) &&
           inSearch == other.inSearch && createdAt == other.createdAt && openedAt == other.openedAt;
}

} // namespace tarnix

std::size_t std::hash<tarnix::Project>::operator()(const tarnix::Project& project) const noexcept {
    std::size_t seed = std::hash<tarnix::ProjectID>{}(project.id);
    tarnix::hashCombine(seed, tarnix::canonicalHash(project.name));
    tarnix::hashCombine(seed, tarnix::canonicalHashAll(project.tags));
    tarnix::hashCombine(seed, std::hash<bool>{}(project.inSearch));
    tarnix::hashCombine(seed, std::hash<tarnix::Date>{}(project.createdAt));
    // An absent date adds a fixed value instead of being skipped, so the optional is never
    // dereferenced while empty.
    tarnix::hashCombine(seed, project.openedAt ? std::hash<tarnix::Date>{}(*project.openedAt) : tarnix::absentHash);
    return seed;
}

std::size_t std::hash<tarnix::ProjectSummary>::operator()(const tarnix::ProjectSummary& summary) const noexcept {
    std::size_t seed = std::hash<std::int64_t>{}(summary.clips);
    for (std::int64_t count : {summary.indexed, summary.failed, summary.pending, summary.shots})
        tarnix::hashCombine(seed, std::hash<std::int64_t>{}(count));
    // The defaulted equality takes 0.0 and -0.0 as the same length, so whatever hashes seconds has
    // to give both the same result.
    tarnix::hashCombine(seed, tarnix::hashDouble(summary.seconds));
    tarnix::hashCombine(seed, std::hash<std::int64_t>{}(summary.audioDone));
    return seed;
}
