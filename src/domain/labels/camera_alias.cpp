/*
 * Compares and hashes camera aliases by model and label, using the canonical text helpers on both
 * sides so that equality and hash stay in step.
 */
#include "domain/labels/camera_alias.h"

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

bool CameraAlias::operator==(const CameraAlias& other) const {
    return canonicallyEqual(cameraModel, other.cameraModel) && canonicallyEqual(label, other.label);
}

} // namespace tarnix

std::size_t std::hash<tarnix::CameraAlias>::operator()(const tarnix::CameraAlias& alias) const noexcept {
    std::size_t seed = tarnix::canonicalHash(alias.cameraModel);
    tarnix::hashCombine(seed, tarnix::canonicalHash(alias.label));
    return seed;
}
