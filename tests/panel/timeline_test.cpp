#include <gtest/gtest.h>

#include <thread>

#include "panel_page.h"
#include "support/logs.h"

namespace tarnix {
namespace {

using testing::PanelOnPage;
using testing::StandInEditor;

// nlohmann's default object keeps its keys sorted, so the lists compared with this one are in
// alphabetical order, not the order of insertion.
std::vector<std::string> keysOf(const nlohmann::json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

TEST(PanelTimeline, DescribesTheProjectInTheEditor) {
    StandInEditor editor;
    // 25 frames a second from one hour, in an event of a library whose
    // object gives no name.
    editor.project->library = StandInEditor::Library{"file:///Users/cut/Movies/My%20Film.fcpbundle/", std::nullopt};
    // 90250 frames at 25 a second give the playhead of 3610.0 seconds expected below.
    editor.setPlayhead(MediaTime::make(3600 * 25 + 250, 25));
    ASSERT_TRUE(editor.serve());
    editor.libraryPaths = {"/Users/cut/Movies/My Film.fcpbundle"};
    PanelOnPage panel(editor);
    const auto answer = panel.post("{op: 'timeline'}");
    ASSERT_TRUE(answer.result) << answer.error.value_or("");
    // The two library entries differ on purpose: library is the project's URL as given, with its
    // closing slash, while libraries is built from the plain path, with the space encoded and no
    // slash. A frame of 0.04 is 1/25 second.
    const nlohmann::json expected = {
        {"host", "Final Cut Pro"},
        {"version", "11.1"},
        {"playhead", 3610.0},
        {"sequence", {{"name", "Harbour Cut"}, {"start", 3600.0}, {"duration", 90.0}, {"frame", 0.04}}},
        {"library", "file:///Users/cut/Movies/My%20Film.fcpbundle/"},
        {"libraryName", "My Film"},
        {"libraries", {"file:///Users/cut/Movies/My%20Film.fcpbundle"}},
    };
    EXPECT_EQ(*answer.result, expected);
    // The page shows it.
    testing::processUntil([&] { return panel.text("#sequence") == "Harbour Cut"; });
    EXPECT_EQ(panel.text("#sequence"), "Harbour Cut");
    EXPECT_EQ(panel.text("#library"), "in My Film");
}

TEST(PanelTimeline, LeavesOutWhatTheEditorDoesNotShow) {
    StandInEditor editor;
    PanelOnPage panel(editor);
    // The time still holds 1/25, but the indefinite flag makes it no usable length, so frame must
    // be left out and not sent as 0.04.
    editor.project->frame = MediaTime{1, 25, MediaTime::valid | MediaTime::indefinite};
    editor.project->library.reset();
    auto answer = panel.post("{op: 'timeline'}");
    ASSERT_TRUE(answer.result);
    EXPECT_EQ(answer.result->at("sequence"),
              nlohmann::json({{"name", "Harbour Cut"}, {"start", 3600.0}, {"duration", 90.0}}));
    EXPECT_FALSE(answer.result->contains("library"));

    // With no project, sequence goes, but the playhead stays, since it belongs to the editor and
    // not to the project.
    editor.project.reset();
    answer = panel.post("{op: 'timeline'}");
    ASSERT_TRUE(answer.result);
    EXPECT_EQ(keysOf(*answer.result), (std::vector<std::string>{"host", "libraries", "playhead", "version"}));
    // The editor is not running on the bus: no libraries, and still an answer.
    EXPECT_EQ(answer.result->at("libraries"), nlohmann::json::array());

    editor.setPlayhead(MediaTime::invalid());
    answer = panel.post("{op: 'timeline'}");
    EXPECT_EQ(keysOf(*answer.result), (std::vector<std::string>{"host", "libraries", "version"}));

    // Without a host, its name and version go too; libraries remains because it is found over the
    // bus and not through the host.
    editor.hostMissing = true;
    answer = panel.post("{op: 'timeline'}");
    ASSERT_TRUE(answer.result);
    EXPECT_EQ(*answer.result, nlohmann::json({{"libraries", nlohmann::json::array()}}));
}

TEST(PanelTimeline, EachNoticeFromAnyThreadReachesThePageInOrder) {
    StandInEditor editor;
    PanelOnPage panel(editor);
    EXPECT_EQ(editor.observers(), 1U);
    panel.evaluate("window.__events = []; window.addEventListener('finalcut', e => window.__events.push(e.detail))");
    // The main thread waits in join, so a notice that waited for the main thread would hang here.
    // The events reach the page later, while processUntil runs the event loop.
    std::thread([&editor] {
        editor.notifyPlayhead();
        editor.notifyPlayhead();
        editor.notifyPlayhead();
        editor.notifyRange();
        editor.notifySequence();
    }).join();
    // Three playhead notices must stay three: merging equal neighbours would fail the comparison.
    const QString expected = "playhead,playhead,playhead,range,sequence";
    testing::processUntil([&] { return panel.evaluate("window.__events.join(',')").toString() == expected; });
    EXPECT_EQ(panel.evaluate("window.__events.join(',')").toString(), expected);
    EXPECT_TRUE(testing::logged("timeline changed (playhead): Harbour Cut"));
}

TEST(PanelTimeline, WithoutATimelineAtLoadNoEventEverComes) {
    StandInEditor editor;
    editor.hasTimeline = false;
    PanelOnPage panel(editor);
    EXPECT_TRUE(testing::logged("no timeline to observe"));
    EXPECT_EQ(editor.observers(), 0U);
    // A timeline that turns up after loading is not observed, though the op below can read it.
    editor.hasTimeline = true;
    panel.evaluate("window.__events = []; window.addEventListener('finalcut', e => window.__events.push(e.detail))");
    editor.notifyPlayhead();
    // The op still answers, and by then any event would have come.
    const auto answer = panel.post("{op: 'timeline'}");
    ASSERT_TRUE(answer.result);
    EXPECT_EQ(answer.result->at("sequence").at("name"), "Harbour Cut");
    EXPECT_EQ(panel.evaluate("window.__events.length").toInt(), 0);
}

} // namespace
} // namespace tarnix
