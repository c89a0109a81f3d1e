/*
 * Exercises the search focus and current project, the shoot dates of projects, and the moving of
 * clips and stacks from one project to another. The tests write through the store's functions and
 * read back either through their counterparts or straight from the tables, which shows what is
 * really stored where a reader falls back to a default. Two projects, A and B, give the moves a
 * source and a target.
 */
#include <gtest/gtest.h>

#include "store/clips.h"
#include "store/focus.h"
#include "store/projects.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

struct SearchFocusTest : ::testing::Test {
    StudioFixture studio;
    // Members are initialised in the order declared, so studio has to stay above this reference
    // and the two ids made from it.
    StudioStore& store = *studio.store;
    ProjectID project = studio.addProject("A");
    ProjectID other = studio.addProject("B");
};

TEST_F(SearchFocusTest, FocusReadsAsProjectUnlessAKnownTextIsStored) {
    EXPECT_EQ(searchFocus(store), SearchFocus::project);
    setSearchFocus(store, SearchFocus::everything);
    EXPECT_EQ(searchFocus(store), SearchFocus::everything);
    EXPECT_EQ(studio.text("SELECT focus FROM studio"), "everything");
    // The stored text is matched with its case, so this one is unknown and reads as the default
    // instead of failing.
    studio.sql->run("UPDATE studio SET focus = 'Everything'");
    EXPECT_EQ(searchFocus(store), SearchFocus::project);
}

TEST_F(SearchFocusTest, ADeletedCurrentProjectReadsAsNone) {
    EXPECT_EQ(currentProject(store), std::nullopt);
    setCurrentProject(store, other);
    EXPECT_EQ(currentProject(store), other);
    // The studio row keeps the id of the deleted project; it is the reader that finds no project
    // behind it and answers with none.
    studio.sql->run("DELETE FROM project WHERE id = ?", {other});
    EXPECT_EQ(currentProject(store), std::nullopt);
    EXPECT_EQ(studio.text("SELECT current_project FROM studio"), std::to_string(other.raw));
    setCurrentProject(store, project);
    setCurrentProject(store, std::nullopt);
    EXPECT_EQ(studio.text("SELECT current_project FROM studio"), "null");

    markOpened(store, project, Date{1234.5});
    EXPECT_EQ(tarnix::project(store, project)->openedAt, Date{1234.5});
}

TEST_F(SearchFocusTest, ShootSpansRunFromFirstToLastRecording) {
    // The days are added out of order, so the span must come from the earliest and latest dates,
    // not from the first and last rows.
    for (double day : {3.0, 1.0, 2.0}) {
        const ClipID clip = studio.addClip(project, "/m/" + std::to_string(day));
        updateClipProbe(store, clip, 1, 25, 1, 1, MediaKind::video, true, std::nullopt, Date{day * 86400});
    }
    // A clip without a recording date must not widen its project's span, and B, which holds no
    // other kind, gets no entry at all.
    studio.addClip(project, "/m/undated");
    studio.addClip(other, "/m/undated");
    const auto spans = shootSpans(store);
    EXPECT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans.at(project), (ShootSpan{Date{86400}, Date{3 * 86400}}));
}

TEST_F(SearchFocusTest, MovingClipsReportsOnlyThoseThatMoved) {
    const ClipID movable = studio.addClip(project, "/m/a.mov");
    const ClipID alreadyThere = studio.addClip(other, "/m/b.mov");
    const ClipID blocked = studio.addClip(project, "/m/c.mov");
    studio.addClip(other, "/m/c.mov");
    // The first three are passed over without failing the call: one is in the target already, one
    // does not exist, and one has a path the target already holds. The clip that can move comes
    // last, so a skipped one must not end the work.
    const auto moved = moveClips(store, {alreadyThere, ClipID(99), blocked, movable}, other);
    // Each entry pairs the clip with the project it left.
    EXPECT_EQ(moved, (std::vector<ClipMove>{{movable, project}}));
    EXPECT_EQ(clip(store, movable)->projectID, other);
    EXPECT_EQ(clip(store, blocked)->projectID, project);
    EXPECT_TRUE(moveClips(store, {}, other).empty());
}

TEST_F(SearchFocusTest, MovingIntoAMissingProjectMovesNothing) {
    const ClipID a = studio.addClip(project, "/m/a.mov");
    // An unknown clip is skipped, but an unknown target is an error.
    EXPECT_THROW(moveClips(store, {a}, ProjectID(99)), SQLiteError);
    EXPECT_EQ(clip(store, a)->projectID, project);
}

TEST_F(SearchFocusTest, StacksMoveWithTheirRanges) {
    for (const char* name : {"one", "two"})
        studio.sql->run("INSERT INTO stack (project_id, name, position) VALUES (?, ?, 3)", {project, name});
    const std::vector<StackID> stacks = stackIDs(store, project);
    ASSERT_EQ(stacks.size(), 2u);
    const ClipID clip = studio.addClip(project, "/m/a.mov");
    studio.sql->run("INSERT INTO shot (clip_id, start, end, keyframe, embedding) VALUES (?, 0, 1, 0, x'')", {clip});
    // The literal 1 is the id of the shot inserted just above, the first in this store.
    studio.sql->run("INSERT INTO range (stack_id, shot_id, in_s, out_s, position) VALUES (?, 1, 0, 1, 0)", {stacks[0]});
    moveStacks(store, {stacks[0], StackID(99)}, other);
    EXPECT_EQ(stackIDs(store, other), std::vector<StackID>{stacks[0]});
    EXPECT_EQ(stackIDs(store, project), std::vector<StackID>{stacks[1]});
    EXPECT_EQ(studio.text("SELECT stack_id || '/' || position FROM range"), std::to_string(stacks[0].raw) + "/0");
    // Both stacks were given position 3, and the moved one keeps it in its new project.
    EXPECT_EQ(studio.text("SELECT position FROM stack WHERE id = ?", {stacks[0]}), "3");
}

} // namespace
} // namespace tarnix
