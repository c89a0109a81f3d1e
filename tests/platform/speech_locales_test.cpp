/*
 * Checks how speech languages are found, chosen and refused, with small dummy files in place of
 * models. installModel writes the layout that SpeechLocales looks for under its root folders, and
 * errorOf turns a refusal into text that can be compared. The fixture sets the default locale to
 * US English because several answers depend on the user's region; a test that needs another region
 * sets it on top of that.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/speech_locales.h"
#include "support/default_locale.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

// Model files where the recogniser looks for them; their contents do not
// matter to the language layer.
void installModel(const fs::path& root, const std::string& folder) {
    // The inner folder of the same name is the acoustic model. For "en-us" this gives en-us/en-us,
    // en-us/en-us.lm.bin and en-us/cmudict-en-us.dict, and the language counts as installed when
    // these are there.
    fs::create_directories(root / folder / folder);
    std::ofstream(root / folder / (folder + ".lm.bin")) << "lm";
    std::ofstream(root / folder / ("cmudict-" + folder + ".dict")) << "dict";
}

// Gives an empty string when prepare succeeds. An exception of another type is not caught and
// fails the calling test.
std::string errorOf(const SpeechLocales& locales, const std::string& locale, const std::set<std::string>& keeping) {
    try {
        locales.prepare(locale, keeping);
    } catch (const SpeechLanguageError& error) {
        return error.what();
    }
    return "";
}

class SpeechLocalesTest : public ::testing::Test {
protected:
    testing::DefaultLocale english{"en_US"};
    testing::TempDir dir;
};

TEST_F(SpeechLocalesTest, ALanguageIsInstalledWhenItsFilesArePresent) {
    installModel(dir.path(), "en-us");
    installModel(dir.path(), "de-de");
    fs::create_directories(dir / "fr-fr" / "fr-fr"); // no language model or dictionary
    const SpeechLocales locales({dir.path()});

    EXPECT_TRUE(locales.isInstalled("en-US"));
    EXPECT_TRUE(locales.isInstalled("de-DE"));
    EXPECT_FALSE(locales.isInstalled("fr-FR"));
    // Folder names are in lower case, while locales come back with the region in capitals and in
    // sorted order: German precedes English although it was installed second.
    EXPECT_EQ(locales.reservedLocales(), (std::vector<std::string>{"de-DE", "en-US"}));
    ASSERT_TRUE(locales.model("en-US"));
    EXPECT_EQ(locales.model("en-US")->dictionary, dir / "en-us" / "cmudict-en-us.dict");
    EXPECT_EQ(locales.model("en-US")->acousticModel, dir / "en-us" / "en-us");
}

TEST_F(SpeechLocalesTest, FindsTheSupportedLocaleOfAnIdentifier) {
    installModel(dir.path(), "en-gb");
    const SpeechLocales locales({dir.path()});
    struct Case {
        const char* identifier;
        std::optional<std::string> locale;
    };
    // Being supported does not depend on being installed: "en_AU" goes to en-US although the sole
    // model here is en-gb. An underscore works like a hyphen, and a region without support falls
    // back to another of its language, as pt-PT does to pt-BR.
    const Case cases[] = {
        {"en-GB", "en-GB"}, {"en", "en-US"},      {"en_AU", "en-US"}, {"pt", "pt-BR"},
        {"pt-PT", "pt-BR"}, {"xx", std::nullopt}, {"", std::nullopt}, {"auto", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(locales.supportedLocale(c.identifier), c.locale) << c.identifier;
    EXPECT_EQ(locales.defaultLocale(), "en-US");
    testing::DefaultLocale british("en_GB");
    EXPECT_EQ(locales.defaultLocale(), "en-GB");
    // A default locale of an unsupported language falls back to en-US.
    testing::DefaultLocale klingon("tlh");
    EXPECT_EQ(locales.defaultLocale(), "en-US");
}

TEST_F(SpeechLocalesTest, InstalledLocalePrefersTheUsersRegion) {
    installModel(dir.path(), "en-gb");
    installModel(dir.path(), "en-in");
    const SpeechLocales locales({dir.path()});
    EXPECT_EQ(locales.installedLocale("en"), "en-GB"); // first in order, the preferred ones missing
    // Installed after locales was built and still found by the next call, so the answer must not
    // be fixed at construction.
    installModel(dir.path(), "en-us");
    EXPECT_EQ(locales.installedLocale("en"), "en-US");
    testing::DefaultLocale indian("en_IN");
    // The user's own region now goes before en-US, which was the answer a moment ago with the same
    // files.
    EXPECT_EQ(locales.installedLocale("en"), "en-IN");
    EXPECT_EQ(locales.installedLocale("fr"), std::nullopt);
}

TEST_F(SpeechLocalesTest, WithEveryReservedLanguageKeptANewOneHasNoRoom) {
    for (const char* folder : {"en-us", "de-de", "es-es", "it-it", "ja-jp"}) installModel(dir.path(), folder);
    const SpeechLocales locales({dir.path()});
    const std::string noRoom =
        "Five speech languages are in use; choose one of them, or set a project back to its default, before adding "
        "Korean (South Korea)";

    // The set names four of the five installed languages, with es-MX holding the place of es-ES,
    // and there is still no room: English, the language of the default locale, is kept without
    // being named.
    EXPECT_EQ(errorOf(locales, "ko-KR", {"de", "es-MX", "it-IT", "ja"}), noRoom);
    // "auto" keeps nothing, so German could make room, but no model can be had.
    EXPECT_EQ(errorOf(locales, "ko-KR", {"auto", "es", "it", "ja"}),
              "ko-KR is not a language this computer can transcribe");
    // An installed language needs no room.
    EXPECT_EQ(errorOf(locales, "de-DE", {"en", "es", "it", "ja"}), "");
    try {
        // The short "ko" is resolved to a full locale before the refusal, so the error carries
        // "ko-KR".
        locales.prepareLanguage("ko", {"de", "es", "it", "ja"});
        FAIL() << "no error";
    } catch (const SpeechLanguageError& error) {
        EXPECT_EQ(error.kind(), SpeechLanguageError::Kind::noRoomForLanguage);
        EXPECT_EQ(error.identifier(), "ko-KR");
    }
}

TEST_F(SpeechLocalesTest, BelowTheLimitAMissingLanguageIsUnknown) {
    installModel(dir.path(), "en-us");
    const SpeechLocales locales({dir.path()});
    // With one language installed the limit is not reached, so the missing files are the reason
    // given. French is a known language, yet without a model it is refused like an unknown one.
    EXPECT_EQ(errorOf(locales, "fr-FR", {}), "fr-FR is not a language this computer can transcribe");
    EXPECT_NO_THROW(locales.prepareLanguage("auto", {}));
    EXPECT_NO_THROW(locales.prepareLanguage("en", {}));
    try {
        locales.prepareLanguage("xx-YY", {});
        FAIL() << "no error";
    } catch (const SpeechLanguageError& error) {
        // An identifier that matches no language is reported as it was given.
        EXPECT_EQ(error.identifier(), "xx-YY");
    }
}

TEST_F(SpeechLocalesTest, OptionsAreSortedByNameWithTheirStatus) {
    installModel(dir.path(), "en-us");
    // A model of an unknown language is offered too; having no readable name, it is listed under
    // its identifier.
    installModel(dir.path(), "zz-zz");
    const std::vector<SpeechLanguageOption> options = SpeechLocales({dir.path()}).speechLanguages();
    ASSERT_EQ(options.size(), 11u);
    // The strict comparison also rules out two options of the same name.
    for (std::size_t i = 1; i < options.size(); ++i) EXPECT_LT(options[i - 1].name, options[i].name);
    const auto find = [&](const std::string& id) {
        for (const SpeechLanguageOption& option : options)
            if (option.id == id) return option;
        // A missing option comes back empty, so the comparisons below fail with a readable
        // difference.
        return SpeechLanguageOption{};
    };
    EXPECT_EQ(find("en-US"),
              (SpeechLanguageOption{"en-US", "English (United States)", SpeechLanguageOption::Status::installed}));
    EXPECT_EQ(find("fr-FR"),
              (SpeechLanguageOption{"fr-FR", "French (France)", SpeechLanguageOption::Status::unsupported}));
    EXPECT_EQ(find("zz-ZZ").name, "zz-ZZ");
}

TEST(SpeechLocales, RecognisesTheLanguageOfATranscript) {
    EXPECT_EQ(SpeechLocales::recognisedLanguage(
                  "we are filming the opening scene by the river this morning and the light is perfect for it", 0.8),
              "en");
    EXPECT_EQ(SpeechLocales::recognisedLanguage(
                  "nous tournons la scène d'ouverture au bord de la rivière ce matin et la lumière est parfaite", 0.8),
              "fr");
    EXPECT_EQ(SpeechLocales::recognisedLanguage("", 0.8), std::nullopt);
}

} // namespace
} // namespace tarnix
