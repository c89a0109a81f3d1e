/*
 * Normalises label text, checks that a definition can be used, and compares definitions. clean is
 * the base of the check on the value, while the attribute is looked up in the LabelCategory table.
 */
#include "domain/labels/label_definition.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "domain/base/hashing.h"
#include "domain/base/text.h"
#include "domain/labels/label_category.h"

namespace tarnix {

std::string LabelDefinition::clean(std::string_view text) {
    const std::string lower = lowercased(text);
    const icu::UnicodeString lowered = icu::UnicodeString::fromUTF8(lower);
    std::string out;
    icu::UnicodeString word;
    const auto endWord = [&] {
        if (word.isEmpty()) return;
        // The blank goes in only before a second or later word, so the result has none at either
        // end. Text of nothing but commas and white space gives an empty string.
        if (!out.empty()) out += ' ';
        word.toUTF8String(out);
        word.remove();
    };
    for (int32_t i = 0; i < lowered.length();) {
        const UChar32 c = lowered.char32At(i);
        // Moves on by one or two UTF-16 units, so a character made of two is not read again from
        // its middle.
        i += U16_LENGTH(c);
        if (c == ',' || u_isUWhiteSpace(c))
            endWord();
        else
            word.append(c);
    }
    endWord();
    return out;
}

bool LabelDefinition::isComplete() const {
    // An own row with a blank prompt, which just adjusts a pack label, is therefore not complete
    // by itself.
    return !clean(value).empty() && !trimmedSpacesAndTabs(prompt).empty() &&
           LabelCategory::named(attribute).has_value();
}

bool LabelDefinition::operator==(const LabelDefinition& other) const {
    return id == other.id && canonicallyEqual(attribute, other.attribute) && canonicallyEqual(value, other.value) &&
           canonicallyEqual(prompt, other.prompt) && threshold == other.threshold && sameText(pack, other.pack) &&
           enabled == other.enabled;
}

} // namespace tarnix

std::size_t std::hash<tarnix::LabelDefinition>::operator()(const tarnix::LabelDefinition& label) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<std::optional<LabelID>>{}(label.id);
    hashCombine(seed, canonicalHash(label.attribute));
    hashCombine(seed, canonicalHash(label.value));
    hashCombine(seed, canonicalHash(label.prompt));
    // An absent threshold hashes as a fixed value and is not replaced by the category's threshold.
    // createdAt is left out here because equality ignores it.
    hashCombine(seed, label.threshold ? hashDouble(*label.threshold) : absentHash);
    hashCombine(seed, hashText(label.pack));
    hashCombine(seed, std::hash<bool>{}(label.enabled));
    return seed;
}
