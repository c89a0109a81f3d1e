/*
 * Exercises the studio's settings through their getters and setters: what a new studio answers,
 * what comes back after a write, and how a project's speech language takes precedence over the
 * studio's. The values live in the single studio row and in the project rows, and the fixture's
 * second connection is used to remove or inspect them directly.
 */
#include <gtest/gtest.h>

#include "store/settings.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

// An unset optional setting reads as nullopt, which keeps "never chosen" apart from a choice of
// false or of an empty text.
TEST(StudioSettings, NewStudioReadsItsDefaults) {
    StudioFixture studio;
    StudioStore& store = *studio.store;
    EXPECT_FALSE(facesEnabled(store));
    EXPECT_FALSE(askedPacks(store));
    EXPECT_FALSE(indexingPaused(store));
    EXPECT_EQ(stacksOnIndex(store), std::nullopt);
    EXPECT_TRUE(prepNotice(store));
    EXPECT_EQ(audioInput(store), std::nullopt);
    EXPECT_EQ(speechLanguage(store), std::nullopt);
    EXPECT_EQ(faceCuts(store), FaceCuts{});
    EXPECT_EQ(facesCheckedModel(store), std::nullopt);
    // Without the studio row every read falls back the same way.
    studio.sql->run("DELETE FROM studio");
    EXPECT_TRUE(prepNotice(store));
    EXPECT_FALSE(facesEnabled(store));
    setFacesEnabled(store, true); // changes nothing and raises nothing
    EXPECT_FALSE(facesEnabled(store));
}

// The values written differ from the defaults, so a setter that did nothing would be noticed.
TEST(StudioSettings, WritesReadBack) {
    StudioFixture studio;
    StudioStore& store = *studio.store;
    setFacesEnabled(store, true);
    markAskedPacks(store);
    setIndexingPaused(store, true);
    setStacksOnIndex(store, false);
    setPrepNotice(store, false);
    setAudioInput(store, "mic-2");
    setFacesCheckedModel(store, "dlib");
    // 0.1 has no exact binary form. It must come back as the very same float, which a detour
    // through rounded text could spoil.
    const float odd = 0.1f;
    setFaceCuts(store, {odd, std::nullopt});
    EXPECT_TRUE(facesEnabled(store));
    EXPECT_TRUE(askedPacks(store));
    EXPECT_TRUE(indexingPaused(store));
    EXPECT_EQ(stacksOnIndex(store), false);
    EXPECT_FALSE(prepNotice(store));
    EXPECT_EQ(audioInput(store), "mic-2");
    EXPECT_EQ(facesCheckedModel(store), "dlib");
    EXPECT_EQ(faceCuts(store), (FaceCuts{odd, std::nullopt}));
    // A cut that is not set is stored as NULL, not as 0, which would be a cut of its own.
    EXPECT_EQ(studio.text("SELECT face_cluster_cut FROM studio"), "null");
    setAudioInput(store, std::nullopt);
    EXPECT_EQ(audioInput(store), std::nullopt);
}

TEST(StudioSettings, ProjectLanguageOverridesTheStudios) {
    StudioFixture studio;
    StudioStore& store = *studio.store;
    const ProjectID a = studio.addProject("A"), b = studio.addProject("B");
    // A project's value wins whenever it is there, even when empty; without one the studio's
    // counts, and without either the answer is "auto".
    struct Case {
        std::optional<std::string> studioLanguage, projectLanguage;
        std::string effective;
    };
    const Case cases[] = {
        {"de", std::nullopt, "de"},
        {std::nullopt, std::nullopt, "auto"},
        {"de", "auto", "auto"},
        {"de", "", ""},
    };
    for (const Case& c : cases) {
        setSpeechLanguage(store, c.studioLanguage);
        setSpeechLanguage(store, c.projectLanguage, a);
        EXPECT_EQ(effectiveSpeechLanguage(store, a), c.effective);
    }
    setSpeechLanguage(store, "auto");
    setSpeechLanguage(store, "fr", a);
    setSpeechLanguage(store, "fr", b);
    // Both projects override the studio's "auto", so it is not in use, and the language they share
    // is listed once.
    EXPECT_EQ(speechLanguagesInUse(store), (std::set<std::string>{"fr"}));
    // An unknown project reads as having no language and raises nothing.
    EXPECT_EQ(speechLanguage(store, ProjectID(99)), std::nullopt);
}

} // namespace
} // namespace tarnix
