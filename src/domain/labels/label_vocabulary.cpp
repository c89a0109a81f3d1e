/*
 * Merges the packs with the user's rows into one list of labels and condenses everything that
 * affects labelling into a short stamp. known() does the merging; both forms of active(), claims()
 * and stamp() start from its result, so a change there reaches them all. Nothing is cached, and
 * each call merges afresh from packs and rows. Keys are compared and hashed by canonical
 * equivalence, so two encodings of the same accented text count as one label. The stamp depends on
 * exact bytes, which is why numbers are formatted by hand here.
 */
#include "domain/labels/label_vocabulary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "domain/base/hashing.h"
#include "domain/base/text.h"
#include "domain/labels/label_category.h"
#include "domain/labels/label_pack.h"

namespace tarnix {

namespace {

// A 32-bit float in its shortest round-trip digits, laid out as the stamp
// has always written it: positional with at least one fraction digit ("1.0",
// "0.25"), exponential below 1e-4 and above 2^24 ("1e-05").
std::string floatText(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
    char buffer[32];
    // The result does not depend on the locale. The shortest scientific form of a float takes at
    // most 15 characters, so the buffer cannot run out and the error code needs no look.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = scientific.find('e');
    // The exponent arrives as "-01" or "+07"; atoi accepts the plus sign but needs a terminated
    // string, hence the copy.
    const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());
    std::string sign;
    std::string digits;
    for (char c : scientific.substr(0, e)) {
        if (c == '-')
            sign = "-";
        else if (c != '.')
            digits += c;
    }
    // 2^24 itself is still positional: its digits "16777216" with exponent 7 give "16777216.0".
    // 0.00001 has exponent -5 and becomes "1e-05", while 0.0001 stays "0.0001".
    if (exponent < -4 || std::fabs(value) > 16777216.0f) {
        std::string out = sign + digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += exponent < 0 ? "e-" : "e+";
        const int magnitude = std::abs(exponent);
        if (magnitude < 10) out += '0';
        return out + std::to_string(magnitude);
    }
    // For 0.05 the digits are "5" and the exponent is -2, so one zero goes between the point and
    // the digit.
    if (exponent < 0) return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    // Pads when the digits end before the point does: 100 has the digit "1" and three whole
    // places, giving "100.0". 12.5 has "125" and two, and is split below.
    if (digits.size() <= whole) return sign + digits + std::string(whole - digits.size(), '0') + ".0";
    return sign + digits.substr(0, whole) + "." + digits.substr(whole);
}

std::string base36(std::uint64_t number) {
    static constexpr char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string out;
    // The loop runs at least once so that 0 gives "0" and not an empty text. Digits come out
    // lowest first and are put in front: 71 gives "Z", then "1Z".
    do {
        out.insert(out.begin(), digits[number % 36]);
        number /= 36;
    } while (number != 0);
    return out;
}

LabelVocabulary::Key keyOf(const LabelDefinition& label) { return {label.attribute, label.value}; }

// The pack-label rows of the own rows: a blank prompt adjusts, never defines.
bool isOverride(const LabelDefinition& row) { return trimmedSpacesAndTabs(row.prompt).empty(); }

std::set<std::string> canonicalSet(const std::set<std::string>& texts) {
    std::set<std::string> out;
    for (const auto& text : texts) out.insert(canonicalForm(text));
    return out;
}

} // namespace

bool LabelVocabulary::Key::operator==(const Key& other) const {
    return canonicallyEqual(a, other.a) && canonicallyEqual(v, other.v);
}

// Takes the packs first and the own rows last, so an own row with a prompt cannot replace a pack
// label of the same key; it is dropped. An override whose key is in no taken pack has no effect.
std::vector<LabelDefinition> LabelVocabulary::known() const {
    std::unordered_map<Key, const LabelDefinition*> overrides;
    std::vector<const LabelDefinition*> own;
    for (const auto& row : rows) {
        if (isOverride(row))
            overrides[keyOf(row)] = &row;
        else
            own.push_back(&row);
    }

    std::unordered_set<Key> seen;
    std::vector<LabelDefinition> result;
    for (const auto& pack : LabelPack::all()) {
        // The core pack is taken whether or not its id is among the chosen ones. A chosen id that
        // matches no pack is passed over.
        const bool taken = &pack == &LabelPack::core() ||
                           std::any_of(packs.begin(), packs.end(),
                                       [&](const std::string& chosen) { return canonicallyEqual(chosen, pack.id); });
        if (!taken) continue;
        for (const auto& label : pack.labels) {
            if (!seen.insert(keyOf(label)).second) continue;
            LabelDefinition definition = label;
            if (const auto found = overrides.find(keyOf(label)); found != overrides.end()) {
                definition.id = found->second->id;
                definition.enabled = found->second->enabled;
                // An override without a threshold leaves the label's own in place; id and enabled
                // are taken over in any case.
                if (found->second->threshold) definition.threshold = found->second->threshold;
            }
            result.push_back(std::move(definition));
        }
    }
    // A disabled pack label has claimed its key too, so switching it off does not let an own row
    // through.
    for (const LabelDefinition* row : own)
        if (seen.insert(keyOf(*row)).second) result.push_back(*row);
    return result;
}

std::vector<LabelDefinition> LabelVocabulary::active() const {
    std::vector<LabelDefinition> result = known();
    std::erase_if(result, [](const LabelDefinition& label) { return !label.enabled; });
    return result;
}

std::vector<LabelDefinition> LabelVocabulary::active(std::string_view attribute) const {
    std::vector<LabelDefinition> result = active();
    std::erase_if(result, [&](const LabelDefinition& label) { return !canonicallyEqual(label.attribute, attribute); });
    return result;
}

bool LabelVocabulary::claims(std::string_view value, std::string_view attribute) const {
    // Only the value is brought to its normal form; the attribute is compared as given.
    const std::string normal = LabelDefinition::clean(value);
    const std::vector<LabelDefinition> labels = known();
    return std::any_of(labels.begin(), labels.end(), [&](const LabelDefinition& label) {
        return canonicallyEqual(label.attribute, attribute) && canonicallyEqual(label.value, normal);
    });
}

std::string LabelVocabulary::stamp() const {
    std::vector<std::string> texts{"scheme" + std::to_string(scheme)};
    for (const auto& category : LabelCategory::all()) {
        std::string line =
            category.attribute + "|" + std::to_string(category.limit) + "|" + floatText(category.threshold) + "|";
        for (std::size_t i = 0; i < category.nulls.size(); ++i) line += (i == 0 ? "" : "~") + category.nulls[i];
        texts.push_back(std::move(line));
    }

    // Lines in plain text order: canonically composed, scalar by scalar,
    // which UTF-8 byte order gives.
    std::vector<std::pair<std::string, std::string>> lines;
    // Only enabled labels count, so switching one on or off changes the stamp. A label without a
    // threshold ends in "|", as in "subject|woman|a woman|".
    for (const auto& label : active()) {
        std::string line = label.attribute + "|" + label.value + "|" + label.prompt + "|";
        if (label.threshold) line += floatText(*label.threshold);
        // std::move is only a cast here, so line is still whole when canonicalForm reads it. The
        // composed copy serves for sorting; the stored spelling is what gets hashed.
        lines.emplace_back(canonicalForm(line), std::move(line));
    }
    // Sorting keeps the order of packs and rows out of the stamp.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (auto& line : lines) texts.push_back(std::move(line.second));
    return base36(fingerprint(texts));
}

std::uint64_t LabelVocabulary::fingerprint(const std::vector<std::string>& texts) {
    // FNV-1a's pattern with a multiplier of its own; the stamps already
    // stored depend on it, so it stays.
    constexpr std::uint64_t multiplier = 0x1000000001B3ULL;
    std::uint64_t h = 0xCBF29CE484222325ULL;
    for (const auto& text : texts) {
        // The byte must be unsigned: a negative char would be sign-extended and flip the upper
        // bits of the hash. The product wraps modulo 2^64 by design.
        for (unsigned char byte : text) h = (h ^ byte) * multiplier;
        // Closing each text keeps the boundaries in the hash, so "ab", "c" differs from "a", "bc".
        h = (h ^ 0x1F) * multiplier;
    }
    return h;
}

bool LabelVocabulary::operator==(const LabelVocabulary& other) const {
    // The packs are compared by canonical form, while the rows must agree in order as well,
    // because their order decides which duplicate wins.
    return canonicalSet(packs) == canonicalSet(other.packs) && rows == other.rows;
}

} // namespace tarnix

// Uses canonicalHash because Key equality is canonical: the maps in known() find a key only if
// equal keys hash alike.
std::size_t std::hash<tarnix::LabelVocabulary::Key>::operator()(
    const tarnix::LabelVocabulary::Key& key) const noexcept {
    std::size_t seed = tarnix::canonicalHash(key.a);
    tarnix::hashCombine(seed, tarnix::canonicalHash(key.v));
    return seed;
}

std::size_t std::hash<tarnix::LabelVocabulary>::operator()(const tarnix::LabelVocabulary& vocabulary) const noexcept {
    using namespace tarnix;
    std::size_t seed = vocabulary.packs.size();
    for (const auto& pack : canonicalSet(vocabulary.packs)) hashCombine(seed, std::hash<std::string>{}(pack));
    hashCombine(seed, vocabulary.rows.size());
    for (const auto& row : vocabulary.rows) hashCombine(seed, std::hash<LabelDefinition>{}(row));
    return seed;
}
