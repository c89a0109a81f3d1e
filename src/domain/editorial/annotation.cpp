/*
 * Defines equality and hashing for notes so that both treat their text alike.
 */
#include "domain/editorial/annotation.h"

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

// The text is compared by canonicallyEqual, not byte by byte, so the hash must use canonicalHash;
// a plain string hash could give equal notes different values.
bool Annotation::operator==(const Annotation& other) const {
    return id == other.id && shotID == other.shotID && range == other.range && canonicallyEqual(text, other.text) &&
           createdAt == other.createdAt;
}

} // namespace tarnix

std::size_t std::hash<tarnix::Annotation>::operator()(const tarnix::Annotation& annotation) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<AnnotationID>{}(annotation.id);
    hashCombine(seed, std::hash<ShotID>{}(annotation.shotID));
    hashCombine(seed, std::hash<TimeRange>{}(annotation.range));
    hashCombine(seed, canonicalHash(annotation.text));
    hashCombine(seed, std::hash<Date>{}(annotation.createdAt));
    return seed;
}
