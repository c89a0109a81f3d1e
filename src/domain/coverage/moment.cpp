/*
 * Combines the fields of the coverage value types into hashes, so that they can serve as keys in
 * unordered containers. The hashes draw on the same fields as the defaulted operator==, so equal
 * values hash alike. A field added to one of the structs enters the comparison by itself but has
 * to be added here by hand.
 */
#include "domain/coverage/moment.h"

#include "domain/base/hashing.h"

std::size_t std::hash<tarnix::Moment>::operator()(const tarnix::Moment& moment) const noexcept {
    std::size_t seed = std::hash<std::string>{}(moment.key);
    tarnix::hashCombine(seed, std::hash<std::string>{}(moment.name));
    tarnix::hashCombine(seed, std::hash<std::string>{}(moment.query));
    tarnix::hashCombine(seed, tarnix::hashOptional(moment.chapter));
    tarnix::hashCombine(seed, std::hash<tarnix::MomentPolicy>{}(moment.policy));
    tarnix::hashCombine(seed, tarnix::hashOptional(moment.pack));
    return seed;
}

std::size_t std::hash<tarnix::ChapterDefinition>::operator()(const tarnix::ChapterDefinition& chapter) const noexcept {
    std::size_t seed = std::hash<std::string>{}(chapter.key);
    tarnix::hashCombine(seed, std::hash<std::string>{}(chapter.name));
    // The number of signs is not mixed in; an empty list leaves the seed as key and name made it.
    for (const auto& sign : chapter.signs) tarnix::hashCombine(seed, std::hash<std::string>{}(sign));
    return seed;
}

std::size_t std::hash<tarnix::Chapter>::operator()(const tarnix::Chapter& chapter) const noexcept {
    std::size_t seed = std::hash<std::string>{}(chapter.key);
    tarnix::hashCombine(seed, std::hash<std::string>{}(chapter.name));
    tarnix::hashCombine(seed, tarnix::hashOptional(chapter.start));
    tarnix::hashCombine(seed, tarnix::hashOptional(chapter.end));
    tarnix::hashCombine(seed, std::hash<std::int64_t>{}(chapter.shots));
    return seed;
}
