/*
 * Drives the project and scope tools in-process, with no server or socket, and checks both the
 * JSON they answer and what the store holds afterwards. Tests seed projects and clips straight
 * through the store functions, then call tools by name through the ToolCalls mix-in. Tools and
 * store share one StudioService, so a write on either side shows on the other. A failed call
 * arrives as an exception, whose sentence refusal() hands back for comparison.
 */
#include <gtest/gtest.h>

#include "serve/mcp_tools.h"
#include "serve_fixture.h"
#include "store/clips.h"
#include "store/focus.h"
#include "store/projects.h"

namespace tarnix::testing {
namespace {

// ToolCalls casts itself to this type to reach `studio`, so a member of that name has to stay
// accessible here.
struct ProjectsToolsTest : ::testing::Test, ToolCalls<ProjectsToolsTest> {
    void SetUp() override { quietLogs(); }

    // Must stay declared before the two references below: members are initialised in declaration
    // order, and both bind to parts of it.
    StudioService service;
    Studio& studio = service.studio;
    StudioStore& store = *service.store;

    // The result is dereferenced without a check, so callers give each clip in a test its own
    // path.
    ClipID addAt(ProjectID project, const std::string& path) {
        return tarnix::addClip(store, project, path, std::nullopt, MediaKind::video, std::nullopt)->id;
    }
};

TEST_F(ProjectsToolsTest, ProjectsSayWhichIsCurrentAndWhenEachWasShot) {
    EXPECT_EQ(call("projects"), (nlohmann::json{{"projects", nlohmann::json::array()}}));

    const Project dated = createProject(store, "Dated", {}, true);
    const Project bare = createProject(store, "Bare", {}, false);
    const ClipID early = addAt(dated.id, "/card/a.mov");
    const ClipID late = addAt(dated.id, "/card/b.mov");
    // 2026-07-24T14:12:00Z and a fraction of a second, two hours later.
    updateClipProbe(store, early, 1, 25, 16, 16, MediaKind::video, false, std::nullopt, Date{1784902320.4});
    // The second date is 7200 seconds after the whole part of the first, hence 16:12 against
    // 14:12. The .4 on the first must not show in `shotFrom`, which is written in whole seconds.
    updateClipProbe(store, late, 1, 25, 16, 16, MediaKind::video, false, std::nullopt, Date{1784909520});
    // This clip is never probed, so it has no date: Bare holds a clip and still answers null for
    // both ends.
    addAt(bare.id, "/card/c.mov");

    // Has to run before setCurrentProject: creating projects selects none of them, and the flag is
    // then false, not absent.
    EXPECT_EQ(call("projects")["projects"][0]["current"], false) << "no current project";
    setCurrentProject(store, bare.id);
    const nlohmann::json expected{{"projects",
                                   {{{"id", dated.id.raw},
                                     {"name", "Dated"},
                                     {"inSearch", true},
                                     {"current", false},
                                     {"shotFrom", "2026-07-24T14:12:00Z"},
                                     {"shotTo", "2026-07-24T16:12:00Z"}},
                                    {{"id", bare.id.raw},
                                     {"name", "Bare"},
                                     {"inSearch", false},
                                     {"current", true},
                                     {"shotFrom", nullptr},
                                     {"shotTo", nullptr}}}}};
    EXPECT_EQ(call("projects"), expected);
}

TEST_F(ProjectsToolsTest, ScopeIsReadAndSetByItsWords) {
    EXPECT_EQ(call("scope"), (nlohmann::json{{"focus", "project"}, {"current", nullptr}}));
    const Project day = createProject(store, "Day", {}, false);
    // The focus can be set to picked while no project is current; the two settings are
    // independent.
    EXPECT_EQ(call("set_scope", {{"focus", "picked"}}), MCPTools::ok());
    EXPECT_EQ(call("set_current_project", {{"project", day.id.raw}}), MCPTools::ok());
    EXPECT_EQ(call("scope"), (nlohmann::json{{"focus", "picked"}, {"current", day.id.raw}}));
    // The bare ok says nothing about the new value, so the flag, created false, is read back from
    // the store.
    EXPECT_EQ(call("set_project_in_search", {{"project", day.id.raw}, {"inSearch", true}}), MCPTools::ok());
    EXPECT_TRUE(project(store, day.id)->inSearch);
}

TEST_F(ProjectsToolsTest, MovingAndMergingAnswerWhatTheyDid) {
    const Project a = createProject(store, "A", {}, false);
    const Project b = createProject(store, "B", {}, false);
    const ClipID one = addAt(a.id, "/card/1.mov");
    const ClipID two = addAt(a.id, "/card/2.mov");
    // Two known ids and one unknown: the call fails and names the unknown one. The same two clips
    // are then moved without it.
    EXPECT_EQ(refusal("move_clips", {{"clips", {one.raw, two.raw, 999}}, {"project", b.id.raw}}),
              "There is no clip 999.");
    EXPECT_EQ(call("move_clips", {{"clips", {one.raw, two.raw}}, {"project", b.id.raw}}),
              (nlohmann::json{{"moved", 2}}));
    // Sends both clips back where they started, so `one` has gone from A to B to A, and B itself
    // is gone.
    EXPECT_EQ(call("merge_projects", {{"projects", {b.id.raw}}, {"into", a.id.raw}}), MCPTools::ok());
    EXPECT_EQ(clip(store, one)->projectID, a.id);
    EXPECT_EQ(project(store, b.id), std::nullopt);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Merge Projects");
}

TEST_F(ProjectsToolsTest, RefusesArgumentsBeforeAnythingRuns) {
    struct Case {
        std::string tool;
        nlohmann::json arguments;
        std::string refusal;
    };
    // No project exists in this test, so id 1 is unknown. Focus words are case-sensitive, and a
    // missing focus gets a different sentence from an unknown word. The move_clips and
    // merge_projects rows also lack their target, yet the list is what gets reported, so the order
    // of the checks matters here.
    const Case cases[] = {
        {"set_scope", {{"focus", "Project"}}, "focus is required and must be project, picked or everything"},
        {"set_scope", nlohmann::json::object(), "focus is required and must be a non-empty string"},
        {"set_project_in_search", {{"project", 1}, {"inSearch", "true"}}, "inSearch is required and must be a boolean"},
        {"move_clips",
         {{"clips", nlohmann::json::array()}},
         "clips is required and must be a non-empty array of integers"},
        {"merge_projects", {{"projects", {1}}}, "There is no project 1."},
        {"set_current_project", nlohmann::json::object(), "project is required and must be an integer"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.tool, c.arguments), c.refusal) << c.tool;
    // Still the default focus of a new store, after both set_scope calls were refused.
    EXPECT_EQ(searchFocus(store), SearchFocus::project);
}

} // namespace
} // namespace tarnix::testing
