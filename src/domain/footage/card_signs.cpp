/*
 * Decides whether a shot is a title or slate card by a chain of early returns whose order matters:
 * faces, activities or settings rule a card out before darkness can settle it, and only then do
 * the read letters and the subjects count.
 */
#include "domain/footage/card_signs.h"

#include <algorithm>
#include <array>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace tarnix::CardSigns {

// Compares whole labels and their case, so "Phone" does not match.
bool isScreenWord(std::string_view label) {
    static constexpr std::array<std::string_view, 9> screens{
        "phone", "phone screen", "screen", "laptop", "computer", "monitor", "tv", "television", "tablet"};
    return std::find(screens.begin(), screens.end(), label) != screens.end();
}

std::u32string letters(std::string_view text) {
    std::u32string found;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    // U8_NEXT moves i past one code point and yields a negative value for malformed bytes, which
    // are then skipped.
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK)) != 0) found.push_back(static_cast<char32_t>(c));
    }
    return found;
}

bool looksLikeCard(std::string_view readText, std::optional<double> faces, std::optional<double> luma,
                   const std::vector<std::string>& subjects, const std::vector<std::string>& activities, double length,
                   const std::vector<std::string>& settings, bool atClipEdge) {
    if (faces && *faces != 0) return false;
    if (!activities.empty() || !settings.empty()) return false;
    // Near black is enough without any text; an unmeasured luma goes on to the letter count.
    if (luma && *luma < darkLuma) return true;
    if (letters(readText).size() < minLetters) return false;
    if (subjects.empty()) return true;
    // A labelled subject with text is a card only as a short opening or
    // closing shot, and never when the subject is a screen.
    if (!atClipEdge || length > edgeSeconds) return false;
    return std::none_of(subjects.begin(), subjects.end(), [](const std::string& label) { return isScreenWord(label); });
}

} // namespace tarnix::CardSigns
