#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "domain/base/error.h"
#include "domain/base/text.h"

namespace tarnix {

// The identifiers of the languages speech is transcribed in: "auto", or a
// locale identifier (language, optional script and region, separated by "-"
// or "_").
namespace SpeechLanguage {

// Lets the recogniser choose the language from the audio; compared exactly.
inline constexpr std::string_view autoLanguage = "auto";

// The language part, lower-cased: the first piece between "-" and "_"
// separators (empty pieces dropped), the whole text when there is none.
std::string base(std::string_view identifier);
bool sameLanguage(std::string_view a, std::string_view b);
// The current locale's name for the identifier, the identifier itself when
// the locale has none.
std::string displayName(const std::string& identifier);

} // namespace SpeechLanguage

// One language this computer offers for transcription.
struct SpeechLanguageOption {
    enum class Status { installed, download, unsupported };

    std::string id;
    std::string name;
    Status status = Status::unsupported;

    bool operator==(const SpeechLanguageOption&) const = default;
};

std::string_view toText(SpeechLanguageOption::Status status);
std::optional<SpeechLanguageOption::Status> speechLanguageStatusFromText(std::string_view text);

class SpeechLanguageError : public Error {
public:
    enum class Kind { unknownLanguage, noRoomForLanguage };

    static SpeechLanguageError unknownLanguage(const std::string& identifier) {
        return SpeechLanguageError(Kind::unknownLanguage, identifier,
                                   excerpt(identifier) + " is not a language this computer can transcribe");
    }
    static SpeechLanguageError noRoomForLanguage(const std::string& identifier) {
        return SpeechLanguageError(Kind::noRoomForLanguage, identifier,
                                   "Five speech languages are in use; choose one of them, or set a project back to "
                                   "its default, before adding " +
                                       excerpt(SpeechLanguage::displayName(identifier)));
    }

    Kind kind() const { return kind_; }
    const std::string& identifier() const { return identifier_; }

private:
    SpeechLanguageError(Kind kind, std::string identifier, const std::string& sentence)
        : Error(sentence), kind_(kind), identifier_(std::move(identifier)) {}

    Kind kind_;
    std::string identifier_;
};

} // namespace tarnix
