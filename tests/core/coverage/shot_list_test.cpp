/*
 * Checks the shot list as text: shotList writes it out, and setShotList reads an edited copy back
 * and applies the differences to the project's rows. Each test edits the text line by line and
 * compares the rows of moments() before and after. The undo action's name serves as a second
 * witness, since it stays "Add Moment" as long as no edit was recorded.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "core/coverage/moment_rows.h"
#include "core/coverage/shot_list_commands.h"
#include "moment_edits_fixture.h"
#include "store/labels.h"

namespace tarnix::testing {
namespace {

// A wedding with two rows of its own, read and written as a shot list.
struct ShotListTest : MomentEditsTest {
    // The base set-up runs first because the adds need its studio and project. The adds also leave
    // "Add Moment" as the latest undo name, which the tests rely on.
    void SetUp() override {
        MomentEditsTest::SetUp();
        setLabelPacks(store, {"wedding"}, project);
        toast = addMoment(studio, project, "Sparklers", std::nullopt, std::nullopt, {});
        speech = addMoment(studio, project, "Speech", std::nullopt, std::nullopt, {});
    }

    Moment toast, speech;

    static std::vector<std::string> split(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);) lines.push_back(line);
        return lines;
    }

    // A newline goes in only once there is text before it, so the result ends without one. The
    // comparison of this text with shotList's own output depends on that.
    static std::string joined(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
        return text;
    }

    // The list with the line of this name dropped, or given a new text.
    static std::vector<std::string> edited(std::vector<std::string> lines, const std::string& name,
                                           std::optional<std::string> replacement) {
        // A line matches by its whole name, with or without a limit: "Vows" finds "- Vows x8" but
        // not "- Vows again".
        const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line == "- " + name || line.starts_with("- " + name + " x");
        });
        // EXPECT_NE records the failure without leaving the function, so the check after it keeps
        // the end iterator from being written through or erased.
        EXPECT_NE(found, lines.end()) << name;
        if (found == lines.end()) return lines;
        if (replacement)
            *found = *replacement;
        else
            lines.erase(found);
        return lines;
    }
};

TEST_F(ShotListTest, TheUnchangedListChangesNothing) {
    const std::string text = shotList(studio, project);
    EXPECT_THAT(text, ::testing::HasSubstr("- Sparklers\n- Speech"));
    EXPECT_THAT(text, ::testing::HasSubstr("- Vows x8"));
    const std::vector<MomentRow> before = moments(store, project);
    EXPECT_TRUE(setShotList(studio, project, text).isEmpty());
    EXPECT_EQ(moments(store, project), before);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Add Moment");
    // The command still counts as run, although it leaves no undo step.
    EXPECT_EQ(runs("set_shot_list"), 1u);
}

TEST_F(ShotListTest, AnEditedListIsAppliedAsOneStep) {
    const std::vector<MomentRow> before = moments(store, project);
    std::vector<std::string> lines = split(shotList(studio, project));
    lines = edited(lines, "Speech", std::nullopt);
    lines = edited(lines, "Vows", std::nullopt);
    lines = edited(lines, "Sparklers", "- Sparklers x3");
    // At the top, so it cannot be read as the deleted own line renamed.
    lines.insert(lines.begin(), "- Ring box");
    const std::string text = joined(lines);

    const ShotList::Plan plan = setShotList(studio, project, text);
    // The new limit on Sparklers is an edit of a listed row, so it appears in neither count.
    EXPECT_EQ(plan.removes.size(), 2u);
    EXPECT_EQ(plan.adds.size(), 1u);
    EXPECT_FALSE(listed(speech.key));
    // A label pack's row is only hidden when its line goes, while a row of the project's own
    // leaves the list.
    EXPECT_TRUE(row("wedding/vows")->hidden);
    EXPECT_EQ(listed(toast.key)->policy.limit, 3);
    // An added line places every listed row, in the order of the text.
    EXPECT_EQ(shotList(studio, project), text);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Edit Shot List");

    const std::vector<MomentRow> after = moments(store, project);
    studio.undoManager.undo();
    EXPECT_EQ(moments(store, project), before);
    studio.undoManager.redo();
    EXPECT_EQ(moments(store, project), after);
}

TEST_F(ShotListTest, AStoreFailurePartWayWritesNothing) {
    const std::vector<MomentRow> before = moments(store, project);
    std::vector<std::string> lines = edited(split(shotList(studio, project)), "Sparklers", "- Sparklers x3");
    lines = edited(lines, "Speech", "- Ring box");
    // The same edit also changes the limit of Sparklers, so the unchanged rows below show that the
    // whole edit is dropped, not just the failing row.
    failWritesNamed("Ring box");
    EXPECT_THAT(refusal([&] { setShotList(studio, project, joined(lines)); }), ::testing::HasSubstr("disk full"));
    EXPECT_EQ(moments(store, project), before);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Add Moment");
}

} // namespace
} // namespace tarnix::testing
