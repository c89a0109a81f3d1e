/*
 * Equality and hashing of one command run cover the same five fields, so equal events share a
 * bucket in an unordered container.
 */
#include "domain/reports/usage_event.h"

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

bool UsageEvent::operator==(const UsageEvent& other) const {
    return canonicallyEqual(action, other.action) && at == other.at && ms == other.ms &&
           sameText(detail, other.detail) && isRepeat == other.isRepeat;
}

} // namespace tarnix

std::size_t std::hash<tarnix::UsageEvent>::operator()(const tarnix::UsageEvent& event) const noexcept {
    using namespace tarnix;
    std::size_t seed = canonicalHash(event.action);
    hashCombine(seed, std::hash<Date>{}(event.at));
    // The comparison uses ==, for which 0.0 and -0.0 are equal, so both have to hash alike.
    hashCombine(seed, hashDouble(event.ms));
    hashCombine(seed, hashText(event.detail));
    hashCombine(seed, std::hash<bool>{}(event.isRepeat));
    return seed;
}
