/*
 * Edits a project's moments through the tools and checks each kind of answer against what the
 * studio then holds. A test sends JSON, compares the encoded answer, and often reads the moment
 * back, so an edit that is answered but not saved fails. A new project already has moments under
 * core/ keys, and the tests add their own beside them. Two of the refused edits are followed by a
 * comparison of the stored rows before and after. The later tests turn to the studio's switches,
 * alternates, stacks and the preparation summary.
 */
#include <gtest/gtest.h>

#include "core/coverage/project_moments.h"
#include "serve/mcp_tools.h"
#include "serve/tool_encoders.h"
#include "serve_fixture.h"
#include "store/clips.h"
#include "store/moments.h"
#include "store/projects.h"
#include "store/settings.h"
#include "store/shots.h"
#include "store/studio_store.h"

namespace tarnix::testing {
namespace {

// A project's Coverage read and edited through the tools.
struct CoverageToolsTest : ::testing::Test, ToolCalls<CoverageToolsTest> {
    void SetUp() override { quietLogs(); }

    // The order of these members matters: studio and store refer into server, and project is
    // created through store.
    ServerFixture server;
    Studio& studio = server.service.studio;
    StudioStore& store = *server.service.store;
    ProjectID project = createProject(store, "Shoot", {}, true).id;

    // Hides the base's call so that the project goes along with whatever a test passes. The
    // arguments must be an object or {}, which arrives as null and turns into an object when the
    // key is set. A refusal carries the project as well, as the last test shows with project 999.
    nlohmann::json call(std::string_view name, nlohmann::json arguments) {
        arguments["project"] = project.raw;
        return ToolCalls::call(name, std::move(arguments));
    }

    // Reads the moment afresh from the studio and encodes it with momentJSON, so it can be
    // compared directly with a tool's answer. A key that is not found gives JSON null, which is
    // how a test sees that a moment was removed.
    nlohmann::json listed(const std::string& key) {
        for (const Moment& each : moments(studio, project))
            if (each.key == key) return MCPTools::momentJSON(each);
        return nullptr;
    }
};

TEST_F(CoverageToolsTest, AddMomentClampsItsLimitAndPassesTheGivenWords) {
    struct Case {
        nlohmann::json limit;
        std::int64_t passed;
    };
    // Whole numbers below 1 are raised to 1. Whatever is not a whole number, such as 2.5, the
    // string "3" or null, counts as not given and yields the default of 6.
    const Case cases[] = {{0, 1}, {-3, 1}, {1, 1}, {2, 2}, {2.5, 6}, {"3", 6}, {nullptr, 6}};
    for (const Case& c : cases) {
        const nlohmann::json added = call("add_moment", {{"name", "Toast"}, {"limit", c.limit}});
        EXPECT_EQ(added["limit"], c.passed) << c.limit;
        // No query was passed, so the moment takes its name as the query.
        EXPECT_EQ(added["query"], "Toast");
    }
    const nlohmann::json added = call("add_moment", {{"name", "Speech"}, {"query", ""}, {"chapter", ""}});
    EXPECT_EQ(added["chapter"], "");
    EXPECT_EQ(added["own"], true);
    EXPECT_EQ(refusal("add_moment", {{"limit", 3}}), "name is required and must be a non-empty string");
    // A blank name is not empty, so it gets past the check that refused the missing one and meets
    // a later one with its own wording.
    EXPECT_EQ(refusal("add_moment", {{"name", " \n"}}), "a moment needs a name");
}

TEST_F(CoverageToolsTest, SetMomentOverlaysOnlyTheGivenFields) {
    const nlohmann::json own = call("add_moment", {{"name", "Toast"}, {"chapter", "reception"}, {"limit", 3}});
    const std::string key = own["key"];
    nlohmann::json edited = call("set_moment", {{"moment", key}, {"chapter", ""}, {"limit", 0}});
    // Starts as a copy of the first answer, so the fields that were not sent must come back
    // unchanged. The empty chapter clears the old one to null, and the limit of 0 is raised to 1,
    // as when adding.
    nlohmann::json expected = own;
    expected["chapter"] = nullptr;
    expected["limit"] = 1;
    EXPECT_EQ(edited, expected);
    EXPECT_EQ(listed(key), expected);

    edited = call("set_moment", {{"moment", "core/wide"}, {"name", "Wides"}});
    EXPECT_EQ(edited["name"], "Wides");
    EXPECT_EQ(listed("core/wide"), edited);

    // moments(store, ...) gives the stored rows, while moments(studio, ...) gives the list that
    // listed() searches. Comparing the rows shows that the refused edit wrote nothing.
    const std::vector<MomentRow> before = moments(store, project);
    EXPECT_EQ(refusal("set_moment", {{"moment", "core/nothing"}, {"name", "x"}}),
              "no moment core/nothing in this project");
    EXPECT_EQ(moments(store, project), before);
}

TEST_F(CoverageToolsTest, SetMomentsEditsTheDistinctRowsAsked) {
    // core/wide is named twice but edited and answered once. The words are matched with their
    // case: takes "all" is taken, while angles "All" is not read as all and comes out as best.
    const nlohmann::json answer = call(
        "set_moments",
        {{"moments", {"core/wide", "core/details", "core/wide"}}, {"takes", "all"}, {"angles", "All"}, {"limit", 2}});
    ASSERT_EQ(answer["moments"].size(), 2u);
    for (const nlohmann::json& moment : answer["moments"]) {
        EXPECT_EQ(moment["takes"], "all");
        EXPECT_EQ(moment["angles"], "best");
        EXPECT_EQ(moment["limit"], 2);
        EXPECT_EQ(listed(moment["key"]), moment);
    }
    EXPECT_EQ(studio.undoManager.undoActionName(), "Edit Moments");

    // core/wide exists and has a limit of 2 by now, so equal rows show that the unknown key
    // stopped the edit of the known one too.
    const std::vector<MomentRow> before = moments(store, project);
    EXPECT_EQ(refusal("set_moments", {{"moments", {"core/wide", "core/nothing"}}, {"limit", 4}}),
              "not every moment is in this project");
    EXPECT_EQ(moments(store, project), before);
}

TEST_F(CoverageToolsTest, RemovingAndBriefsAnswerAsTheirCommandsDo) {
    const std::string toast = call("add_moment", {{"name", "Toast"}})["key"];
    // One call may mix an added moment with one of the core/ ones.
    EXPECT_EQ(call("remove_moments", {{"moments", {toast, "core/wide"}}}), MCPTools::ok());
    EXPECT_EQ(studio.undoManager.undoActionName(), "Remove Moments");
    EXPECT_EQ(call("remove_moment", {{"moment", "core/details"}}), MCPTools::ok());
    EXPECT_EQ(listed("core/details"), nullptr);
    EXPECT_EQ(refusal("remove_moments", {{"moments", {"core/nothing"}}}), "this project has no such moment");

    // The two lines become two moments, and the x2 that ends the first is read as its limit, not
    // as part of its name.
    const nlohmann::json brief = call("add_brief", {{"text", "- Aerials x2\n- Ring box"}});
    ASSERT_EQ(brief["moments"].size(), 2u);
    EXPECT_EQ(brief["moments"][0]["limit"], 2);
    EXPECT_EQ(brief["moments"][1]["name"], "Ring box");
    EXPECT_EQ(call("chapters", nlohmann::json::object()), (nlohmann::json{{"chapters", nlohmann::json::array()}}));
}

TEST_F(CoverageToolsTest, TheSheetAndTheShotListSpeakTheirOwnKeys) {
    const std::string toast = call("add_moment", {{"name", "Toast"}})["key"];
    call("add_moment", {{"name", "Speech"}});
    const nlohmann::json sheet = call("coverage", nlohmann::json::object());
    EXPECT_EQ(sheet["chapters"], nlohmann::json::array());
    ASSERT_FALSE(sheet["rows"].empty());
    // Speech was added last, so it is the last row. The project has no clips, so nothing can cover
    // it and its mark is missing.
    EXPECT_EQ(sheet["rows"].back()["moment"]["name"], "Speech");
    EXPECT_EQ(sheet["rows"].back()["mark"], "missing");

    const std::string text = call("shot_list", nlohmann::json::object())["text"];
    // The text lists the added moments in their order and leaves out the core/ ones, which the
    // project has too.
    EXPECT_EQ(text, "- Toast\n- Speech");
    // Speech is found again and now stands before Toast, hence reordered. "Toasts x2" is matched
    // to Toast, which is changed under its old key instead of being removed and added anew. Ring
    // box matches nothing and is added. The answer gives names under added but keys under changed.
    const nlohmann::json applied = call("set_shot_list", {{"text", "- Speech\n- Ring box\n- Toasts x2"}});
    EXPECT_EQ(
        applied,
        (nlohmann::json{
            {"added", {"Ring box"}}, {"changed", {toast}}, {"removed", nlohmann::json::array()}, {"reordered", true}}));
    EXPECT_EQ(refusal("set_shot_list", {{"text", ""}}), "text is required and must be a non-empty string");
}

TEST_F(CoverageToolsTest, TheStudioSwitchesReadTheirSettings) {
    // This switch has three states: null until it is set, then true or false. prep_notice has two,
    // and is true when unset.
    EXPECT_EQ(callTool("stacks_on_index", {}, studio), (nlohmann::json{{"enabled", nullptr}}));
    EXPECT_EQ(callTool("prep_notice", {}, studio), (nlohmann::json{{"enabled", true}}));
    // Both settings are written straight to the store, so the tools must read them again at the
    // next call.
    setStacksOnIndex(store, false);
    setPrepNotice(store, false);
    EXPECT_EQ(callTool("stacks_on_index", {}, studio), (nlohmann::json{{"enabled", false}}));
    EXPECT_EQ(callTool("prep_notice", {}, studio), (nlohmann::json{{"enabled", false}}));
}

TEST_F(CoverageToolsTest, AlternatesTakeASelectOnlyByAWholeRangeNumber) {
    const ClipID clip = tarnix::addClip(store, project, "/footage/A.mov", std::nullopt, MediaKind::video, 1)->id;
    updateClipProbe(store, clip, 10, 25, 16, 16, MediaKind::video, true, std::nullopt, std::nullopt);
    std::vector<float> vector(StudioStore::vectorValues, 0.0f);
    vector[0] = 1;
    const ShotID shot = replaceShots(store, clip, {{{0, 5}, 0, vector}}).front().id;
    setIndexState(store, clip, IndexState::indexed, std::nullopt);

    // A lone shot is its own one alternate; a "range" that is no id is
    // refused, as is one naming nothing.
    const nlohmann::json answer = call("alternates", {{"shot", shot.raw}, {"range", nullptr}});
    ASSERT_EQ(answer["alternates"].size(), 1u);
    EXPECT_EQ(answer["alternates"][0]["shot"], shot.raw);
    EXPECT_EQ(answer["alternates"][0]["current"], true);
    // The null range above was taken as not given. A fraction or a number in quotes is refused,
    // neither rounded nor converted.
    for (const nlohmann::json& range : {nlohmann::json(2.5), nlohmann::json("7")})
        EXPECT_EQ(refusal("alternates", {{"shot", shot.raw}, {"range", range}}),
                  "range is required and must be an integer")
            << range;
    // 999 has the right type, so it passes the argument check and fails when the range is looked
    // up.
    EXPECT_EQ(refusal("alternates", {{"shot", shot.raw}, {"range", 999}}), "There is no range 999.");
}

TEST_F(CoverageToolsTest, MakeStacksReadsItsKeysAndTheSwitchesTakeOnlyBooleans) {
    // An array of numbers keeps no key: nothing is made, as one empty step.
    const nlohmann::json none = call("make_stacks", {{"moments", {1, 2}}});
    EXPECT_EQ(none,
              (nlohmann::json{
                  {"stacks", nlohmann::json::array()}, {"added", 0}, {"kept", 0}, {"summary", "Nothing to make"}}));
    EXPECT_EQ(studio.undoManager.undoActionName(), "Make Stacks");
    // One string in place of an array asks for every row, and a key the
    // project lacks fails.
    EXPECT_EQ(call("make_stacks", {{"moments", "own/1"}})["summary"], "Nothing to make");
    // The project lacks own/1 as well, but as a bare string it was not looked up. Inside an array
    // the key is checked.
    EXPECT_EQ(refusal("make_stacks", {{"moments", {"own/999"}}}), "this project has no such moment");

    EXPECT_EQ(refusal("set_prep_notice", {{"enabled", "yes"}}), "enabled is required and must be a boolean");
    EXPECT_EQ(refusal("set_stacks_on_index", {}), "enabled is required and must be a boolean");
    EXPECT_EQ(call("set_stacks_on_index", {{"enabled", false}}), (nlohmann::json{{"ok", true}}));
    EXPECT_EQ(call("stacks_on_index", {}), (nlohmann::json{{"enabled", false}}));
    call("set_prep_notice", {{"enabled", false}});
    EXPECT_EQ(call("prep_notice", {}), (nlohmann::json{{"enabled", false}}));
}

TEST_F(CoverageToolsTest, PrepSummaryOfAProject) {
    const nlohmann::json summary = call("prep_summary", {});
    EXPECT_EQ(summary["project"], project.raw);
    EXPECT_EQ(summary["name"], "Shoot");
    EXPECT_EQ(summary["ready"], false);
    EXPECT_EQ(summary["title"], "Preparing");
    EXPECT_EQ(summary["clips"], 0);
    // Counting the fields makes the test fail when one is added to the summary or dropped from it.
    EXPECT_EQ(summary.size(), 17u);
    // call() reads this member when it runs, so the change points the next call at a project that
    // does not exist.
    project = ProjectID{999};
    EXPECT_EQ(refusal("prep_summary", {}), "There is no project 999.");
}

} // namespace
} // namespace tarnix::testing
