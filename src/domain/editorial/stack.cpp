/*
 * Defines equality and hashing for stacks and their selects, so that both can be kept in unordered
 * containers. The two sides must change together: a member that is hashed must also be compared,
 * and in the same sense, or equal values could land in different buckets.
 */
#include "domain/editorial/stack.h"

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

bool Stack::operator==(const Stack& other) const {
    return id == other.id && projectID == other.projectID && canonicallyEqual(name, other.name) &&
           position == other.position && targetSeconds == other.targetSeconds && sameText(chapter, other.chapter);
}

bool Range::operator==(const Range& other) const {
    return id == other.id && stackID == other.stackID && shotID == other.shotID && range == other.range &&
           position == other.position && sameText(moment, other.moment) && sameText(why, other.why);
}

} // namespace tarnix

std::size_t std::hash<tarnix::Stack>::operator()(const tarnix::Stack& stack) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<StackID>{}(stack.id);
    hashCombine(seed, std::hash<ProjectID>{}(stack.projectID));
    // Names are compared with canonicallyEqual, so the hash must come from canonicalHash; a plain
    // string hash could differ between names that count as equal.
    hashCombine(seed, canonicalHash(stack.name));
    hashCombine(seed, std::hash<std::int64_t>{}(stack.position));
    // An absent target is hashed as a fixed value of its own instead of as 0 seconds, which is a
    // different state.
    hashCombine(seed, stack.targetSeconds ? hashDouble(*stack.targetSeconds) : absentHash);
    hashCombine(seed, hashText(stack.chapter));
    return seed;
}

std::size_t std::hash<tarnix::Range>::operator()(const tarnix::Range& range) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<RangeID>{}(range.id);
    hashCombine(seed, std::hash<StackID>{}(range.stackID));
    hashCombine(seed, std::hash<ShotID>{}(range.shotID));
    hashCombine(seed, std::hash<TimeRange>{}(range.range));
    hashCombine(seed, std::hash<std::int64_t>{}(range.position));
    hashCombine(seed, hashText(range.moment));
    hashCombine(seed, hashText(range.why));
    return seed;
}
