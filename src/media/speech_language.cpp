/*
 * Compares and names transcription languages, and turns an option's status into text and back.
 * sameLanguage looks only at what base returns, so script and region play no part in it;
 * displayName asks ICU and falls back to the identifier exactly as it was given.
 */
#include "media/speech_language.h"

#include <algorithm>
#include <array>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "domain/base/closed_set.h"
#include "domain/base/text.h"

namespace tarnix {

namespace SpeechLanguage {

std::string base(std::string_view identifier) {
    // Leading separators are skipped, so "_en-US" gives "en". A text of separators alone gives an
    // empty base, and sameLanguage takes two such texts as equal.
    const std::size_t first = identifier.find_first_not_of("-_");
    if (first == std::string_view::npos) return {};
    const std::size_t end = identifier.find_first_of("-_", first);
    return lowercased(identifier.substr(first, end == std::string_view::npos ? end : end - first));
}

bool sameLanguage(std::string_view a, std::string_view b) { return base(a) == base(b); }

std::string displayName(const std::string& identifier) {
    std::string tag = identifier;
    std::replace(tag.begin(), tag.end(), '_', '-');
    UErrorCode status = U_ZERO_ERROR;
    // ICU expects a BCP 47 tag here, which separates its parts with "-", so "pt_BR" is looked up
    // as "pt-BR".
    const icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    if (U_FAILURE(status) || locale.isBogus() || *locale.getLanguage() == '\0') return identifier;
    // ICU names a language it does not know by its code; such a locale has
    // no name.
    icu::UnicodeString language;
    locale.getDisplayLanguage(icu::Locale::getDefault(), language);
    if (language == icu::UnicodeString::fromUTF8(locale.getLanguage())) return identifier;
    icu::UnicodeString name;
    locale.getDisplayName(icu::Locale::getDefault(), name);
    std::string text;
    return name.toUTF8String(text);
}

} // namespace SpeechLanguage

std::string_view toText(SpeechLanguageOption::Status status) {
    switch (status) {
    case SpeechLanguageOption::Status::installed:
        return "installed";
    case SpeechLanguageOption::Status::download:
        return "download";
    case SpeechLanguageOption::Status::unsupported:
        return "unsupported";
    }
    return "unsupported";
}

std::optional<SpeechLanguageOption::Status> speechLanguageStatusFromText(std::string_view text) {
    using Status = SpeechLanguageOption::Status;
    // A new status needs a place in this list as well as a case in toText before its text can be
    // read back.
    return caseFromText(std::array{Status::installed, Status::download, Status::unsupported}, text);
}

} // namespace tarnix
