/*
 * Runs refreshProjectAttributes over two projects that hold two indexed shots apiece, and checks
 * both the count it returns and the detail stored with its timing. The cases share one store and
 * run in order, so an expected count depends on the labels left by the runs before it.
 */
#include <gtest/gtest.h>

#include "core/labels/label_commands.h"
#include "core/studio/project_commands.h"
#include "store/clips.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "store/usage.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

// Two indexed shots in the project.
void addIndexedShots(StudioStore& store, ProjectID project) {
    // The project's raw id goes into the path, so the two projects get clips with different paths.
    const ClipID clip = addClip(store, project, "/m/" + std::to_string(project.raw) + ".mov", std::nullopt,
                                MediaKind::video, std::nullopt)
                            ->id;
    replaceShots(store, clip,
                 {{{0, 1}, 0, std::vector<float>(StudioStore::vectorValues, 0.5f)},
                  {{1, 2}, 1, std::vector<float>(StudioStore::vectorValues, 0.5f)}});
    setIndexState(store, clip, IndexState::indexed, std::nullopt);
}

TEST(RefreshProjectAttributes, ForcedRelabelsEveryShotOfThatProjectOnlyAndIsTimedAsForce) {
    testing::quietLogs();
    testing::StudioService service;
    Studio& studio = service.studio;
    StudioStore& store = *service.store;
    const Project first = createProject(studio, "Day 1", {}, true);
    const Project second = createProject(studio, "Day 2", {}, true);
    addIndexedShots(store, first.id);
    addIndexedShots(store, second.id);
    // This first run makes the opening case return 0. The second project stays unlabelled, so its
    // later count of 2 shows that the forced run on the first one did not reach it.
    ASSERT_EQ(refreshProjectAttributes(studio, first.id, false), 2) << "never labelled";

    const struct {
        ProjectID project;
        bool force;
        std::int64_t relabelled;
        std::optional<std::string> detail;
    } cases[] = {
        {first.id, false, 0, std::nullopt}, // labelled with the vocabulary in force
        {first.id, true, 2, "force"},
        {second.id, false, 2, std::nullopt}, // the forced runs left it alone
        {ProjectID{404}, true, 0, "force"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.project.raw) + (c.force ? " forced" : ""));
        EXPECT_EQ(refreshProjectAttributes(studio, c.project, c.force), c.relabelled);
        // The queue is drained before the newest timing is read, so the row belongs to the run
        // just made.
        service.queue.drain();
        EXPECT_EQ(recentTimings(store, "refresh_attributes", 1).at(0).detail, c.detail);
    }
}

} // namespace
} // namespace tarnix
