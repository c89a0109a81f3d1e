/*
 * Compares and hashes speaker turns over the same fields. The model text is compared with
 * canonicallyEqual and hashed with canonicalHash, a pair that must stay matched so that equal
 * turns hash equal.
 */
#include "domain/footage/speaker_turn.h"

#include <string_view>

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

bool SpeakerTurn::operator==(const SpeakerTurn& other) const {
    return id == other.id && clipID == other.clipID && range == other.range && speaker == other.speaker &&
           canonicallyEqual(model, other.model) && personID == other.personID && assignment == other.assignment;
}

} // namespace tarnix

std::size_t std::hash<tarnix::SpeakerTurn>::operator()(const tarnix::SpeakerTurn& turn) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<SpeakerTurnID>{}(turn.id);
    hashCombine(seed, std::hash<ClipID>{}(turn.clipID));
    hashCombine(seed, std::hash<TimeRange>{}(turn.range));
    hashCombine(seed, std::hash<std::int64_t>{}(turn.speaker));
    hashCombine(seed, canonicalHash(turn.model));
    hashCombine(seed, std::hash<std::optional<PersonID>>{}(turn.personID));
    // An assignment is hashed through its text, and a turn without one takes absentHash, as there
    // is no value to dereference.
    hashCombine(seed, turn.assignment ? std::hash<std::string_view>{}(toText(*turn.assignment)) : absentHash);
    return seed;
}
