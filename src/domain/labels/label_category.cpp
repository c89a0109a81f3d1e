/*
 * Holds the fixed table of label categories and looks them up by attribute word. Both all and
 * named read the same table, so a category added there is found by either. Equality and hash cover
 * all five fields.
 */
#include "domain/labels/label_category.h"

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

const std::vector<LabelCategory>& LabelCategory::all() {
    // Built once, on the first call, and kept until the program ends, so references to it stay
    // valid. The values are matched to the struct's fields by position; reordering those fields
    // means reordering each entry here.
    static const std::vector<LabelCategory> categories{
        {"subject",
         "Subject",
         3,
         0.18f,
         {"something else", "an empty scene with nothing in particular in it", "a blurred or featureless frame"}},
        {"setting",
         "Setting",
         1,
         0.3f,
         {"somewhere else", "a place that is none of these", "a close-up with no visible surroundings",
          "a blurred or featureless frame"}},
        {"framing", "Framing", 1, 0.3f, {"a shot framed some other way", "a blurred or featureless frame"}},
        {"activity",
         "Activity",
         1,
         0.3f,
         {"nothing in particular happening", "a still scene with nobody in it", "a person doing something else",
          "a blurred or featureless frame"}},
    };
    return categories;
}

// Returns a copy, or nothing for an unknown word. The match does not fold case or trim blanks
// itself.
std::optional<LabelCategory> LabelCategory::named(std::string_view attribute) {
    for (const auto& category : all())
        if (canonicallyEqual(category.attribute, attribute)) return category;
    return std::nullopt;
}

bool LabelCategory::operator==(const LabelCategory& other) const {
    return canonicallyEqual(attribute, other.attribute) && canonicallyEqual(name, other.name) && limit == other.limit &&
           threshold == other.threshold && canonicallyEqualAll(nulls, other.nulls);
}

} // namespace tarnix

std::size_t std::hash<tarnix::LabelCategory>::operator()(const tarnix::LabelCategory& category) const noexcept {
    using namespace tarnix;
    std::size_t seed = canonicalHash(category.attribute);
    hashCombine(seed, canonicalHash(category.name));
    hashCombine(seed, std::hash<std::int64_t>{}(category.limit));
    // The float widens to double without loss, so equal thresholds give equal input to the hash.
    hashCombine(seed, hashDouble(category.threshold));
    hashCombine(seed, canonicalHashAll(category.nulls));
    return seed;
}
