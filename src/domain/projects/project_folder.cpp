/*
 * Compares and hashes project folders field by field, the path canonically and the bookmark by its
 * exact bytes.
 */
#include "domain/projects/project_folder.h"

#include <string_view>

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

bool ProjectFolder::operator==(const ProjectFolder& other) const {
    return project == other.project && canonicallyEqual(path, other.path) && bookmark == other.bookmark &&
           following == other.following && scannedAt == other.scannedAt;
}

} // namespace tarnix

std::size_t std::hash<tarnix::ProjectFolder>::operator()(const tarnix::ProjectFolder& folder) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<ProjectID>{}(folder.project);
    hashCombine(seed, canonicalHash(folder.path));
    const auto& bookmark = folder.bookmark;
    // The bytes are viewed in place with an explicit length, so zero bytes inside a bookmark count
    // too. An absent bookmark takes absentHash, while an empty one is hashed as an empty view.
    hashCombine(seed, bookmark ? std::hash<std::string_view>{}(std::string_view(
                                     reinterpret_cast<const char*>(bookmark->data()), bookmark->size()))
                               : absentHash);
    hashCombine(seed, std::hash<bool>{}(folder.following));
    hashCombine(seed, std::hash<std::optional<Date>>{}(folder.scannedAt));
    return seed;
}
