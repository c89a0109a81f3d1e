#include <gtest/gtest.h>

#include "core/labels/tag_commands.h"
#include "stacks_tools_fixture.h"

namespace tarnix::testing {
namespace {

TEST_F(StacksToolsTest, SetRejectedNeedsTheShotsThenABoolean) {
    const std::int64_t first = shots[0].id.raw, second = shots[1].id.raw;
    struct Case {
        nlohmann::json arguments;
        std::string refusal;
    };
    const Case cases[] = {
        {{{"shots", nlohmann::json::array()}, {"rejected", "true"}},
         "shots is required and must be a non-empty array of integers"},
        {{{"shots", {first}}, {"rejected", "true"}}, "rejected must be a boolean"},
        {{{"shots", {first}}, {"rejected", 1}}, "rejected must be a boolean"},
        {{{"shots", {first}}}, "rejected must be a boolean"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal("set_rejected", c.arguments), c.refusal) << c.arguments;
    EXPECT_FALSE(shot(store, shots[0].id)->rejected);

    EXPECT_EQ(call("set_rejected", {{"shots", {first, second}}, {"rejected", true}}),
              (nlohmann::json{{"ok", true}, {"shots", 2}}));
    EXPECT_TRUE(shot(store, shots[1].id)->rejected);
    call("set_rejected", {{"shots", {second}}, {"rejected", false}});
    EXPECT_FALSE(shot(store, shots[1].id)->rejected);
    EXPECT_TRUE(shot(store, shots[0].id)->rejected);
}

TEST_F(StacksToolsTest, TagsAreTheUsersOwnWordsOnClips) {
    const ClipID clip = shots[0].clipID;
    EXPECT_EQ(call("add_tags", {{"tags", {" Sunset ", 3, ""}}, {"clips", {clip.raw}}}), MCPTools::ok());
    EXPECT_EQ(tags(studio, clip), std::vector<std::string>{"sunset"});
    EXPECT_EQ(call("remove_tags", {{"tags", {"SUNSET"}}, {"clips", {clip.raw}}}), MCPTools::ok());
    EXPECT_TRUE(tags(studio, clip).empty());

    EXPECT_EQ(refusal("add_tags", {{"tags", {"", 2}}, {"clips", {clip.raw}}}),
              "tags is required and must be a non-empty array of strings");
    EXPECT_EQ(refusal("remove_tags", {{"tags", "sunset"}, {"clips", {clip.raw}}}),
              "tags is required and must be an array of strings");
    EXPECT_EQ(refusal("add_tags", {{"tags", {"sunset"}}}), "clips is required and must be an array of integers");
}

TEST_F(StacksToolsTest, NotesAreListedByStartEditedAndDeleted) {
    const std::int64_t on = shots[1].id.raw;
    const nlohmann::json later = call("add_annotation", {{"shot", on}, {"start", 4}, {"end", 5}, {"text", "later"}});
    EXPECT_EQ(later["text"], "later");
    EXPECT_EQ(undoName(), "Annotate");
    const std::int64_t first =
        call("add_annotation", {{"shot", on}, {"start", 2.75}, {"end", 3}, {"text", "first"}})["id"];

    nlohmann::json notes = call("notes", {{"shot", on}})["notes"];
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0],
              (nlohmann::json{{"id", first}, {"shot", on}, {"start", 2.75}, {"end", 3.0}, {"text", "first"}}));
    EXPECT_EQ(notes[1]["id"], later["id"]);

    EXPECT_EQ(call("set_annotation", {{"annotation", first}, {"text", "better"}}), MCPTools::ok());
    EXPECT_EQ(call("notes", {{"shot", on}})["notes"][0]["text"], "better");
    for (const nlohmann::json& text : {nlohmann::json(), nlohmann::json(5)})
        EXPECT_EQ(refusal("set_annotation", {{"annotation", first}, {"text", text}}),
                  "text is required and must be a string, empty to delete the note");
    // The empty text deletes.
    EXPECT_EQ(call("set_annotation", {{"annotation", first}, {"text", ""}}), MCPTools::ok());
    EXPECT_EQ(call("notes", {{"shot", on}})["notes"].size(), 1u);

    EXPECT_EQ(call("remove_annotation", {{"annotation", later["id"]}}), MCPTools::ok());
    EXPECT_EQ(undoName(), "Delete Note");
    EXPECT_EQ(call("notes", {{"shot", on}}), (nlohmann::json{{"notes", nlohmann::json::array()}}));
    EXPECT_EQ(call("notes", {{"shot", 999}}), (nlohmann::json{{"notes", nlohmann::json::array()}}));
    EXPECT_EQ(refusal("add_annotation", {{"shot", on}, {"start", 1}, {"end", 2}, {"text", ""}}),
              "text is required and must be a non-empty string");
}

TEST_F(StacksToolsTest, SuggestedRejectsNameTheFlaggedShotsAndSumThemUp) {
    // A clip of a second and a half without speech was started by accident.
    const Shot accident = clipOf("/footage/B001.mov", 1.5, 1)[0];
    setIndexState(store, accident.clipID, IndexState::indexed, std::nullopt);
    const ProjectID empty = createProject(store, "Empty", {}, true).id;
    EXPECT_EQ(call("suggested_rejects", {{"project", empty.raw}}),
              (nlohmann::json{{"suggestions", nlohmann::json::array()}, {"summary", ""}}));
    EXPECT_EQ(call("suggested_rejects", {{"project", project.raw}}),
              (nlohmann::json{{"suggestions",
                               {{{"shot", accident.id.raw},
                                 {"clip", accident.clipID.raw},
                                 {"file", "B001.mov"},
                                 {"in", 0.0},
                                 {"out", 1.5},
                                 {"reason", "accidental"},
                                 {"says", "accidental recording"}}}},
                              {"summary", "1 accidental recording"}}));
}

} // namespace
} // namespace tarnix::testing
