/*
 * Checks the commands that create, rename, delete and relabel projects or take them in and out of
 * search, mainly for what they leave behind: the stored rows, the undo steps and the signals to
 * windows and search index. Each command is followed by undo, redo or a drain of the queue, and
 * then the store is read directly. The last case imports footage and gives it shots, faces and a
 * range in another project, so that undo and redo have a full set of dependent rows to remove and
 * restore.
 */
#include <gtest/gtest.h>

#include "core/footage/add_media.h"
#include "core/labels/label_commands.h"
#include "core/search/index_loader.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/project_commands.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shot_text.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "store/upkeep.h"
#include "store/usage.h"
#include "support/footage_fixture.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioService;

// The two references are bound to the service, so it has to be declared before them.
struct ProjectCommandsTest : ::testing::Test {
    void SetUp() override { testing::quietLogs(); }

    StudioService service;
    Studio& studio = service.studio;
    StudioStore& store = *service.store;
};

TEST_F(ProjectCommandsTest, UndoingANewProjectRemovesItAndRedoBringsItBackUnderItsId) {
    const Project made = createProject(studio, "Day 1", {"interview", "exterior"}, false);
    EXPECT_EQ(project(store, made.id), made);
    EXPECT_EQ(studio.undoManager.undoActionName(), "New Project");

    studio.undoManager.undo();
    EXPECT_EQ(project(store, made.id), std::nullopt);
    EXPECT_EQ(studio.undoManager.redoActionName(), "New Project");

    studio.undoManager.redo();
    // Found under its first id and equal in full, labels and search setting included, so redo
    // restores the project instead of making a similar one.
    EXPECT_EQ(project(store, made.id), made);

    // Redo has to register an undo step again, or this second undo would have nothing to take
    // back.
    studio.undoManager.undo();
    EXPECT_TRUE(projects(store).empty()) << "undo and redo alternate";
}

TEST_F(ProjectCommandsTest, EachUndoOfARenameGoesBackOneName) {
    // Leaves three steps: the creation and two renames. The undos below give "Day One" and then
    // "Day 1", and the redo goes forward again to "Day One".
    const Project made = createProject(studio, "Day 1", {}, true);
    renameProject(studio, made.id, "Day One");
    renameProject(studio, made.id, "");
    EXPECT_EQ(project(store, made.id)->name, "") << "the name is stored as given";
    EXPECT_EQ(studio.undoManager.undoActionName(), "Rename Project");

    studio.undoManager.undo();
    EXPECT_EQ(project(store, made.id)->name, "Day One");
    studio.undoManager.undo();
    EXPECT_EQ(project(store, made.id)->name, "Day 1");
    studio.undoManager.redo();
    EXPECT_EQ(project(store, made.id)->name, "Day One");
}

TEST_F(ProjectCommandsTest, RenamingAnUnknownProjectChangesNothingAndLeavesNoStep) {
    renameProject(studio, ProjectID(404), "Nowhere");
    // A step for a rename that found no project would give the user an undo that does nothing.
    EXPECT_FALSE(studio.undoManager.canUndo());
    EXPECT_TRUE(projects(store).empty());
}

TEST_F(ProjectCommandsTest, DeletingAProjectForgetsEveryEarlierStepAndTellsTheWindows) {
    const Project kept = createProject(studio, "Kept", {}, true);
    const Project gone = createProject(studio, "Gone", {}, true);
    // A rename taken back leaves steps on both sides, the creations to undo and the rename to
    // redo, so the deletion has two stacks to clear.
    renameProject(studio, kept.id, "Still kept");
    studio.undoManager.undo();
    ASSERT_TRUE(studio.undoManager.canRedo());

    int stacksCalls = 0;
    int indexCalls = 0;
    studio.onStacksChanged = [&] { ++stacksCalls; };
    studio.onIndexChanged = [&] { ++indexCalls; };
    // Cleared by hand, so that a true value afterwards can come just from the deletion. The
    // counters are read now for the same reason and must each rise by exactly one.
    indexLoader(studio).stale = false;
    const std::int64_t epoch = indexLoader(studio).epoch;
    const std::int64_t generationBefore = indexGeneration(studio);
    const std::int64_t stacksGeneration = studio.stacksGeneration;

    deleteProject(studio, gone.id);
    EXPECT_EQ(projects(store), std::vector<Project>{kept});
    // Even the steps of the project that stays are forgotten, because the deletion clears the
    // whole history and is not itself a step.
    EXPECT_FALSE(studio.undoManager.canUndo());
    EXPECT_FALSE(studio.undoManager.canRedo());
    EXPECT_TRUE(indexLoader(studio).stale);
    EXPECT_EQ(indexLoader(studio).epoch, epoch + 1);
    EXPECT_EQ(indexGeneration(studio), generationBefore + 1);
    EXPECT_EQ(studio.stacksGeneration, stacksGeneration + 1);
    EXPECT_EQ(indexCalls, 1);
    EXPECT_EQ(stacksCalls, 1);

    // An id that is gone already still clears and tells.
    deleteProject(studio, gone.id);
    EXPECT_EQ(indexCalls, 2);
    EXPECT_EQ(stacksCalls, 2);
}

TEST_F(ProjectCommandsTest, TakingAProjectInAndOutOfSearchInvalidatesTheIndexWithoutAStep) {
    const Project made = createProject(studio, "Day 1", {}, true);
    int indexCalls = 0;
    studio.onIndexChanged = [&] { ++indexCalls; };
    // The third case has an id that no project has: it changes no row, but is timed and makes the
    // index stale like the others.
    const struct {
        ProjectID id;
        bool inSearch;
        const char* detail;
    } cases[] = {{made.id, false, "off"}, {made.id, true, "on"}, {ProjectID(404), false, "off"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        indexLoader(studio).stale = false;
        setProjectInSearch(studio, c.id, c.inSearch);
        service.queue.drain();
        EXPECT_EQ(recentTimings(store, "set_project_in_search", 1).at(0).detail, c.detail);
        EXPECT_TRUE(indexLoader(studio).stale);
        // Just the known project has a row to read back.
        if (c.id == made.id) {
            EXPECT_EQ(project(store, made.id)->inSearch, c.inSearch);
        }
    }
    EXPECT_EQ(indexCalls, 3);
    // The creation is still the latest step, so switching search on and off left nothing to undo.
    EXPECT_EQ(studio.undoManager.undoActionName(), "New Project");
}

TEST_F(ProjectCommandsTest, RefreshingAttributesRelabelsAndInvalidatesOnlyWhenAShotChanged) {
    const Project first = createProject(studio, "Day 1", {}, true);
    const Project second = createProject(studio, "Day 2", {}, true);
    for (const Project& made : {first, second}) {
        const ClipID clip =
            addClip(store, made.id, "/m/" + made.name + ".mov", std::nullopt, MediaKind::video, std::nullopt)->id;
        // Two shots for each clip, not labelled yet, so each project adds 2 to the counts below.
        replaceShots(store, clip,
                     {{{0, 1}, 0, std::vector<float>(StudioStore::vectorValues, 0.5f)},
                      {{1, 2}, 1, std::vector<float>(StudioStore::vectorValues, 0.5f)}});
        setIndexState(store, clip, IndexState::indexed, std::nullopt);
    }
    int indexCalls = 0;
    studio.onIndexChanged = [&] { ++indexCalls; };
    // The order matters, as each row builds on the labels left by those before. Project one gives
    // 2, then 0, then 2 when forced. The whole studio then finds just the second project's 2, then
    // 0, and 2 + 2 = 4 when forced. For the studio the detail stays "studio" even when forced.
    const struct {
        std::optional<ProjectID> project; // none: the studio
        bool force;
        std::int64_t count;
        std::optional<std::string> detail;
    } cases[] = {
        {first.id, false, 2, std::nullopt}, // never labelled
        {first.id, false, 0, std::nullopt}, {first.id, true, 2, "force"},
        {std::nullopt, false, 2, "studio"}, // the second project's shots
        {std::nullopt, false, 0, "studio"}, {std::nullopt, true, 4, "studio"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + (c.force ? " forced" : ""));
        indexLoader(studio).stale = false;
        const int callsBefore = indexCalls;
        const std::int64_t count = refreshAttributes(studio, c.project, c.force);
        EXPECT_EQ(count, c.count);
        // With no shot changed the index stays as it was and nobody is told, which spares a
        // needless reload.
        EXPECT_EQ(indexLoader(studio).stale, c.count > 0);
        EXPECT_EQ(indexCalls - callsBefore, c.count > 0 ? 1 : 0);
        service.queue.drain();
        EXPECT_EQ(recentTimings(store, "refresh_attributes", 1).at(0).detail, c.detail);
    }
    EXPECT_EQ(studio.undoManager.undoActionName(), "New Project");
}

TEST(ProjectCommands, RedoingANewProjectAnImportMadeBringsBackItsClipsAndTheirAnalysis) {
    testing::quietLogs();
    testing::FootageService service;
    Studio& studio = service.studio();
    StudioStore& store = service.store();
    testing::TempDir card;
    testing::writeFile(card / "Card" / "A001.mov");
    testing::writeFile(card / "Card" / "A002.mov");
    // No project is named, so the import makes one, and that is the step undone below.
    const MediaImport imported = addMedia(studio, {card / "Card"}, std::nullopt);
    ASSERT_TRUE(imported.createdProject);
    ASSERT_EQ(imported.added.size(), 2u);
    const ProjectID made = imported.project->id;
    const ClipID clip = imported.added[0].id;

    // Analysis as indexing leaves it, and a stack of another project holding
    // one of the shots.
    {
        StudioStore::Guard conn = store.connection();
        conn->run("INSERT INTO shot (clip_id, start, end, keyframe, embedding) VALUES (?, 0, 2, 1, x'00')", {clip});
        // Read at once, because the inserts that follow replace the last row id.
        const std::int64_t shot = conn->lastInsertRowId();
        conn->run("INSERT INTO frame (clip_id, time, embedding) VALUES (?, 1, x'01')", {clip});
        conn->run("INSERT INTO transcript (clip_id, start, end, text) VALUES (?, 0, 2, 'waves at sunset')", {clip});
        conn->run("INSERT INTO face (clip_id, shot_id, time, x, y, w, h, quality, model, embedding) VALUES (?, ?, 1, "
                  "0, 0, 1, 1, 1, 'm', x'02')",
                  {clip, shot});
        const ProjectID other = createProject(store, "Selects", {}, true).id;
        conn->run("INSERT INTO stack (project_id, name, position) VALUES (?, 'Best', 0)", {other});
        // The range belongs to another project but holds a shot of this one, so undoing the import
        // has to reach beyond its own project. The stack's id is read before this insert runs.
        conn->run("INSERT INTO range (stack_id, shot_id, in_s, out_s, position) VALUES (?, ?, 0, 1, 0)",
                  {conn->lastInsertRowId(), shot});
    }
    // The shot inserted above is the first in a new store, so its id is 1.
    writeShotAttributes(store, ShotID(1), {{"sharpness", 0.5}}, {{"text", "lighthouse"}});
    service.service.queue.drain();
    // The timing table is left out because commands add rows to it as they go; the rest must match
    // exactly after the redo.
    const auto before = contents(store, {"timing"});
    const std::vector<Clip> clips = clipsIn(store, made);

    ASSERT_EQ(studio.undoManager.undoActionName(), "New Project");
    studio.undoManager.undo();
    EXPECT_EQ(project(store, made), std::nullopt);
    // Qualified because the local variable clip hides the function of that name.
    EXPECT_EQ(tarnix::clip(store, clip), std::nullopt);
    EXPECT_TRUE(searchShotText(store, "lighthouse").empty());
    // The other project's range went with the shot it was cut from.
    EXPECT_EQ(store.connection()->int64Column("SELECT COUNT(*) FROM range"), std::vector<std::int64_t>{0});

    studio.undoManager.redo();
    EXPECT_EQ(project(store, made), imported.project);
    EXPECT_EQ(clipsIn(store, made), clips);
    // The whole store is compared, so a table that undo empties and redo forgets would show here
    // without being named.
    EXPECT_EQ(contents(store, {"timing"}), before) << "shots, frames, transcripts, faces and ranges come back";
    EXPECT_EQ(searchShotText(store, "lighthouse").size(), 1u) << "and so do the words of the shot";

    studio.undoManager.undo();
    EXPECT_EQ(project(store, made), std::nullopt) << "undo and redo keep alternating";
}

} // namespace
} // namespace tarnix
