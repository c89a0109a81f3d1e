/*
 * Compares and hashes the sharing settings over the same five fields, so equal settings hash
 * alike.
 */
#include "domain/reports/telemetry_settings.h"

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

bool TelemetrySettings::operator==(const TelemetrySettings& other) const {
    return canonicallyEqual(install, other.install) && usage == other.usage && crashes == other.crashes &&
           shown == other.shown && sameText(sentThrough, other.sentThrough);
}

} // namespace tarnix

std::size_t std::hash<tarnix::TelemetrySettings>::operator()(const tarnix::TelemetrySettings& settings) const noexcept {
    using namespace tarnix;
    // Equality compares install canonically, so a hash of its raw bytes could give two equal
    // values different hashes.
    std::size_t seed = canonicalHash(settings.install);
    for (bool flag : {settings.usage, settings.crashes, settings.shown}) hashCombine(seed, std::hash<bool>{}(flag));
    hashCombine(seed, hashText(settings.sentThrough));
    return seed;
}
