#include <gtest/gtest.h>

#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

TEST(StudioSettings, NewStudioReadsItsDefaults) {
    StudioFixture studio;
    StudioStore& store = *studio.store;
    EXPECT_FALSE(store.facesEnabled());
    EXPECT_FALSE(store.askedPacks());
    EXPECT_FALSE(store.indexingPaused());
    EXPECT_EQ(store.stacksOnIndex(), std::nullopt);
    EXPECT_TRUE(store.prepNotice());
    EXPECT_EQ(store.audioInput(), std::nullopt);
    EXPECT_EQ(store.speechLanguage(), std::nullopt);
    EXPECT_EQ(store.faceCuts(), StudioStore::FaceCuts{});
    EXPECT_EQ(store.facesCheckedModel(), std::nullopt);
    // Without the studio row every read falls back the same way.
    studio.sql->run("DELETE FROM studio");
    EXPECT_TRUE(store.prepNotice());
    EXPECT_FALSE(store.facesEnabled());
    store.setFacesEnabled(true);  // changes nothing and raises nothing
    EXPECT_FALSE(store.facesEnabled());
}

TEST(StudioSettings, WritesReadBack) {
    StudioFixture studio;
    StudioStore& store = *studio.store;
    store.setFacesEnabled(true);
    store.markAskedPacks();
    store.setIndexingPaused(true);
    store.setStacksOnIndex(false);
    store.setPrepNotice(false);
    store.setAudioInput("mic-2");
    store.setFacesCheckedModel("dlib");
    const float odd = 0.1f;
    store.setFaceCuts({odd, std::nullopt});
    EXPECT_TRUE(store.facesEnabled());
    EXPECT_TRUE(store.askedPacks());
    EXPECT_TRUE(store.indexingPaused());
    EXPECT_EQ(store.stacksOnIndex(), false);
    EXPECT_FALSE(store.prepNotice());
    EXPECT_EQ(store.audioInput(), "mic-2");
    EXPECT_EQ(store.facesCheckedModel(), "dlib");
    EXPECT_EQ(store.faceCuts(), (StudioStore::FaceCuts{odd, std::nullopt}));
    EXPECT_EQ(studio.text("SELECT face_cluster_cut FROM studio"), "null");
    store.setAudioInput(std::nullopt);
    EXPECT_EQ(store.audioInput(), std::nullopt);
}

TEST(StudioSettings, ProjectLanguageOverridesTheStudios) {
    StudioFixture studio;
    StudioStore& store = *studio.store;
    const ProjectID a = studio.addProject("A"), b = studio.addProject("B");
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
        store.setSpeechLanguage(c.studioLanguage);
        store.setSpeechLanguage(c.projectLanguage, a);
        EXPECT_EQ(store.effectiveSpeechLanguage(a), c.effective);
    }
    store.setSpeechLanguage("auto");
    store.setSpeechLanguage("fr", a);
    store.setSpeechLanguage("fr", b);
    EXPECT_EQ(store.speechLanguagesInUse(), (std::set<std::string>{"fr"}));
    EXPECT_EQ(store.speechLanguage(ProjectID(99)), std::nullopt);
}

} // namespace
} // namespace tarnix
