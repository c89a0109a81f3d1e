#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "media/speech_language.h"

namespace tarnix {

// The files of one recogniser language: pocketsphinx's acoustic model folder,
// language model and pronouncing dictionary.
struct SpeechModel {
    std::string locale; // BCP 47, "en-US"
    std::filesystem::path acousticModel;
    std::filesystem::path languageModel;
    std::filesystem::path dictionary;

    bool operator==(const SpeechModel&) const = default;
};

// The speech languages of this computer, in place of a platform's downloadable
// language assets: a language is installed when its model files lie in one of
// the model folders, and nothing is ever downloaded. Every installed language
// counts as reserved against the limit of five, and the languages the
// recogniser is known to exist for are supported, installed or not, so that
// choosing a sixth one is refused the way the platform refuses it. Locales are
// BCP 47 identifiers.
class SpeechLocales {
public:
    static constexpr std::size_t maximumReservedLocales = 5;

    // Each folder holds one subfolder per language named by its lower-cased
    // identifier ("en-us"), laid out as the pocketsphinx-en-us package lays
    // it out.
    explicit SpeechLocales(std::vector<std::filesystem::path> modelFolders);
    // The resources' "speech" folder, then the pocketsphinx package's.
    static std::vector<std::filesystem::path> defaultModelFolders();

    // Installed locales first, in folder order, then the known ones.
    std::vector<std::string> supportedLocales() const;
    std::optional<std::string> supportedLocale(const std::string& identifier) const;
    // The supported locale of the user's current locale, else "en-US".
    std::string defaultLocale() const;
    std::optional<std::string> installedLocale(const std::string& language) const;
    bool isInstalled(const std::string& locale) const;
    std::vector<std::string> reservedLocales() const;
    // Makes a locale usable within the limit; throws noRoomForLanguage when
    // every reserved locale is kept, of the default language or of the
    // target's, and unknownLanguage when its files cannot be had.
    void prepare(const std::string& locale, const std::set<std::string>& keeping) const;
    std::optional<SpeechModel> model(const std::string& locale) const;

    // The supported locales with their names in the current locale and their
    // status, sorted by name; one without files is unsupported here.
    std::vector<SpeechLanguageOption> speechLanguages() const;
    // The analyzer's prepareLanguage.
    void prepareLanguage(const std::string& language, std::set<std::string> keeping) const;

    // The language code of the text when the language recogniser is at least
    // minimumConfidence sure of it.
    static std::optional<std::string> recognisedLanguage(const std::string& text, double minimumConfidence);

private:
    std::vector<std::filesystem::path> modelFolders_;
};

} // namespace tarnix
