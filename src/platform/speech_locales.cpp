/*
 * Finds speech models by the names of folders on disk and matches requested languages to them.
 * Most questions go through supportedLocales, which lists the installed locales and then the
 * regional defaults, so a supported locale need not have a model. Model lookups read the disk
 * again each time, so a change in the folders shows at the next call. Nothing is fetched or
 * removed here: preparing a language either finds its model or throws. Recognising the language of
 * a text is separate and uses CLD2 alone.
 */
#include "platform/speech_locales.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include <cld2/public/compact_lang_det.h>
#include <unicode/coll.h>
#include <unicode/locid.h>

#include "media/embed/resource_bundle.h"

namespace tarnix {

namespace {

namespace fs = std::filesystem;

// The identifier preferred for a base language.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> regionalDefaults{{
    {"en", "en-US"},
    {"fr", "fr-FR"},
    {"de", "de-DE"},
    {"es", "es-ES"},
    {"it", "it-IT"},
    {"pt", "pt-BR"},
    {"ja", "ja-JP"},
    {"ko", "ko-KR"},
    {"zh", "zh-CN"},
    {"yue", "yue-CN"},
}};

// Gives an empty view for a language outside the table; the callers then look for an empty locale,
// which matches none of theirs.
std::string_view regionalDefault(const std::string& language) {
    for (const auto& [base, preferred] : regionalDefaults)
        if (base == language) return preferred;
    return {};
}

// "en-us" as a folder, "en-US" as a locale: a two-letter region upper-case,
// a four-letter script title-case.
std::string localeOfFolder(const std::string& folder) {
    // "zh-hans-cn" becomes "zh-Hans-CN". The first piece is kept as it stands, so a two-letter
    // language is not taken for a region.
    std::string locale;
    std::size_t start = 0;
    for (bool first = true; start <= folder.size(); first = false) {
        std::size_t end = folder.find('-', start);
        if (end == std::string::npos) end = folder.size();
        std::string piece = folder.substr(start, end - start);
        if (!first && piece.size() == 2) {
            for (char& c : piece) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else if (!first && piece.size() == 4) {
            piece[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(piece[0])));
        }
        locale += (first ? "" : "-") + piece;
        // After the last piece this is one past the end of the name, which stops the loop.
        start = end + 1;
    }
    return locale;
}

// Turns "en-US" or "en_US" into "en-us", the spelling model looks for on disk.
std::string folderOfLocale(const std::string& locale) {
    std::string folder = locale;
    for (char& c : folder) c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folder;
}

// The model in a language's folder when all its files are there.
std::optional<SpeechModel> modelIn(const fs::path& folder, const std::string& name) {
    std::error_code error;
    // For "en-us" the acoustic model is the folder en-us/en-us and the language model the file
    // en-us/en-us.lm.bin under the root. The dictionary is cmudict-en-us.dict or, failing that,
    // en-us.dict beside them.
    SpeechModel model{localeOfFolder(name), folder / name, folder / (name + ".lm.bin"), {}};
    // The error_code overloads make a path that cannot be read count as absent instead of
    // throwing.
    if (!fs::is_directory(model.acousticModel, error) || !fs::is_regular_file(model.languageModel, error))
        return std::nullopt;
    for (const std::string& dictionary : {"cmudict-" + name + ".dict", name + ".dict"}) {
        if (fs::is_regular_file(folder / dictionary, error)) {
            model.dictionary = folder / dictionary;
            return model;
        }
    }
    return std::nullopt;
}

// Earlier roots win: a locale found again in a later root is left out. A root that cannot be
// opened adds nothing and the next is still read.
std::vector<SpeechModel> installedModels(const std::vector<fs::path>& roots) {
    std::vector<SpeechModel> models;
    for (const fs::path& root : roots) {
        std::error_code error;
        std::vector<std::string> names;
        for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error))
            names.push_back(it->path().filename().string());
        // Directory order is unspecified; sorting makes the order of the models, and the choices
        // that depend on it, repeatable.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            std::optional<SpeechModel> model = modelIn(root / name, name);
            const auto known = [&](const SpeechModel& m) { return m.locale == model->locale; };
            // The test of model must come first, since known dereferences it.
            if (model && std::none_of(models.begin(), models.end(), known)) models.push_back(std::move(*model));
        }
    }
    return models;
}

// ICU's language tag uses hyphens, as in "en-US", so it can be compared with the locales made from
// folder names.
std::string currentLocale() {
    UErrorCode status = U_ZERO_ERROR;
    const std::string tag = icu::Locale::getDefault().toLanguageTag<std::string>(status);
    return U_SUCCESS(status) ? tag : std::string("en-US");
}

} // namespace

SpeechLocales::SpeechLocales(std::vector<fs::path> modelFolders) : modelFolders_(std::move(modelFolders)) {}

std::vector<fs::path> SpeechLocales::defaultModelFolders() {
    // The bundle comes first, so its model is taken over the system's for the same locale.
    return {resourceBundle() / "speech", "/usr/share/pocketsphinx/model"};
}

std::vector<std::string> SpeechLocales::supportedLocales() const {
    std::vector<std::string> locales = reservedLocales();
    for (const auto& [base, preferred] : regionalDefaults)
        if (std::find(locales.begin(), locales.end(), preferred) == locales.end()) locales.emplace_back(preferred);
    return locales;
}

// Tries the exact identifier, then the regional default of its base language, then the first
// supported locale of that base. Since the regional defaults are always in the list, the last step
// serves languages outside the table. The answer may have no model; installedLocale looks for one
// that has.
std::optional<std::string> SpeechLocales::supportedLocale(const std::string& identifier) const {
    const std::vector<std::string> supported = supportedLocales();
    const auto find = [&](std::string_view id) -> std::optional<std::string> {
        const auto it = std::find(supported.begin(), supported.end(), id);
        return it == supported.end() ? std::nullopt : std::optional<std::string>(*it);
    };
    if (std::optional<std::string> exact = find(identifier)) return exact;
    const std::string base = SpeechLanguage::base(identifier);
    if (std::optional<std::string> preferred = find(regionalDefault(base)); preferred && !base.empty())
        return preferred;
    // What stands in for the platform's equivalent locale: the first of the
    // same language.
    for (const std::string& locale : supported)
        if (!base.empty() && SpeechLanguage::base(locale) == base) return locale;
    return std::nullopt;
}

// Falls back to "en-US" when the system's language is neither in the table nor installed.
std::string SpeechLocales::defaultLocale() const { return supportedLocale(currentLocale()).value_or("en-US"); }

// Expects a base language such as "en", compared as given. With en-AU, en-GB and en-US installed,
// a system set to en-GB gets en-GB; one set to fr-FR gets en-US, the regional default.
std::optional<std::string> SpeechLocales::installedLocale(const std::string& language) const {
    std::vector<std::string> candidates;
    for (const std::string& locale : supportedLocales())
        if (SpeechLanguage::base(locale) == language) candidates.push_back(locale);
    const std::array<std::string, 2> preferences{currentLocale(), std::string(regionalDefault(language))};
    const auto rank = [&](const std::string& locale) {
        const auto it = std::find(preferences.begin(), preferences.end(), locale);
        // 9 only has to rank behind the two preferences; the stable sort keeps supportedLocales'
        // order among the rest.
        return it == preferences.end() ? 9 : static_cast<int>(it - preferences.begin());
    };
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
    for (const std::string& locale : candidates)
        if (isInstalled(locale)) return locale;
    return std::nullopt;
}

bool SpeechLocales::isInstalled(const std::string& locale) const { return model(locale).has_value(); }

std::vector<std::string> SpeechLocales::reservedLocales() const {
    std::vector<std::string> locales;
    for (const SpeechModel& model : installedModels(modelFolders_)) locales.push_back(model.locale);
    return locales;
}

// Returns only when the model is already there. Otherwise it throws, and the work below only
// chooses the error.
void SpeechLocales::prepare(const std::string& locale, const std::set<std::string>& keeping) const {
    if (isInstalled(locale)) return;
    const std::vector<std::string> reserved = reservedLocales();
    if (reserved.size() >= maximumReservedLocales) {
        const std::string fallback = SpeechLanguage::base(defaultLocale());
        const std::string target = SpeechLanguage::base(locale);
        // A locale could be given up if its base language is not in keeping, nor that of the
        // default locale, nor the one asked for. With the list full of English and French, English
        // the default and French in keeping, asking for German finds none and reports no room.
        const auto releasable = [&](const std::string& candidate) {
            const std::string base = SpeechLanguage::base(candidate);
            const auto kept = [&](const std::string& keep) { return SpeechLanguage::base(keep) == base; };
            return std::none_of(keeping.begin(), keeping.end(), kept) && base != fallback && base != target;
        };
        if (std::none_of(reserved.begin(), reserved.end(), releasable))
            throw SpeechLanguageError::noRoomForLanguage(locale);
        // Releasing would only make room for files that cannot be fetched:
        // the installed models are the user's, and stay.
    }
    throw SpeechLanguageError::unknownLanguage(locale);
}

std::optional<SpeechModel> SpeechLocales::model(const std::string& locale) const {
    for (const fs::path& root : modelFolders_) {
        const std::string name = folderOfLocale(locale);
        // The locale must equal the folder's own spelling exactly: "en_US" leads to the folder
        // en-us, whose locale is "en-US", and so finds nothing.
        if (std::optional<SpeechModel> found = modelIn(root / name, name); found && found->locale == locale)
            return found;
    }
    return std::nullopt;
}

std::vector<SpeechLanguageOption> SpeechLocales::speechLanguages() const {
    std::vector<SpeechLanguageOption> options;
    for (const std::string& locale : supportedLocales()) {
        options.push_back({locale, SpeechLanguage::displayName(locale),
                           isInstalled(locale) ? SpeechLanguageOption::Status::installed
                                               : SpeechLanguageOption::Status::unsupported});
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getDefault(), status));
    // Without a collator the options stay in supportedLocales' order, installed ones first.
    if (U_SUCCESS(status)) {
        collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        std::stable_sort(options.begin(), options.end(),
                         [&](const SpeechLanguageOption& a, const SpeechLanguageOption& b) {
                             // ICU calls do nothing when handed a failed status, so each
                             // comparison starts with a fresh one.
                             UErrorCode compareStatus = U_ZERO_ERROR;
                             return collator->compareUTF8(a.name, b.name, compareStatus) == UCOL_LESS;
                         });
    }
    return options;
}

// Automatic choice needs no model of its own. keeping is taken by value, so adding the language
// leaves the caller's set unchanged.
void SpeechLocales::prepareLanguage(const std::string& language, std::set<std::string> keeping) const {
    if (language == SpeechLanguage::autoLanguage) return;
    const std::optional<std::string> locale = supportedLocale(language);
    if (!locale) throw SpeechLanguageError::unknownLanguage(language);
    keeping.insert(language);
    prepare(*locale, keeping);
}

std::optional<std::string> SpeechLocales::recognisedLanguage(const std::string& text, double minimumConfidence) {
    CLD2::Language languages[3];
    int percents[3] = {};
    int textBytes = 0;
    bool reliable = false;
    // The true argument marks the input as plain text, so CLD2 does not treat it as HTML.
    const CLD2::Language best = CLD2::DetectLanguageSummary(text.data(), static_cast<int>(text.size()), true, languages,
                                                            percents, &textBytes, &reliable);
    if (best == CLD2::UNKNOWN_LANGUAGE || !reliable) return std::nullopt;
    // An unreliable guess counts as no hypothesis at all; a reliable one is
    // as sure as the share of the text that reads as that language.
    if (percents[0] / 100.0 < minimumConfidence) return std::nullopt;
    return std::string(CLD2::LanguageCode(best));
}

} // namespace tarnix
