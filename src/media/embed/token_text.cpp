/*
 * Collapses white space and applies NFKC through ICU, converting UTF-8 to UTF-16 and back;
 * malformed bytes are replaced on the way in.
 */
#include "media/embed/token_text.h"

#include <climits>
#include <memory>
#include <stdexcept>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

namespace tarnix {

namespace {

icu::UnicodeString unicode(std::string_view text) {
    // ICU lengths are 32-bit; longer input is cut rather than wrapped.
    const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), length));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace

std::string collapsedWhiteSpace(std::string_view text) {
    const icu::UnicodeString source = unicode(text);
    icu::UnicodeString out;
    bool pendingBlank = false;
    // Steps by code point, so a surrogate pair is read and copied whole.
    for (int32_t i = 0; i < source.length(); i = source.moveIndex32(i, 1)) {
        const UChar32 c = source.char32At(i);
        if (u_isUWhiteSpace(c)) {
            // The blank is only remembered here and written before the next visible character,
            // which drops leading and trailing white space: "  a   b " gives "a b".
            pendingBlank = !out.isEmpty();
            continue;
        }
        if (pendingBlank) out.append(u' ');
        pendingBlank = false;
        out.append(c);
    }
    return utf8(out);
}

std::string nfkc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
    // ICU's normalisation data is built into the library; it cannot be missing.
    if (U_FAILURE(status) || normalizer == nullptr) throw std::runtime_error("ICU has no NFKC normalizer");
    const icu::UnicodeString normal = normalizer->normalize(unicode(text), status);
    // A failed normalisation falls back to the text as it was, with invalid bytes still replaced.
    if (U_FAILURE(status)) return validUTF8(text);
    return utf8(normal);
}

} // namespace tarnix
