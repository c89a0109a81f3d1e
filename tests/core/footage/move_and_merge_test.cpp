/*
 * Checks how the search scope is read and changed, and how clips and projects are moved and
 * merged, by what each call leaves behind: rows, the undo step, logged command lines and marks on
 * the index. Rows are set up through the store, while the calls under test mostly go through the
 * studio, whose change callbacks the fixture counts. The move and merge tests act, check, undo to
 * see the old state come back, then redo. A merge, or a move to an existing project, that finds
 * nothing to do must leave no undo step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/footage/merge_projects.h"
#include "core/footage/move_clips.h"
#include "core/footage/search_scope.h"
#include "store/clips.h"
#include "store/focus.h"
#include "store/projects.h"
#include "store/stacks.h"
#include "store/studio_store.h"
#include "support/footage_fixture.h"

namespace tarnix {
namespace {

using testing::FootageService;

struct ProjectsArrangementTest : ::testing::Test {
    void SetUp() override {
        testing::quietLogs();
        // Both callbacks only count, so a test can tell a call that marked the index from one that
        // left it alone. Creating projects through the store leaves the index count at 0, which is
        // why tests need no reset after their setup.
        studio.onIndexChanged = [this] { ++indexChanges; };
        studio.onStacksChanged = [this] { ++stackChanges; };
    }

    // Has to stay above the two references, which are bound from it: members are initialised in
    // the order they are declared.
    FootageService footage;
    Studio& studio = footage.studio();
    StudioStore& store = footage.store();
    int indexChanges = 0;
    int stackChanges = 0;

    ClipID addAt(ProjectID project, const std::string& path) {
        return addClip(store, project, path, std::nullopt, MediaKind::video, std::nullopt)->id;
    }
    ProjectID projectOf(ClipID id) { return clip(store, id)->projectID; }
    // Taken as a mark before an action, so that a later search of the log can skip the lines that
    // were there already.
    std::size_t commandLines() { return testing::loggedIn("commands").size(); }
};

TEST_F(ProjectsArrangementTest, ScopeReadsFocusAndCurrentProjectTogether) {
    // With no current project the scope widens to everything, although an unset focus reads as
    // project.
    EXPECT_EQ(searchScope(studio), SearchScope{SearchScope::Everything{}}) << "a fresh studio";
    const Project day = createProject(store, "Day", {}, false);
    struct Case {
        SearchFocus focus;
        std::optional<ProjectID> current;
        SearchScope expected;
    };
    // The current project matters for picked too: without one the scope is Enabled, with one it is
    // Studio and carries that project's id. Only everything ignores it.
    const Case cases[] = {
        {SearchFocus::project, day.id, {SearchScope::Project{day.id}}},
        {SearchFocus::picked, std::nullopt, {SearchScope::Enabled{}}},
        {SearchFocus::picked, day.id, {SearchScope::Studio{day.id}}},
        {SearchFocus::everything, day.id, {SearchScope::Everything{}}},
    };
    for (const Case& c : cases) {
        setSearchFocus(store, c.focus);
        tarnix::setCurrentProject(store, c.current);
        EXPECT_EQ(searchScope(studio), c.expected) << toText(c.focus);
    }
    // The loop ended on everything, which would hide the effect of the deletion. Under picked, a
    // current project still counted would give Studio with the deleted id, while none gives
    // Enabled.
    setSearchFocus(store, SearchFocus::picked);
    deleteProject(store, day.id);
    EXPECT_EQ(searchScope(studio), SearchScope{SearchScope::Enabled{}}) << "a deleted current project is none";
}

TEST_F(ProjectsArrangementTest, ScopeChangesMarkTheIndexOnlyWhenTheSearchedProjectsMayChange) {
    const Project a = createProject(store, "A", {}, false);
    const Project b = createProject(store, "B", {}, false);

    setScope(studio, SearchFocus::project);
    EXPECT_EQ(indexChanges, 0) << "an unset focus already reads as project";
    // From here the count goes 1 for picked, 2 for A made current, still 2 for A again, 3 for
    // everything, and still 3 for B, because the searched projects stay the same.
    setScope(studio, SearchFocus::picked);
    EXPECT_EQ(indexChanges, 1);
    EXPECT_EQ(searchFocus(store), SearchFocus::picked);

    setCurrentProject(studio, a.id);
    EXPECT_EQ(indexChanges, 2);
    EXPECT_EQ(currentProject(store), a.id);
    setCurrentProject(studio, a.id);
    EXPECT_EQ(indexChanges, 2) << "making it current again only stamps when it was opened";
    // The repeated call is not a plain no-op: the opening time is written even though the index is
    // left alone.
    EXPECT_TRUE(project(store, a.id)->openedAt.has_value());

    setScope(studio, SearchFocus::everything);
    EXPECT_EQ(indexChanges, 3);
    setCurrentProject(studio, b.id);
    EXPECT_EQ(currentProject(store), b.id);
    EXPECT_EQ(indexChanges, 3) << "everything does not depend on the current project";
    // Clearing twice shows that having no current project is accepted as a starting state as well.
    setCurrentProject(studio, std::nullopt);
    setCurrentProject(studio, std::nullopt);
    EXPECT_EQ(currentProject(store), std::nullopt);
    EXPECT_TRUE(testing::loggedStartingWith("set_scope "));
}

TEST_F(ProjectsArrangementTest, ClipsMovedOutOfThreeProjectsGoBackOnUndo) {
    const Project a = createProject(store, "A", {}, false);
    const Project b = createProject(store, "B", {}, false);
    const Project c = createProject(store, "C", {}, false);
    const Project target = createProject(store, "Target", {}, false);
    const ClipID fromA = addAt(a.id, "/card/a.mov");
    const ClipID fromB = addAt(b.id, "/card/b.mov");
    const ClipID fromC = addAt(c.id, "/card/c.mov");
    // Shares its path with a clip the target already holds, so it can't be moved there; a project
    // keeps one clip per path here.
    const ClipID clash = addAt(c.id, "/card/same.mov");
    addAt(target.id, "/card/same.mov");
    const ClipID already = addAt(target.id, "/card/t.mov");

    const std::size_t before = commandLines();
    EXPECT_EQ(moveClips(studio, {fromA, fromB, fromC}, target.id), 3);
    EXPECT_TRUE(testing::commandLoggedSince(before, "move_clips ")) << "timed";
    bool detail = false;
    for (const std::string& line : testing::loggedIn("commands"))
        detail = detail || (line.starts_with("move_clips ") && line.ends_with(" 3 clips"));
    EXPECT_TRUE(detail) << "the timing detail counts the clips asked for";
    const std::vector<std::string> lines = testing::loggedIn("commands");
    // Counting starts at the mark, so refreshes from the setup are left out. The four are A, B, C
    // and Target: one per project touched, not one per clip and side, which would make six.
    EXPECT_EQ(std::count_if(lines.begin() + std::ptrdiff_t(before), lines.end(),
                            [](const std::string& line) { return line.starts_with("refresh_attributes "); }),
              4)
        << "each project the clips left or entered, once";
    EXPECT_EQ(studio.undoManager.undoActionName(), "Move Clips");

    // One undo sends three clips back to three different projects, so the step has to remember an
    // origin for each clip rather than one for the whole move.
    studio.undoManager.undo();
    EXPECT_EQ(projectOf(fromA), a.id);
    EXPECT_EQ(projectOf(fromB), b.id);
    EXPECT_EQ(projectOf(fromC), c.id);
    studio.undoManager.redo();
    EXPECT_EQ(projectOf(fromC), target.id);

    // Already there, unknown, or a path the target holds: nothing moves and
    // no step is offered.
    studio.undoManager.removeAllActions();
    // The undo history was emptied just before, so canUndo can only speak for this call. Each of
    // the three ids fails to move for its own reason, and the result counts moved clips, hence 0.
    EXPECT_EQ(moveClips(studio, {already, ClipID(999), clash}, target.id), 0);
    EXPECT_FALSE(studio.undoManager.canUndo());
    EXPECT_EQ(moveClips(studio, {}, target.id), 0);
    // An unknown target is refused with an error, unlike an unknown clip, which is passed over. If
    // nothing is thrown, ADD_FAILURE fails the test, and the last check shows that the clip stayed
    // where it was.
    try {
        moveClips(studio, {clash}, ProjectID(404));
        ADD_FAILURE() << "clips moved into a project that does not exist";
    } catch (const Error& refused) {
        EXPECT_STREQ(refused.what(), "There is no project 404.");
    }
    EXPECT_EQ(projectOf(clash), c.id);
}

TEST_F(ProjectsArrangementTest, ANewProjectForMovedClipsBecomesCurrentAndUndoesAway) {
    const Project a = createProject(store, "A", {}, false);
    const ClipID moved = addAt(a.id, "/card/a.mov");
    tarnix::setCurrentProject(store, a.id);

    const Project made = moveClipsToNewProject(studio, {moved}, "Selects");
    EXPECT_EQ(made.name, "Selects");
    EXPECT_EQ(projectOf(moved), made.id);
    EXPECT_EQ(currentProject(store), made.id);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Make a New Project");
    EXPECT_GE(indexChanges, 1);

    // The whole action is one step: undo returns the clip, makes A current again and removes the
    // new project. Redo has to restore the project under its old id, since the clip and the
    // current-project setting both refer to it.
    studio.undoManager.undo();
    EXPECT_EQ(projectOf(moved), a.id);
    EXPECT_EQ(currentProject(store), a.id);
    EXPECT_EQ(project(store, made.id), std::nullopt);

    studio.undoManager.redo();
    EXPECT_EQ(project(store, made.id)->name, "Selects") << "back under the same id";
    EXPECT_EQ(projectOf(moved), made.id);
    EXPECT_EQ(currentProject(store), made.id);
}

TEST_F(ProjectsArrangementTest, ANewProjectIsMadeEvenWhenNoClipCanMove) {
    const Project a = createProject(store, "A", {}, false);
    tarnix::setCurrentProject(store, a.id);
    const Project made = moveClipsToNewProject(studio, {ClipID(999)}, "Nothing");
    EXPECT_EQ(currentProject(store), made.id);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Make a New Project");
    studio.undoManager.undo();
    EXPECT_EQ(project(store, made.id), std::nullopt);
    EXPECT_EQ(currentProject(store), std::nullopt) << "nothing moved, so no earlier project is made current";
}

TEST_F(ProjectsArrangementTest, MergingFoldsClipsAndStacksInAndUndoBringsTheProjectsBack) {
    const Project into = createProject(store, "Into", {}, true);
    // Given a value of its own here so that comparing the whole row after undo would notice a
    // project brought back with only its id and name.
    const Project first = createProject(store, "First", {"dusk"}, false);
    const Project second = createProject(store, "Second", {}, false);
    const Project empty = createProject(store, "Empty", {}, false);
    const ClipID a = addAt(first.id, "/card/a.mov");
    const ClipID dup = addAt(second.id, "/card/same.mov");
    addAt(into.id, "/card/same.mov");
    const ClipID b = addAt(second.id, "/card/b.mov");
    const Stack stack = insertStack(store, first.id, "Picks", std::nullopt);
    tarnix::setCurrentProject(store, first.id);

    const std::size_t before = commandLines();
    // The list also names the target itself, an unknown project and First a second time; these
    // must be passed over without an error. First and Empty end up holding nothing and are
    // deleted, while Second stays because its clip clashes with a path in the target.
    mergeProjects(studio, {first.id, into.id, second.id, empty.id, ProjectID(404), first.id}, into.id);
    EXPECT_TRUE(testing::commandLoggedSince(before, "merge_projects "));
    EXPECT_EQ(projectOf(a), into.id);
    EXPECT_EQ(projectOf(b), into.id);
    EXPECT_EQ(projectOf(dup), second.id) << "the target already holds its path";
    EXPECT_EQ(tarnix::stack(store, stack.id)->projectID, into.id);
    EXPECT_EQ(project(store, first.id), std::nullopt);
    EXPECT_EQ(project(store, empty.id), std::nullopt);
    EXPECT_TRUE(project(store, second.id).has_value()) << "it still holds a clip";
    EXPECT_EQ(currentProject(store), into.id) << "the current project was merged away";
    EXPECT_EQ(project(store, into.id)->name, "Into");
    EXPECT_EQ(studio.undoManager.undoActionName(), "Merge Projects");
    EXPECT_GE(indexChanges, 1);
    EXPECT_GE(stackChanges, 1);

    studio.undoManager.undo();
    // Whole rows are compared, so a merged project has to come back exactly as it was, including
    // the empty one that no clip leads back to.
    EXPECT_EQ(project(store, first.id), first);
    EXPECT_EQ(project(store, empty.id), empty);
    EXPECT_EQ(projectOf(a), first.id);
    EXPECT_EQ(projectOf(b), second.id);
    EXPECT_EQ(tarnix::stack(store, stack.id)->projectID, first.id);
    EXPECT_EQ(currentProject(store), first.id);

    studio.undoManager.redo();
    EXPECT_EQ(project(store, first.id), std::nullopt);
    EXPECT_EQ(currentProject(store), into.id);
}

TEST_F(ProjectsArrangementTest, MergingOnlyTheTargetDoesNothing) {
    const Project into = createProject(store, "Into", {}, true);
    const std::size_t before = commandLines();
    mergeProjects(studio, {into.id}, into.id);
    mergeProjects(studio, {}, into.id);
    EXPECT_FALSE(studio.undoManager.canUndo());
    EXPECT_EQ(indexChanges, 0);
    bool counted = false;
    // The logged count is of the projects asked for, not merged: the list with only the target
    // still logs 1, though nothing happens. The loop reads the whole log, so the check since the
    // mark is needed as well.
    for (const std::string& line : testing::loggedIn("commands"))
        counted = counted || (line.starts_with("merge_projects ") && line.ends_with(" 1 projects"));
    EXPECT_TRUE(counted && testing::commandLoggedSince(before, "merge_projects "));
}

} // namespace
} // namespace tarnix
