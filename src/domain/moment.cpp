/*
 * Computes hashes for moments, chapter definitions and chapters by starting from the key and
 * folding in the other fields one after another. Optional fields pass through hashOptional, so
 * that one that is not set still contributes a fixed value.
 */
#include "domain/moment.h"

#include "domain/base/hashing.h"

namespace {

// An empty optional must not be dereferenced, so absentHash stands in for the missing text.
std::size_t hashOptional(const std::optional<std::string>& text) {
    return text ? std::hash<std::string>{}(*text) : tarnix::absentHash;
}

std::size_t hashOptional(const std::optional<tarnix::Date>& date) {
    return date ? std::hash<tarnix::Date>{}(*date) : tarnix::absentHash;
}

} // namespace

std::size_t std::hash<tarnix::Moment>::operator()(const tarnix::Moment& moment) const noexcept {
    std::size_t seed = std::hash<std::string>{}(moment.key);
    tarnix::hashCombine(seed, std::hash<std::string>{}(moment.name));
    tarnix::hashCombine(seed, std::hash<std::string>{}(moment.query));
    tarnix::hashCombine(seed, hashOptional(moment.chapter));
    tarnix::hashCombine(seed, std::hash<tarnix::MomentPolicy>{}(moment.policy));
    tarnix::hashCombine(seed, hashOptional(moment.pack));
    return seed;
}

std::size_t std::hash<tarnix::ChapterDefinition>::operator()(const tarnix::ChapterDefinition& chapter) const noexcept {
    std::size_t seed = std::hash<std::string>{}(chapter.key);
    tarnix::hashCombine(seed, std::hash<std::string>{}(chapter.name));
    // A definition without signs adds nothing here and keeps the hash of its key and name.
    for (const auto& sign : chapter.signs) tarnix::hashCombine(seed, std::hash<std::string>{}(sign));
    return seed;
}

std::size_t std::hash<tarnix::Chapter>::operator()(const tarnix::Chapter& chapter) const noexcept {
    std::size_t seed = std::hash<std::string>{}(chapter.key);
    tarnix::hashCombine(seed, std::hash<std::string>{}(chapter.name));
    // A chapter may lack a start or an end, and each is folded in separately.
    tarnix::hashCombine(seed, hashOptional(chapter.start));
    tarnix::hashCombine(seed, hashOptional(chapter.end));
    tarnix::hashCombine(seed, std::hash<std::int64_t>{}(chapter.shots));
    return seed;
}
