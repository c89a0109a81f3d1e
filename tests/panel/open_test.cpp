#include <gtest/gtest.h>

#include <fstream>

#include "domain/base/file_url.h"
#include "panel_page.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

using testing::PanelOnPage;
using testing::StandInEditor;

// The text is a JavaScript object literal with bare keys, not JSON. dump() quotes and escapes the
// path so that it stays one string in the script.
std::string openMessage(const std::filesystem::path& file) {
    return "{op: 'open', path: " + nlohmann::json(file.string()).dump() + "}";
}

TEST(PanelOpen, HandsTheWrittenDocumentToTheEditor) {
    testing::TempDir folder;
    const auto document = folder / "Harbour 1.fcpxml";
    std::ofstream(document) << "<fcpxml version=\"1.11\"/>";
    StandInEditor editor;
    editor.project->library = StandInEditor::Library{"file:///Users/cut/Movies/My%20Film.fcpbundle/", "My Film"};
    ASSERT_TRUE(editor.serve());
    PanelOnPage panel(editor);

    const auto answer = panel.post(openMessage(document));
    EXPECT_EQ(answer.result, nlohmann::json({{"library", "My Film"}}));
    // The outer vector holds the requests, the inner one the URLs of a request: one request with
    // one file.
    EXPECT_EQ(editor.opened(), (std::vector<std::vector<std::string>>{{fileURL(document.string())}}));

    // Without a project the answer names no library.
    editor.project.reset();
    EXPECT_EQ(panel.post(openMessage(document)).result, nlohmann::json::object());
}

TEST(PanelOpen, TellsWhyTheEditorDidNotImport) {
    testing::TempDir folder;
    const auto document = folder / "Harbour.fcpxml";
    std::ofstream(document) << "<fcpxml/>";
    StandInEditor editor;
    PanelOnPage panel(editor);

    // Not running.
    EXPECT_EQ(panel.post(openMessage(document)).error, "Final Cut Pro is not open.");

    ASSERT_TRUE(editor.serve());
    editor.openAnswer.error = std::pair{"com.apple.FinalCut.Error.Import", "bad file"};
    EXPECT_EQ(panel.post(openMessage(document)).error, "Final Cut Pro would not import the timeline: bad file");

    // Still asking the user when the time is up.
    editor.openAnswer = {std::chrono::milliseconds(1500), std::nullopt};
    // The editor now takes 1500 ms to answer and the controller waits 300 ms, so the time runs out
    // before the answer comes.
    panel.controller->openTimeout = std::chrono::milliseconds(300);
    EXPECT_EQ(panel.post(openMessage(document)).error,
              "Final Cut Pro is still importing. It may be asking you something.");

    // Gone from the bus after serving.
    editor.stopServing();
    EXPECT_EQ(panel.post(openMessage(document)).error, "Final Cut Pro is not open.");
    // The refused import and the slow one reached the editor. The first and the last post found no
    // editor on the bus and add nothing.
    EXPECT_EQ(editor.opened().size(), 2U);
}

TEST(PanelOpen, TheTrialReceivesBothRequests) {
    testing::TempDir folder;
    const auto document = folder / "Harbour.fcpxml";
    std::ofstream(document) << "<fcpxml/>";
    StandInEditor editor;
    editor.bundleIdentifier = "com.apple.FinalCutTrial";
    editor.libraryPaths = {"/Users/cut/Movies/Trial.fcpbundle"};
    ASSERT_TRUE(editor.serve());
    PanelOnPage panel(editor);
    // The page asks once as it opens.
    testing::processUntil([&] { return editor.librariesAsked() == 1; });
    // Kept as the starting count, so that the check at the end measures what the timeline request
    // alone adds.
    const int asked = editor.librariesAsked();

    EXPECT_TRUE(panel.post(openMessage(document)).result);
    EXPECT_EQ(editor.opened().size(), 1U);
    const auto timeline = panel.post("{op: 'timeline'}");
    ASSERT_TRUE(timeline.result);
    EXPECT_EQ(timeline.result->at("libraries"), nlohmann::json({"file:///Users/cut/Movies/Trial.fcpbundle"}));
    EXPECT_EQ(editor.librariesAsked(), asked + 1);
}

} // namespace
} // namespace tarnix
