/*
 * Compares and hashes people, with names matched by canonical equality instead of byte by byte,
 * and takes the key of a name from the label normal form.
 */
#include "domain/people/person.h"

#include "domain/base/hashing.h"
#include "domain/base/text.h"
#include "domain/labels/label_definition.h"

namespace tarnix {

std::string Person::clean(std::string_view name) { return LabelDefinition::clean(name); }

// Judged after cleaning, so a name that is not empty but cleans away to nothing is refused too.
bool Person::isValid(std::string_view name) { return !clean(name).empty(); }

bool Person::operator==(const Person& other) const {
    return id == other.id && canonicallyEqual(name, other.name) && createdAt == other.createdAt &&
           confirmed == other.confirmed && inferred == other.inferred && voicesConfirmed == other.voicesConfirmed &&
           voicesInferred == other.voicesInferred;
}

} // namespace tarnix

std::size_t std::hash<tarnix::Person>::operator()(const tarnix::Person& person) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<PersonID>{}(person.id);
    // Must stay paired with canonicallyEqual in the equality: hashing the raw bytes could give two
    // equal people different hashes.
    hashCombine(seed, canonicalHash(person.name));
    hashCombine(seed, std::hash<Date>{}(person.createdAt));
    for (std::int64_t count : {person.confirmed, person.inferred, person.voicesConfirmed, person.voicesInferred})
        hashCombine(seed, std::hash<std::int64_t>{}(count));
    return seed;
}
