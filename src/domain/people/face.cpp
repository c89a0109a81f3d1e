/*
 * Builds a face's hash from the fields its equality compares. A field added to Face joins the
 * defaulted equality by itself, but joins the hash only when it is added here.
 */
#include "domain/people/face.h"

#include <string_view>

#include "domain/base/hashing.h"

std::size_t std::hash<tarnix::Face>::operator()(const tarnix::Face& face) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<FaceID>{}(face.id);
    hashCombine(seed, std::hash<ClipID>{}(face.clipID));
    hashCombine(seed, std::hash<std::optional<ShotID>>{}(face.shotID));
    for (double number : {face.time, face.x, face.y, face.width, face.height, face.quality})
        hashCombine(seed, hashDouble(number));
    hashCombine(seed, std::hash<std::optional<PersonID>>{}(face.personID));
    hashCombine(seed, face.assignment ? std::hash<std::string_view>{}(toText(*face.assignment)) : absentHash);
    return seed;
}
