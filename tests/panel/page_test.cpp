/*
 * Loads the panel's page in a headless Chromium and plays the editor from the test. A script
 * placed ahead of the page defines window.webkit, turns a posted message into a binding event and
 * keeps its promise pending until settle answers it by id. The test is thus one fixed
 * conversation: nextMessage takes the page's request, the test checks it, settle replies, and
 * eventually waits for the page to show the outcome. FakeTarnix plays the studio's server and
 * records the requests that the page makes to it. The steps build on each other and cannot be
 * reordered freely.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "fake_tarnix.h"
#include "headless_chromium.h"
#include "support/patience.h"

namespace tarnix {
namespace {

using testing::FakeTarnix;
using testing::HeadlessChromium;

// The editor's handler, played by a binding: each message reaches the test
// as a "Runtime.bindingCalled" event and is answered with __settle.
constexpr const char* handlerStandIn = R"JS(
(() => {
  const pending = {};
  let next = 1;
  window.__settle = (id, result, error) => {
    const waiting = pending[id];
    if (!waiting) return;
    delete pending[id];
    if (error !== null) waiting.reject(new Error(error)); else waiting.resolve(result);
  };
  window.webkit = { messageHandlers: { finalCut: { postMessage(body) {
    return new Promise((resolve, reject) => {
      const id = next++;
      pending[id] = { resolve, reject };
      finalCutBinding(JSON.stringify({ id, body: body === undefined ? null : body }));
    });
  } } } };
})();
)JS";

// The id is the number under which the page keeps the promise; settle must hand back the same one,
// since __settle ignores an id that is not pending.
struct Message {
    int id = 0;
    nlohmann::json body;
};

// Gives nullopt when no message comes within patience. The binding passes a string, so the payload
// is JSON text inside the event's JSON and is parsed a second time.
std::optional<Message> nextMessage(HeadlessChromium& chromium) {
    auto event = chromium.event("Runtime.bindingCalled", testing::patience);
    if (!event) return std::nullopt;
    const auto payload = nlohmann::json::parse((*event)["params"]["payload"].get<std::string>());
    return Message{payload["id"].get<int>(), payload["body"]};
}

// Without an error the script gets a bare null, which __settle takes as success; an error string
// rejects the promise. dump() turns both values into literals that the script can hold.
void settle(HeadlessChromium& chromium, const Message& message, const nlohmann::json& result,
            const std::optional<std::string>& error = std::nullopt) {
    chromium.evaluate("window.__settle(" + std::to_string(message.id) + ", " + result.dump() + ", " +
                      (error ? nlohmann::json(*error).dump() : std::string("null")) + ")");
}

// Sleeps on the calling thread and runs no event loop. The check comes before the look at the
// clock, so it is made once more after the last sleep, and the wait may overrun patience by about
// one sleep.
template <typename Check>
bool eventually(Check check) {
    const auto deadline = std::chrono::steady_clock::now() + testing::patience;
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

TEST(PanelPage, InHeadlessChromiumFindsTheStudioShowsShotsAndAsksTheEditor) {
    FakeTarnix tarnix;
    const std::string token(64, 'c');
    HeadlessChromium chromium;
    ASSERT_TRUE(chromium.running());
    ASSERT_TRUE(chromium.attach());
    ASSERT_TRUE(chromium.command("Runtime.enable"));
    ASSERT_TRUE(chromium.command("Page.enable"));
    // The binding and the script must be in place before Page.navigate. The script runs in a new
    // document ahead of the page's own scripts, so the handler is there for the messages the page
    // posts as it opens.
    ASSERT_TRUE(chromium.command("Runtime.addBinding", {{"name", "finalCutBinding"}}));
    ASSERT_TRUE(chromium.command("Page.addScriptToEvaluateOnNewDocument", {{"source", handlerStandIn}}));
    // A fixed size and scale keep the layout, and the picture saved at the end, independent of the
    // browser's default window.
    ASSERT_TRUE(chromium.command("Emulation.setDeviceMetricsOverride",
                                 {{"width", 360}, {"height", 520}, {"deviceScaleFactor", 1}, {"mobile", false}}));
    ASSERT_TRUE(chromium.command("Page.navigate", {{"url", "file://" TARNIX_PANEL_PAGE "/index.html"}}));

    // As it opens, the page asks for the timeline and the studios.
    std::vector<std::string> asked;
    for (int i = 0; i < 2; ++i) {
        auto message = nextMessage(chromium);
        ASSERT_TRUE(message);
        const std::string op = message->body.value("op", "");
        asked.push_back(op);
        // Whatever is not "timeline" gets the pairing answer. A wrong op does not stop the loop;
        // it shows in the comparison of asked, which also fixes the order of the two.
        if (op == "timeline")
            settle(chromium, *message,
                   {{"host", "Final Cut Pro"},
                    {"version", "11.1"},
                    {"playhead", 3612.28},
                    {"sequence", {{"name", "Harbour Cut"}, {"start", 3600}, {"duration", 90}, {"frame", 0.04}}},
                    {"library", "file:///home/cut/Movies/My%20Film.fcpbundle/"},
                    {"libraryName", "My Film"},
                    {"libraries", {"file:///home/cut/Movies/My%20Film.fcpbundle"}}});
        else
            settle(chromium, *message, {{"found", {{{"url", tarnix.url()}, {"token", token}}}}});
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"timeline", "pairing"}));

    // The shots of the studio, with their pictures.
    ASSERT_TRUE(eventually([&] {
        // An image that failed to load is complete too, so a width above 0 is needed to show that
        // the picture arrived.
        return chromium
                   .evaluate("[...document.querySelectorAll('.result img')].filter(i => i.complete && i.naturalWidth "
                             "> 0).length")
                   .get<int>() == 2;
    }));
    EXPECT_EQ(chromium.evaluate("document.querySelector('#studio').textContent"),
              "Paired with " + tarnix.url().substr(7));
    EXPECT_EQ(chromium.evaluate("document.querySelector('#sequence').textContent"), "Harbour Cut");
    // 3612.28 seconds at 0.04 a frame: 3612 seconds are 1:00:12, and 0.28 / 0.04 gives frame 7.
    EXPECT_EQ(chromium.evaluate("document.querySelector('#playhead').textContent"), "1:00:12:07");
    EXPECT_EQ(chromium.evaluate("[...document.querySelectorAll('.result .clip')].map(c => c.textContent).join('|')"),
              "Harbour.mov|Pier at dusk.mov");
    // Held in a local because search is an iterator into it.
    const auto requests = tarnix.requests();
    const auto search = std::find_if(requests.begin(), requests.end(),
                                     [](const auto& request) { return request.head.starts_with("POST /call/search"); });
    ASSERT_NE(search, requests.end());
    EXPECT_NE(search->head.find("Bearer " + token), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(search->body), nlohmann::json({{"query", ""}, {"limit", 24}}));

    // Insert asks the editor for the shot's range; its refusal is shown.
    chromium.evaluate("document.querySelectorAll('.result .actions button')[1].click()");
    // The selector runs through the buttons of the shots in page order, so index 1 is the second
    // button of the first shot, number 7 in the body expected below.
    auto insert = nextMessage(chromium);
    ASSERT_TRUE(insert);
    EXPECT_EQ(insert->body["op"], "insert");
    EXPECT_EQ(insert->body["url"], tarnix.url() + "/call/export_ranges");
    EXPECT_EQ(insert->body["token"], token);
    EXPECT_EQ(insert->body["connect"], false);
    // The message carries this body as a string of JSON. Parsing both sides leaves key order and
    // spacing out of the comparison.
    EXPECT_EQ(nlohmann::json::parse(insert->body["body"].get<std::string>()),
              nlohmann::json::parse(R"({"ranges":[{"shot":7,"in":1.5,"out":3.5}],"format":"finalCut"})"));
    // The result is null and goes unused, because an error makes __settle reject.
    settle(chromium, *insert, nullptr, "Open a project in Final Cut's timeline first.");
    EXPECT_TRUE(eventually([&] {
        return chromium.evaluate("document.querySelector('#status').textContent") ==
               "Open a project in Final Cut's timeline first.";
    }));

    // A press on a shot arms its drag with its picture and name.
    chromium.evaluate("document.querySelectorAll('.result')[1].dispatchEvent(new MouseEvent('mousedown', "
                      "{bubbles: true}))");
    // The press was on the second result, which is why the name and the picture below are those of
    // shot 9.
    auto drag = nextMessage(chromium);
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->body["op"], "drag");
    EXPECT_EQ(drag->body["name"], "Pier at dusk.mov");
    EXPECT_EQ(drag->body["picture"], tarnix.url() + "/thumb?shot=9&token=" + token);
    settle(chromium, *drag, {{"armed", true}});

    // A timeline change makes the page ask again.
    chromium.evaluate("window.dispatchEvent(new CustomEvent('finalcut', { detail: 'playhead' }))");
    auto again = nextMessage(chromium);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body["op"], "timeline");
    settle(chromium, *again,
           {{"host", "Final Cut Pro"},
            {"version", "11.1"},
            {"playhead", 3614.0},
            {"sequence", {{"name", "Harbour Cut"}, {"start", 3600}, {"duration", 90}, {"frame", 0.04}}},
            {"libraryName", "My Film"},
            {"libraries", nlohmann::json::array()}});
    // 3614.0 seconds have no fraction, so the frame is 00. The old text is still on the page until
    // the answer has been handled, hence the wait.
    EXPECT_TRUE(eventually(
        [&] { return chromium.evaluate("document.querySelector('#playhead').textContent") == "1:00:14:00"; }));

    const auto shot = chromium.command("Page.captureScreenshot", {{"format", "png"}});
    ASSERT_TRUE(shot);
    // The browser sends the picture as base64 text, which has to be decoded before it is written
    // as a PNG.
    const QByteArray png = QByteArray::fromBase64(QByteArray::fromStdString((*shot)["data"].get<std::string>()));
    std::filesystem::create_directories(TARNIX_LOOKS);
    std::ofstream(std::string(TARNIX_LOOKS) + "/panel-page-in-chromium.png", std::ios::binary)
        .write(png.constData(), png.size());
    // A floor on the size catches an empty picture; what the picture shows is not compared.
    EXPECT_GT(png.size(), 2000);
}

} // namespace
} // namespace tarnix
