#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "panel_page.h"
#include "support/logs.h"
#include "support/loopback_service.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

using testing::LoopbackService;
using testing::PanelOnPage;
using testing::StandInEditor;

// The text is a JavaScript object literal, not JSON. Nothing is escaped, so op and url must hold
// no single quote, and more, pasted in raw before the closing brace, must bring its own leading
// comma, as in ", connect: true".
std::string documentMessage(const std::string& op, const std::string& url, const std::string& more = "") {
    return "{op: '" + op + "', url: '" + url + "', token: 'token-of-the-studio', body: '{\"format\":\"finalCut\"}'" +
           more + "}";
}

TEST(PanelBridge, RefusesWhatThePageCannotAsk) {
    StandInEditor editor;
    ASSERT_TRUE(editor.serve());
    PanelOnPage panel(editor);
    LoopbackService server;
    std::ostringstream https;
    https << "https" << server.url().substr(4) << "/call/export_ranges";
    struct Case {
        std::string message;
        std::string error;
    };
    // The first four messages carry no op that is a string. "Timeline" differs from a real op only
    // in its capital, so names are matched exactly. The last one goes to the right server over
    // plain HTTP but has no token.
    const Case cases[] = {
        {"[]", "The panel asked for nothing."},
        {"'x'", "The panel asked for nothing."},
        {"{}", "The panel asked for nothing."},
        {"{op: 7}", "The panel asked for nothing."},
        {"{op: 'Timeline'}", "Final Cut's panel does not know \"Timeline\"."},
        {"{op: 'open', path: ''}", "No file to open."},
        {"{op: 'open', path: 3}", "No file to open."},
        {documentMessage("drag", https.str()), "Nothing to drag."},
        {documentMessage("insert", https.str()), "Nothing to insert."},
        {"{op: 'insert', url: '" + server.url() + "/x', body: '{}'}", "Nothing to insert."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const auto answer = panel.post(c.message);
        EXPECT_EQ(answer.error, c.error);
        EXPECT_FALSE(answer.result);
    }
    // Nothing reached the editor or the server.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The pause before these checks gives a request sent in the background time to show up;
    // without it an empty list could just mean the look came too early.
    EXPECT_TRUE(editor.opened().empty());
    EXPECT_TRUE(server.requests().empty());
}

TEST(PanelBridge, ArmsADragWithItsRequestsUnderWay) {
    StandInEditor editor;
    PanelOnPage panel(editor);
    LoopbackService server;
    server.answer(200, R"({"xml":"<fcpxml/>"})");
    const std::string url = server.url() + "/call/export_ranges";

    auto answer = panel.post(documentMessage("drag", url));
    EXPECT_EQ(answer.result, nlohmann::json({{"armed", true}}));
    // ASSERT, because the lines below dereference armed.
    ASSERT_TRUE(panel.controller->webView()->armed);
    // The message gave neither name nor picture, so the name falls back to "Tarnix" and the
    // picture stays null.
    EXPECT_EQ(panel.controller->webView()->armed->name, "Tarnix");
    EXPECT_FALSE(panel.controller->webView()->armed->picture);
    // wait() yields the text under "xml", taken out of the server's JSON, so the drag holds the
    // bare document.
    EXPECT_EQ(panel.controller->webView()->armed->document->wait(), "<fcpxml/>");

    // A second drag replaces the first, with its picture.
    answer = panel.post(documentMessage("drag", url, ", name: 'Harbour.mov', picture: '" + server.url() + "/thumb'"));
    EXPECT_EQ(answer.result, nlohmann::json({{"armed", true}}));
    EXPECT_EQ(panel.controller->webView()->armed->name, "Harbour.mov");
    ASSERT_TRUE(panel.controller->webView()->armed->picture);
    // Its document and picture are fetched at once: both answered, the
    // server has seen three requests.
    panel.controller->webView()->armed->picture->wait();
    EXPECT_EQ(panel.controller->webView()->armed->document->wait(), "<fcpxml/>");
    // One document for the first drag, then a document and a picture for the second: 1 + 2 = 3.
    EXPECT_EQ(server.requests().size(), 3U);
}

TEST(PanelBridge, LogsTheOpButNeverTheToken) {
    StandInEditor editor;
    PanelOnPage panel(editor);
    LoopbackService server;
    server.answer(200, R"({"xml":"<fcpxml/>"})");
    const auto answer = panel.post(documentMessage("drag", server.url() + "/call/export_ranges"));
    EXPECT_EQ(answer.result, nlohmann::json({{"armed", true}})) << answer.error.value_or("");
    // Shows that the log is being captured; the loop below would pass just as well over no lines
    // at all.
    EXPECT_TRUE(testing::logged("bridge: drag"));
    for (const std::string& line : testing::loggedIn("panel"))
        EXPECT_EQ(line.find("token-of-the-studio"), std::string::npos) << line;
}

TEST(PanelBridge, AnInsertNobodyAnswersEndsAfterEightSecondsWhileOthersAreAnswered) {
    StandInEditor editor;
    PanelOnPage panel(editor);
    LoopbackService server;
    server.answerNothing();
    const auto started = std::chrono::steady_clock::now();
    // send() does not wait for the answer. The pairing posted next is answered while the insert is
    // still open, which the empty answer("insert") after it confirms.
    panel.send("insert", documentMessage("insert", server.url() + "/call/export_ranges"));
    const auto pairing = panel.post("{op: 'pairing'}");
    EXPECT_EQ(pairing.result, nlohmann::json({{"found", nlohmann::json::array()}}));
    EXPECT_FALSE(panel.answer("insert"));

    std::optional<testing::PageAnswer> insert;
    // The assignment inside the condition keeps the answer that ended the polling. If none comes,
    // insert stays empty and the ASSERT below stops the test before it is dereferenced.
    testing::processUntil([&] { return (insert = panel.answer("insert")).has_value(); });
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(insert);
    EXPECT_EQ(insert->error, "Tarnix did not answer in time.");
    // Bounds around eight seconds, with half a second of slack below and four above for a busy
    // machine. The clock started before the send, so the pairing's time counts too.
    EXPECT_GE(waited, std::chrono::milliseconds(7500));
    EXPECT_LT(waited, std::chrono::seconds(12));
}

TEST(PanelBridge, AnInsertWithTheDocumentGoesToTheInsert) {
    StandInEditor editor;
    PanelOnPage panel(editor);
    LoopbackService server;
    server.answer(200, R"({"xml":"<fcpxml/>"})");
    std::string document;
    // Optional, so that an insert that was never called cannot pass for one called with false: an
    // empty optional does not equal false.
    std::optional<bool> connected;
    std::optional<MediaTime> playhead;
    // Replaces the step that would act on the editor. It gets the document, the connect flag, a
    // function that reads the playhead and a callback; done(std::nullopt) means success and
    // becomes {"inserted": true} for the page.
    panel.controller->insert = [&](std::string bytes, bool connect, auto readPlayhead, auto done) {
        document = std::move(bytes);
        connected = connect;
        playhead = readPlayhead();
        done(std::nullopt);
    };
    // A "connect" that is not a boolean inserts.
    auto answer = panel.post(documentMessage("insert", server.url() + "/call/export_ranges", ", connect: 'yes'"));
    EXPECT_EQ(answer.result, nlohmann::json({{"inserted", true}}));
    EXPECT_EQ(document, "<fcpxml/>");
    EXPECT_EQ(connected, false);
    EXPECT_EQ(playhead, editor.playhead());

    panel.controller->insert = [](std::string, bool, auto, auto done) {
        // A string passed to done is a failure, and the page gets it word for word as its error.
        done("Open a project in Final Cut's timeline first.");
    };
    answer = panel.post(documentMessage("insert", server.url() + "/call/export_ranges", ", connect: true"));
    EXPECT_EQ(answer.error, "Open a project in Final Cut's timeline first.");
}

TEST(PanelBridge, AnswersThatThePanelIsClosingOnceItHasGone) {
    StandInEditor editor;
    PanelOnPage panel(editor);
    // Destroys the controller alone. The page lives on and can still post, so a message has to be
    // answered even though its owner has gone.
    panel.controller.reset();
    EXPECT_EQ(panel.post("{op: 'pairing'}").error, "The panel is closing.");
    EXPECT_EQ(panel.post("{op: 'timeline'}").error, "The panel is closing.");
}

TEST(PanelBridge, AnOpInProgressWhenThePanelGoesIsStillAnswered) {
    StandInEditor editor;
    PanelOnPage panel(editor);
    LoopbackService server;
    server.answerNothing();
    panel.send("insert", documentMessage("insert", server.url() + "/call/export_ranges"));
    // Waits until the request has reached the server, so the op is certainly in progress.
    // Destroying the panel sooner could just repeat the test above.
    testing::processUntil([&] { return !server.requests().empty(); });
    panel.controller.reset();
    std::optional<testing::PageAnswer> insert;
    testing::processUntil([&] { return (insert = panel.answer("insert")).has_value(); });
    ASSERT_TRUE(insert);
    EXPECT_EQ(insert->error, "The panel is closing.");
}

TEST(PanelBridge, TellsThePageHowADragEnded) {
    StandInEditor editor;
    PanelOnPage panel(editor);
    // The listener must be in place before ended() is called, since an event sent with nobody
    // listening is lost. Each detail is kept as JSON text for the comparison below.
    panel.evaluate("window.__drags = []; window.addEventListener('finalcutdrag', e => "
                   "window.__drags.push(JSON.stringify(e.detail)))");
    PanelWebView& view = *panel.controller->webView();
    view.ended("dropped", std::nullopt);
    view.ended("failed", "Tarnix did not answer in time.");
    // A text that cannot be written as JSON leaves the detail empty.
    view.ended("failed", std::string("\xff\xfe"));
    // The bars come from join('|'). A missing reason arrives as null, and the bytes ff fe, which
    // are not UTF-8, leave {} in the third place.
    const QString expected = R"({"how":"dropped","why":null}|{"how":"failed","why":"Tarnix did not answer in )"
                             R"(time."}|{})";
    // Events reach the page some time after ended() returns, hence the polling. The EXPECT repeats
    // the comparison so that a mismatch prints what the page had collected.
    testing::processUntil([&] { return panel.evaluate("window.__drags.join('|')").toString() == expected; });
    EXPECT_EQ(panel.evaluate("window.__drags.join('|')").toString(), expected);
}

TEST(PanelBridge, StaysBlankWithoutItsPage) {
    StandInEditor editor;
    testing::TempDir empty;
    // Given an empty directory for its resources, the controller must still make a view that a
    // window can hold, log the lack and load no URL.
    TarnixFinalCutViewController controller(editor.hostAccessor(), empty.path());
    QMainWindow holder;
    holder.setCentralWidget(controller.view());
    EXPECT_TRUE(testing::logged("no panel in the extension's resources"));
    EXPECT_EQ(controller.view(), holder.centralWidget());
    EXPECT_TRUE(controller.webView()->url().isEmpty());
}

} // namespace
} // namespace tarnix
