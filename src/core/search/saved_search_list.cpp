/*
 * Pure rules for saved searches, without store or studio: trimming typed text, comparing names by
 * a folded key, and working out a new order. Text is made valid UTF-8 before it is read character
 * by character, and an order that would not change is reported as nothing so that callers can skip
 * the write.
 */
#include "core/search/saved_search_list.h"

#include <algorithm>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "domain/base/text.h"

namespace tarnix {

namespace {

// Case folded, then decomposed with every combining mark dropped, so that
// "Dùsk" and "DUSK" meet at "dusk". Independent of the user's locale.
icu::UnicodeString nameKey(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decomposing = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString folded = icu::UnicodeString::fromUTF8(validUTF8(text)).foldCase();
    // Without the normaliser the key is only case folded: "Dusk" and "dusk" still match, "Dùsk" no
    // longer does.
    if (U_FAILURE(status)) return folded;
    const icu::UnicodeString decomposed = decomposing->normalize(folded, status);
    if (U_FAILURE(status)) return folded;
    icu::UnicodeString key;
    for (std::int32_t i = 0; i < decomposed.length();) {
        const UChar32 scalar = decomposed.char32At(i);
        // After decomposition "ù" is "u" followed by a non-spacing grave accent, and only the "u"
        // is kept. Marks of other categories stay in the key.
        if (u_charType(scalar) != U_NON_SPACING_MARK) key.append(scalar);
        // Characters outside the basic plane take two UTF-16 units, so the step depends on the
        // character.
        i += U16_LENGTH(scalar);
    }
    return key;
}

} // namespace

std::string trimmedSavedSearchText(std::string_view text) {
    const std::string valid = validUTF8(text);
    const auto length = static_cast<std::int32_t>(valid.size());
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 scalar = 0;
        // The macro moves next past one whole character; start follows only if that was white
        // space, so the cut never falls inside a character.
        U8_NEXT(valid.data(), next, length, scalar);
        if (!u_isUWhiteSpace(scalar)) break;
        start = next;
    }
    std::int32_t end = length;
    // Text of white space alone has start at length already, so this loop does not run and the
    // result is empty.
    while (end > start) {
        std::int32_t previous = end;
        UChar32 scalar = 0;
        U8_PREV(valid.data(), start, previous, scalar);
        if (!u_isUWhiteSpace(scalar)) break;
        end = previous;
    }
    return valid.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

bool sameSavedSearchName(std::string_view a, std::string_view b) { return nameKey(a) == nameKey(b); }

std::optional<std::vector<SavedSearchID>> reorderedSavedSearches(const std::vector<SavedSearchID>& current,
                                                                 const std::vector<SavedSearchID>& moved,
                                                                 std::int64_t position) {
    const auto listed = [](const std::vector<SavedSearchID>& ids, SavedSearchID id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    std::vector<SavedSearchID> block;
    // Unknown ids are dropped and a repeated id counts once, at its first place; otherwise the new
    // order could gain entries.
    for (SavedSearchID id : moved)
        if (listed(current, id) && !listed(block, id)) block.push_back(id);
    if (block.empty()) return std::nullopt;
    std::vector<SavedSearchID> order;
    for (SavedSearchID id : current)
        if (!listed(block, id)) order.push_back(id);
    // The position counts in the list without the block. Moving 3 and 1 of [1, 2, 3, 4] to
    // position 1 leaves [2, 4] and gives [2, 3, 1, 4]; position 9 is clamped to 2 and gives [2, 4,
    // 3, 1].
    const auto at = std::clamp<std::int64_t>(position, 0, static_cast<std::int64_t>(order.size()));
    order.insert(order.begin() + at, block.begin(), block.end());
    if (order == current) return std::nullopt;
    return order;
}

} // namespace tarnix
