/*
 * Drives the tools that reject shots, tag clips, keep notes, suggest rejects and export stacks or
 * ranges, through the fixture's call and refusal. After a call the tests look past the answer, at
 * the store, the undo name or the files on disk, to see that it tells what happened. The export
 * tests share a fixture that adds a stack with one select and moves the hand-off folder into the
 * test's own folder. Several of them send refused calls first, while it can still be shown that
 * nothing was written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "core/labels/tag_commands.h"
#include "core/stacks/export_destination.h"
#include "core/studio/hand_off.h"
#include "stacks_tools_fixture.h"
#include "store/usage.h"
#include "support/scoped_variable.h"

namespace tarnix::testing {
namespace {

TEST_F(StacksToolsTest, SetRejectedNeedsTheShotsThenABoolean) {
    const std::int64_t first = shots[0].id.raw, second = shots[1].id.raw;
    struct Case {
        nlohmann::json arguments;
        std::string refusal;
    };
    // The shots are read first: the opening case has both arguments wrong and is told only about
    // the shots. For rejected just a JSON boolean will do, so "true", 1 and a missing key all get
    // the same sentence.
    const Case cases[] = {
        {{{"shots", nlohmann::json::array()}, {"rejected", "true"}},
         "shots is required and must be a non-empty array of integers"},
        {{{"shots", {first}}, {"rejected", "true"}}, "rejected must be a boolean"},
        {{{"shots", {first}}, {"rejected", 1}}, "rejected must be a boolean"},
        {{{"shots", {first}}}, "rejected must be a boolean"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal("set_rejected", c.arguments), c.refusal) << c.arguments;
    // The refused calls named this shot, and it must be as it was.
    EXPECT_FALSE(shot(store, shots[0].id)->rejected);

    EXPECT_EQ(call("set_rejected", {{"shots", {first, second}}, {"rejected", true}}),
              (nlohmann::json{{"ok", true}, {"shots", 2}}));
    EXPECT_TRUE(shot(store, shots[1].id)->rejected);
    // Only the shots in the list are touched, so the first stays rejected when the second is
    // cleared.
    call("set_rejected", {{"shots", {second}}, {"rejected", false}});
    EXPECT_FALSE(shot(store, shots[1].id)->rejected);
    EXPECT_TRUE(shot(store, shots[0].id)->rejected);
}

TEST_F(StacksToolsTest, TagsAreTheUsersOwnWordsOnClips) {
    const ClipID clip = shots[0].clipID;
    // Tags are trimmed and put in lower case, so " Sunset " is stored as "sunset", and the 3 and
    // the empty string are dropped. Removal folds case the same way, which lets "SUNSET" find it.
    EXPECT_EQ(call("add_tags", {{"tags", {" Sunset ", 3, ""}}, {"clips", {clip.raw}}}), MCPTools::ok());
    EXPECT_EQ(tags(studio, clip), std::vector<std::string>{"sunset"});
    EXPECT_EQ(call("remove_tags", {{"tags", {"SUNSET"}}, {"clips", {clip.raw}}}), MCPTools::ok());
    EXPECT_TRUE(tags(studio, clip).empty());

    // A list with no usable word is refused as empty, while a bare string is refused as no array
    // at all.
    EXPECT_EQ(refusal("add_tags", {{"tags", {"", 2}}, {"clips", {clip.raw}}}),
              "tags is required and must be a non-empty array of strings");
    EXPECT_EQ(refusal("remove_tags", {{"tags", "sunset"}, {"clips", {clip.raw}}}),
              "tags is required and must be an array of strings");
    EXPECT_EQ(refusal("add_tags", {{"tags", {"sunset"}}}), "clips is required and must be an array of integers");
}

TEST_F(StacksToolsTest, NotesAreListedByStartEditedAndDeleted) {
    const std::int64_t on = shots[1].id.raw;
    // The note that starts later is added first, so the order of the list below can only come from
    // the start times.
    const nlohmann::json later = call("add_annotation", {{"shot", on}, {"start", 4}, {"end", 5}, {"text", "later"}});
    EXPECT_EQ(later["text"], "later");
    EXPECT_EQ(undoName(), "Annotate");
    const std::int64_t first =
        call("add_annotation", {{"shot", on}, {"start", 2.75}, {"end", 3}, {"text", "first"}})["id"];

    nlohmann::json notes = call("notes", {{"shot", on}})["notes"];
    // ASSERT ends the test here if a note is missing, before the lines below index into the list.
    ASSERT_EQ(notes.size(), 2u);
    // The end was sent as the integer 3 and is compared with 3.0; nlohmann::json compares the two
    // as numbers, so the type doesn't matter.
    EXPECT_EQ(notes[0],
              (nlohmann::json{{"id", first}, {"shot", on}, {"start", 2.75}, {"end", 3.0}, {"text", "first"}}));
    EXPECT_EQ(notes[1]["id"], later["id"]);

    EXPECT_EQ(call("set_annotation", {{"annotation", first}, {"text", "better"}}), MCPTools::ok());
    EXPECT_EQ(call("notes", {{"shot", on}})["notes"][0]["text"], "better");
    // Null and 5 must not pass for empty text, because empty text deletes the note.
    for (const nlohmann::json& text : {nlohmann::json(), nlohmann::json(5)})
        EXPECT_EQ(refusal("set_annotation", {{"annotation", first}, {"text", text}}),
                  "text is required and must be a string, empty to delete the note");
    // The empty text deletes.
    EXPECT_EQ(call("set_annotation", {{"annotation", first}, {"text", ""}}), MCPTools::ok());
    EXPECT_EQ(call("notes", {{"shot", on}})["notes"].size(), 1u);

    // The earlier note is already gone through its empty text, so this removes the last one and
    // the list comes back empty.
    EXPECT_EQ(call("remove_annotation", {{"annotation", later["id"]}}), MCPTools::ok());
    EXPECT_EQ(undoName(), "Delete Note");
    EXPECT_EQ(call("notes", {{"shot", on}}), (nlohmann::json{{"notes", nlohmann::json::array()}}));
    // A shot that doesn't exist is refused, unlike a shot without notes, which answers an empty
    // list.
    EXPECT_EQ(refusal("notes", {{"shot", 999}}), "the studio has no such shot");
    EXPECT_EQ(refusal("add_annotation", {{"shot", on}, {"start", 1}, {"end", 2}, {"text", ""}}),
              "text is required and must be a non-empty string");
}

TEST_F(StacksToolsTest, SuggestedRejectsNameTheFlaggedShotsAndSumThemUp) {
    // A clip of a second and a half without speech was started by accident.
    const Shot accident = clipOf("B001.mov", 1.5, 1)[0];
    setIndexState(store, accident.clipID, IndexState::indexed, std::nullopt);
    const ProjectID empty = createProject(store, "Empty", {}, true).id;
    // The flagged clip is not in this project, so the list is empty, and the summary is an empty
    // string, not null.
    EXPECT_EQ(call("suggested_rejects", {{"project", empty.raw}}),
              (nlohmann::json{{"suggestions", nlohmann::json::array()}, {"summary", ""}}));
    // The answer is compared whole, so any other shot flagged in the project would fail the test.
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

// One stack of one select exported through the tools; the hand-off folder
// lies in the test's own folder.
struct ExportToolsTest : StacksToolsTest {
    // Members are built in the order they are declared: the select needs the stack, so it has to
    // stay below it. HandOff::folder() follows this variable, which keeps exports without a
    // destination out of the user's real videos folder.
    ScopedVariable videos{"XDG_VIDEOS_DIR", server.service.dir.path().string()};
    StackID stack = insertStack(store, project, "Selects", std::nullopt).id;
    Range select = insertRange(store, stack, shots[1].id, {3, 4}, std::nullopt, std::nullopt, std::nullopt);
    std::filesystem::path destination = server.service.dir / "Selects.fcpxml";

    // Gives the details of the recorded exports with the latest last, so that back() is the export
    // just made. The queue is drained first, to let work still waiting there finish before the
    // rows are read. Putting each row at the front turns the order of recentTimings around.
    std::vector<std::optional<std::string>> exportDetails() {
        server.service.queue.drain();
        std::vector<std::optional<std::string>> details;
        for (const RecentTiming& row : recentTimings(store, "export_stack", 100))
            details.insert(details.begin(), row.detail);
        return details;
    }
};

// A file that can't be opened reads as "", so a missing export fails the search for its tag and
// doesn't throw.
std::string text(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(ExportToolsTest, ExportStacksReadsTheFormatAndHandlesBeforeExporting) {
    const std::string formats = "format must be one of finalCut, premiere, resolve";
    EXPECT_EQ(refusal("export_stacks", {{"format", "FinalCut"}, {"stacks", {stack.raw}}}), formats);
    // No stacks are given either, yet the format is what gets refused, since it is read first.
    EXPECT_EQ(refusal("export_stacks", {{"format", "xml"}}), formats);
    EXPECT_EQ(refusal("export_stacks", {{"format", "finalCut"}, {"stacks", {stack.raw}}, {"handles", "twelve"}}),
              "handles is seconds, or frames written like 12f");
    // No timing row and no hand-off folder means the three calls were turned away before any
    // export began.
    EXPECT_TRUE(exportDetails().empty());
    EXPECT_FALSE(std::filesystem::exists(HandOff::folder()));

    struct Case {
        nlohmann::json handles;
        std::string answered;
    };
    // A whole handleFrames wins over handles, even at 0: 12 with "2s" answers "12f", and 0 with 2
    // answers "0". If it is 12.5 or the text "12" it is passed over and handles is read as
    // seconds, 2 giving "2s" and "1.5" giving "1.5s". A negative number, a boolean or nothing at
    // all means no handles, unlike the word "twelve", which is refused.
    const Case cases[] = {
        {{{"handleFrames", 12}, {"handles", "2s"}}, "12f"},
        {{{"handleFrames", 0}, {"handles", 2}}, "0"},
        {{{"handleFrames", 12.5}, {"handles", 2}}, "2s"},
        {{{"handleFrames", "12"}, {"handles", "1.5"}}, "1.5s"},
        {{{"handles", -1}}, "0"},
        {{{"handles", true}}, "0"},
        {nlohmann::json::object(), "0"},
    };
    for (const Case& c : cases) {
        // The case is copied so that its own handles can still be printed on a failure. All rounds
        // write to one destination, so an export must also accept a file that is already there.
        nlohmann::json arguments = c.handles;
        arguments.update({{"format", "finalCut"}, {"stacks", {stack.raw}}, {"destination", destination.string()}});
        EXPECT_EQ(call("export_stacks", arguments), (nlohmann::json{{"ok", true},
                                                                    {"path", destination.string()},
                                                                    {"handles", c.answered},
                                                                    {"changed_clips", nlohmann::json::array()},
                                                                    {"changed", nullptr}}))
            << c.handles;
        // The command was handed the same handles.
        EXPECT_EQ(exportDetails().back(), "finalCut 1 stacks handles " + c.answered + " Selects.fcpxml") << c.handles;
    }
    EXPECT_NE(text(destination).find("<fcpxml"), std::string::npos);
}

TEST_F(ExportToolsTest, WithoutADestinationEachExportGetsANewHandOffFile) {
    const std::filesystem::path first =
        call("export_stacks", {{"format", "finalCut"}, {"stacks", {stack.raw}}})["path"];
    // An empty destination counts as none, so this export goes to the hand-off folder too.
    const std::filesystem::path second =
        call("export_stacks", {{"format", "premiere"}, {"stacks", {stack.raw}}, {"destination", ""}})["path"];
    EXPECT_EQ(first.parent_path(), server.service.dir / "Tarnix" / ".handoff");
    EXPECT_EQ(second.parent_path(), first.parent_path());
    // regex_match has to cover the whole file name. The pattern allows both extensions, so the
    // checks below tie each to its format: .fcpxml for finalCut, .xml for premiere.
    const std::regex named(R"(tarnix-[0-9]+-[0-9a-f]{8}\.(fcpxml|xml))");
    EXPECT_TRUE(std::regex_match(first.filename().string(), named)) << first;
    EXPECT_TRUE(std::regex_match(second.filename().string(), named)) << second;
    EXPECT_EQ(first.extension(), ".fcpxml");
    EXPECT_EQ(second.extension(), ".xml");
    EXPECT_NE(text(first).find("<fcpxml"), std::string::npos);
    EXPECT_NE(text(second).find("<xmeml"), std::string::npos);
}

// The exports say which of their clips' files changed under the selects,
// by name and in the indexing tool's words, and are written all the same.
TEST_F(ExportToolsTest, TheExportsNameTheClipsSaidChanged) {
    // A second clip that did not change lies in the same stack, so the list must single out the
    // changed one.
    const std::vector<Shot> other = clipOf("B001.mov", 10, 1);
    insertRange(store, stack, other[0].id, {1, 2}, std::nullopt, std::nullopt, std::nullopt);
    markFileChanged(store, shots[1].clipID);
    const std::string sentence =
        "A001.mov changed since it was indexed: its shots were read from the file it replaced.";

    const nlohmann::json stacks =
        call("export_stacks", {{"format", "finalCut"}, {"stacks", {stack.raw}}, {"destination", destination.string()}});
    EXPECT_EQ(stacks["changed_clips"], nlohmann::json::array({"A001.mov"}));
    EXPECT_EQ(stacks["changed"], sentence);
    EXPECT_NE(text(destination).find("<fcpxml"), std::string::npos);

    // The unchanged clip comes first, so naming just the first range's clip would not pass.
    const nlohmann::json both = {{{"shot", other[0].id.raw}, {"in", 1}, {"out", 2}},
                                 {{"shot", shots[1].id.raw}, {"in", 3}, {"out", 4}}};
    // The warning has to be the same whether the document is answered or written to a file.
    for (const bool write : {false, true}) {
        const nlohmann::json ranges =
            call("export_ranges", {{"format", "premiere"}, {"ranges", both}, {"write", write}});
        EXPECT_EQ(ranges["changed_clips"], nlohmann::json::array({"A001.mov"})) << write;
        EXPECT_EQ(ranges["changed"], sentence) << write;
    }
}

TEST_F(ExportToolsTest, RefusesDestinationsItMustNotWriteThrough) {
    const std::filesystem::path target = server.service.dir / "target.fcpxml";
    // The stream is a temporary that closes at the end of the statement, so "keep" is on disk
    // before any export is tried. Writing through the link would replace it.
    std::ofstream(target) << "keep";
    const std::filesystem::path link = server.service.dir / "link.fcpxml";
    std::filesystem::create_symlink(target, link);
    using Case = ExportDestinationError::Case;
    // The link has a proper extension and an existing folder, so it can only be refused for being
    // a link. The others are a bare name with no folder, a wrong extension, a folder that isn't
    // there and a path with no file name.
    const std::pair<std::string, Case> refused[] = {
        {link.string(), Case::symbolicLink},
        {"Selects.fcpxml", Case::notDocumentPath},
        {(server.service.dir / "Selects.txt").string(), Case::notDocumentPath},
        {(server.service.dir / "missing" / "Selects.fcpxml").string(), Case::noFolder},
        {server.service.dir.path().string() + "/", Case::notDocumentPath},
    };
    for (const auto& [path, which] : refused)
        EXPECT_EQ(refusal("export_stacks", {{"format", "finalCut"}, {"stacks", {stack.raw}}, {"destination", path}}),
                  ExportDestinationError::message(which))
            << path;
    EXPECT_EQ(text(target), "keep");
    // The link itself must survive as well, and not be replaced by a plain file.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST_F(ExportToolsTest, ExportRangesAnswersTheDocumentOrWritesIt) {
    // The outer braces make an array of one and the inner ones an object, since nlohmann::json
    // reads a list of pairs that start with strings as an object.
    const nlohmann::json one = {{{"shot", shots[1].id.raw}, {"in", 3}, {"out", 4}}};
    // Only a true boolean asks for a file. The text "yes" is not refused; the document is answered
    // and nothing is written.
    const nlohmann::json answered = call("export_ranges", {{"format", "premiere"}, {"ranges", one}, {"write", "yes"}});
    EXPECT_EQ(answered["format"], "premiere");
    ASSERT_TRUE(answered.contains("xml"));
    // One select and no event: the sequence takes the clip's name.
    EXPECT_NE(answered["xml"].get<std::string>().find("<name>A001</name>"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(HandOff::folder()));

    const nlohmann::json written = call("export_ranges", {{"format", "resolve"}, {"ranges", one}, {"write", true}});
    // The count fails if the answer gains or loses a key.
    EXPECT_EQ(written.size(), 4u);
    EXPECT_EQ(written["format"], "resolve");
    EXPECT_EQ(written["changed_clips"], nlohmann::json::array());
    const std::filesystem::path file = written["path"];
    EXPECT_EQ(file.parent_path(), HandOff::folder());
    EXPECT_EQ(file.extension(), ".xml");
    EXPECT_NE(text(file).find("<xmeml"), std::string::npos);

    struct Library {
        nlohmann::json given;
        std::optional<std::string> location;
    };
    const Library libraries[] = {
        {"file:///Volumes/Work/My%20Cut.fcpbundle", "file:///Volumes/Work/My%20Cut.fcpbundle"},
        {"/Volumes/Work/Cut.fcpbundle", "file:///Volumes/Work/Cut.fcpbundle"},
        {"file:///Volumes/Work/My Cut.fcpbundle", std::nullopt},
        {"", std::nullopt},
        {7, std::nullopt},
    };
    for (const Library& library : libraries) {
        const std::string xml =
            call("export_ranges",
                 {{"format", "finalCut"}, {"ranges", one}, {"event", "Day 1"}, {"library", library.given}})["xml"];
        EXPECT_NE(xml.find("Day 1"), std::string::npos);
        if (library.location)
            EXPECT_NE(xml.find("value=\"" + *library.location + "\""), std::string::npos) << library.given << xml;
        else
            EXPECT_EQ(xml.find("library location"), std::string::npos) << library.given << xml;
    }

    const std::string badRanges = "ranges is required and must be a non-empty array of {shot, in, out}";
    // An empty list, or an element that is no object such as 3, is refused in the words for
    // ranges. An object that lacks a key is refused in the words for that key, here out.
    EXPECT_EQ(refusal("export_ranges", {{"format", "premiere"}, {"ranges", nlohmann::json::array()}}), badRanges);
    EXPECT_EQ(refusal("export_ranges", {{"format", "premiere"}, {"ranges", {3}}}), badRanges);
    EXPECT_EQ(refusal("export_ranges", {{"format", "premiere"}, {"ranges", {{{"shot", 3}, {"in", 1}}}}}),
              "out is required and must be a number");
    EXPECT_EQ(refusal("export_ranges", {{"format", "Premiere"}, {"ranges", one}}),
              "format must be one of finalCut, premiere, resolve");
}

} // namespace
} // namespace tarnix::testing
