/*
 * Checks how a project's clips are laid out as a day: one lane for each camera, one for sound, and
 * a count of the clips without a time. The fixture writes clips with their shots into a studio
 * store, and the tests read the sheet back through day, which works from the search index. One
 * test covers what is shown or left out, the other a clip that is finished after the index was
 * loaded.
 */
#include <gtest/gtest.h>

#include "core/search/index_refresh.h"
#include "core/selects/day_view.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/rules.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "support/studio_fixture.h"

namespace tarnix::testing {
namespace {

// The references and the project are initialised from the service, so it has to stay the first
// member.
struct DayViewTest : ::testing::Test {
    void SetUp() override { quietLogs(); }

    StudioService service;
    Studio& studio = service.studio;
    StudioStore& store = *service.store;
    ProjectID project = createProject(store, "Shoot", {}, true).id;

    ClipID clipOf(const std::string& name, MediaKind kind, const std::optional<std::string>& model,
                  std::optional<double> recorded, std::int64_t shots) {
        // The shots, if there are any, are stored before the clip is marked as indexed.
        const ClipID id = addClip(store, project, "/footage/" + name, std::nullopt, kind, 1)->id;
        updateClipProbe(store, id, 60, 25, 16, 16, kind, kind == MediaKind::audio, model,
                        recorded ? std::optional<Date>(Date{*recorded}) : std::nullopt);
        std::vector<NewShot> made;
        // Shots are one second long and follow each other: 0 to 1, 1 to 2 and so on. They all
        // share one vector, as the layout does not depend on looks.
        for (std::int64_t k = 0; k < shots; ++k)
            made.push_back({{static_cast<double>(k), k + 1.0}, 0, std::vector<float>(StudioStore::vectorValues, 0.5f)});
        // With a count of 0 the clip is marked as indexed but has no shots, and such a clip does
        // not appear on the sheet.
        if (!made.empty()) replaceShots(store, id, made);
        setIndexState(store, id, IndexState::indexed, std::nullopt);
        return id;
    }
};

TEST_F(DayViewTest, LaysOutTheClipsTheIndexHoldsWithoutPhotosOrExcludedClips) {
    constexpr double ten = 1714557600; // 2024-05-01 10:00 UTC
    const ClipID camera = clipOf("a.mov", MediaKind::video, "FX6", ten, 2);
    clipOf("b.wav", MediaKind::audio, std::nullopt, ten + 300, 1);
    clipOf("c.jpg", MediaKind::photo, std::nullopt, ten, 1);
    clipOf("d.mov", MediaKind::video, "FX6", ten, 0);
    clipOf("e.mov", MediaKind::video, std::nullopt, std::nullopt, 1);
    setExcluded(store, true, std::nullopt, clipOf("f.mov", MediaKind::video, "FX6", ten, 3));
    // A clip whose shots are all rejected still lies on its lane, every shot counted.
    const ClipID rejected = clipOf("g.mov", MediaKind::video, "FX6", ten + 600, 2);
    std::vector<ShotID> ids;
    for (const Shot& shot : shots(store, rejected)) ids.push_back(shot.id);
    setShotsRejected(store, ids, true);

    const std::optional<DaySheet> sheet = tarnix::day(studio, project, std::nullopt);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->lanes.size(), 2u);
    EXPECT_EQ(sheet->lanes[0].name, "FX6");
    EXPECT_FALSE(sheet->lanes[0].model);
    // Of the clips with this camera model, d.mov has no shots and f.mov is excluded, which leaves
    // a.mov and g.mov in order of time.
    ASSERT_EQ(sheet->lanes[0].clips.size(), 2u);
    EXPECT_EQ(sheet->lanes[0].clips[0].clip, camera);
    EXPECT_EQ(sheet->lanes[0].clips[1].clip, rejected);
    // Two shots of a.mov and the two rejected ones of g.mov.
    EXPECT_EQ(sheet->lanes[0].shotCount(), 4);
    EXPECT_EQ(sheet->lanes[1].name, "Sound");
    // This is e.mov, which has a shot but no recording time.
    EXPECT_EQ(sheet->untimed, 1);

    Clip unnamed;
    unnamed.kind = MediaKind::photo;
    // A clip with neither label nor model falls back to a fixed name; when both are set, the label
    // wins over the model.
    EXPECT_EQ(laneName(unnamed), "Camera");
    unnamed.cameraLabel = "B cam";
    unnamed.cameraModel = "FX6";
    EXPECT_EQ(laneName(unnamed), "B cam");
}

TEST_F(DayViewTest, SeesClipsTheIndexerFinishedSinceTheIndexWasLoaded) {
    constexpr double ten = 1714557600; // 2024-05-01 10:00 UTC
    clipOf("a.mov", MediaKind::video, "FX6", ten, 1);
    // This first call also loads the index, so it has to come before the second clip is written;
    // otherwise that clip would simply be loaded with the rest.
    ASSERT_EQ(tarnix::day(studio, project, std::nullopt)->lanes.at(0).clips.size(), 1u);

    // Finished by the indexer, its fold still waiting.
    const ClipID later = clipOf("b.mov", MediaKind::video, "FX6", ten + 60, 2);
    // Tells the studio about the clip without folding it in; the next call to day has to do that
    // before it lays out the lanes.
    clipFinished(studio, later);
    const std::optional<DaySheet> sheet = tarnix::day(studio, project, std::nullopt);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->lanes.at(0).clips.size(), 2u);
    EXPECT_EQ(sheet->lanes[0].clips[1].clip, later);
    EXPECT_EQ(sheet->lanes[0].shotCount(), 3);
}

} // namespace
} // namespace tarnix::testing
