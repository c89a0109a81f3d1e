/*
 * Runs the report, telemetry and undo tools against a live studio service and compares their JSON
 * answers. Each test gets its own fixture, so the telemetry choices and the undo history start
 * afresh. Good calls go through call, bad ones through refusal, which turns the thrown failure
 * into its message. Where a tool changes state, a later call or a direct look at the studio shows
 * whether the change took hold.
 */
#include <gtest/gtest.h>

#include "core/studio/undo.h"
#include "serve/mcp_tools.h"
#include "serve_fixture.h"
#include "store/outcomes.h"
#include "store/sqlite_error.h"
#include "store/telemetry.h"

namespace tarnix::testing {
namespace {

struct SettingsToolsTest : ::testing::Test, ToolCalls<SettingsToolsTest> {
    void SetUp() override { quietLogs(); }

    // Must stay above studio, which is bound to a member of it; members are initialised in the
    // order they are declared.
    StudioService service;
    Studio& studio = service.studio;

    // Returns the message of a refused call and checks that its code is the one for invalid
    // parameters. Exceptions of other types pass through and fail the test.
    std::string refusal(std::string_view name, nlohmann::json arguments) {
        try {
            call(name, std::move(arguments));
        } catch (const JSONRPC::Failure& failure) {
            EXPECT_EQ(failure.code, JSONRPC::invalidParams);
            return failure.what();
        }
        // Reached when the tool accepts the call, so a comparison with a real message then fails.
        return "";
    }
};

TEST_F(SettingsToolsTest, AnswersTheReportsWithTheirOwnKeys) {
    const auto usage = call("usage_report", {{"since", 20260301}});
    EXPECT_EQ(usage["platform"], "linux");
    EXPECT_TRUE(usage["days"].is_array());
    EXPECT_TRUE(usage["footage"].contains("video_clips"));
    // The day is taken as the number 20260301 or as dated text; both give a report.
    EXPECT_EQ(call("usage_report", {{"since", "2026-03-01"}})["v"], 1);

    // Text that is not the boolean true doesn't ask for the text form, so "yes" still gets the
    // separate fields.
    const auto fields = call("diagnostics", {{"text", "yes"}});
    EXPECT_TRUE(fields.contains("machine"));
    EXPECT_TRUE(fields["settings"].contains("speech_language"));
    const auto text = call("diagnostics", {{"text", true}});
    // The text form has the one key, text, and none of the fields above.
    ASSERT_EQ(text.size(), 1u);
    EXPECT_TRUE(text["text"].get<std::string>().starts_with("Tarnix diagnostics\n"));
}

TEST_F(SettingsToolsTest, CountsPrepOutcomes) {
    // The whole object is compared, so each count must be present as 0 even when nothing was
    // prepared.
    EXPECT_EQ(call("prep_outcomes"), (nlohmann::json{{"waiting", 0},
                                                     {"made", 0},
                                                     {"kept", 0},
                                                     {"trimmed", 0},
                                                     {"swapped", 0},
                                                     {"moved", 0},
                                                     {"removed", 0},
                                                     {"claimed", 0},
                                                     {"replaced", 0}}));
}

TEST_F(SettingsToolsTest, ReadsAndSetsTheSharingChoices) {
    EXPECT_EQ(call("telemetry"),
              (nlohmann::json{{"usage", true}, {"crashes", true}, {"shown", false}, {"sentThrough", nullptr}}));
    EXPECT_EQ(refusal("set_telemetry", nlohmann::json::object()), "usage is required and must be a boolean");
    // Arguments are checked in turn: with usage given, the message moves on to crashes.
    EXPECT_EQ(refusal("set_telemetry", {{"usage", true}}), "crashes is required and must be a boolean");
    // The number 1 does not pass for true.
    EXPECT_EQ(refusal("set_telemetry", {{"usage", 1}, {"crashes", false}}), "usage is required and must be a boolean");
    EXPECT_FALSE(telemetry(*studio.store).shown) << "a refused call changes nothing";

    // Saving the choices also turns shown to true, as the next answer proves.
    EXPECT_EQ(call("set_telemetry", {{"usage", false}, {"crashes", true}}), (nlohmann::json{{"ok", true}}));
    EXPECT_EQ(call("telemetry"),
              (nlohmann::json{{"usage", false}, {"crashes", true}, {"shown", true}, {"sentThrough", nullptr}}));
}

TEST_F(SettingsToolsTest, UndoesAndRedoesTheLastChange) {
    EXPECT_EQ(call("undo"), (nlohmann::json{{"ok", false}, {"name", ""}, {"error", "There is nothing to undo."}}));
    EXPECT_EQ(call("redo"), (nlohmann::json{{"ok", false}, {"name", ""}, {"error", "There is nothing to redo."}}));
    int value = 1;
    value = 2;
    // The closures hold value by reference, so the step has to be run while this test body is
    // still active.
    registerUndo(studio, UndoStep{"Change", [&] { value = 1; }, [&] { value = 2; }, {}, {}});
    EXPECT_EQ(call("undo"), (nlohmann::json{{"ok", true}, {"name", "Change"}}));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(call("redo"), (nlohmann::json{{"ok", true}, {"name", "Change"}}));
    EXPECT_EQ(value, 2);
}

// A step whose writes fail is answered as not taken, with the sentence a
// person would read, and stays to be tried again.
TEST_F(SettingsToolsTest, AStepThatFailsIsAnsweredAsNotTakenAndWhy) {
    // The step reads this flag by reference, so clearing it later repairs the step already
    // registered.
    bool failing = true;
    registerUndo(studio, UndoStep{"Add to Stack",
                                  [&] {
                                      if (failing) throw SQLiteError(19, "FOREIGN KEY constraint failed");
                                  },
                                  [] {},
                                  {},
                                  {}});
    // The error is built from the step's name and a general sentence; the database's own words
    // stay out of the answer.
    const nlohmann::json refused{{"ok", false},
                                 {"name", "Add to Stack"},
                                 {"error", "Add to Stack couldn't be undone: Something went wrong. Try again."}};
    EXPECT_EQ(call("undo"), refused);
    // The same answer twice shows that the failed step was not dropped from the history.
    EXPECT_EQ(call("undo"), refused);
    // A failed undo leaves nothing to redo either.
    EXPECT_EQ(call("redo")["ok"], false);
    failing = false;
    EXPECT_EQ(call("undo"), (nlohmann::json{{"ok", true}, {"name", "Add to Stack"}}));
    // The step has now been undone and was the single one registered, so nothing is left.
    EXPECT_EQ(call("undo")["ok"], false);
}

} // namespace
} // namespace tarnix::testing
