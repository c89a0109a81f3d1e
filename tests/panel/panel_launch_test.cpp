#include <gtest/gtest.h>

#include <QWebEngineView>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "app/launch_fixture.h"
#include "page_script.h"
#include "panel_app.h"
#include "support/stand_in_editor.h"

namespace tarnix {
namespace {

using testing::evaluateIn;
using testing::processUntil;
using testing::textIn;

TEST(PanelWithTheApp, FindsTheStudioPairsAndOpensAnExport) {
    testing::Launch launch;
    launch.run();
    ASSERT_TRUE(launch.delegate.windows().main);
    // Made before the panel is shown, so the page already finds a studio with a shot when it
    // opens.
    const testing::StudioWithAClip studio(launch);
    ASSERT_TRUE(studio.results) << studio.failure;

    testing::StandInEditor editor;
    ASSERT_TRUE(editor.serve());
    editor.resize(1100, 700);
    editor.show();
    ASSERT_TRUE(editor.showPanel(TARNIX_PANEL_PLUGIN)) << editor.failure;
    // The cast gives null when the panel's view is not a web view, and the assert below stops the
    // test before it is used.
    auto* page = qobject_cast<QWebEngineView*>(editor.panelView());
    ASSERT_NE(page, nullptr);

    // The page finds the studio by itself and shows its shots with their
    // pictures.
    const QString paired = "Paired with 127.0.0.1:" + QString::number(launch.port());
    EXPECT_TRUE(processUntil([&] { return textIn(*page, "#studio") == paired; }))
        << textIn(*page, "#studio").toStdString() << " / " << textIn(*page, "#status").toStdString();
    EXPECT_TRUE(processUntil([&] {
        // The width is checked as well because an image that failed to load also counts as
        // complete.
        return evaluateIn(*page, "[...document.querySelectorAll('.result img')].filter(i => i.complete && "
                                 "i.naturalWidth > 0).length")
                   .toInt() > 0;
    }));
    EXPECT_EQ(textIn(*page, ".result .clip").toStdString(), "Harbour.mp4");
    EXPECT_EQ(textIn(*page, "#sequence").toStdString(), "Harbour Cut");

    // Pair asks the user; allowed, the page holds the studio's token.
    launch.answer = 0;
    evaluateIn(*page, "document.getElementById('pair').click()");
    EXPECT_TRUE(processUntil([&] { return textIn(*page, "#status") == "Paired with Tarnix."; }))
        << textIn(*page, "#status").toStdString();
    // back() on an empty list would be undefined, so the test stops here if no question was asked.
    ASSERT_FALSE(launch.alerts.empty());
    EXPECT_EQ(launch.alerts.back().message.toStdString(), "Allow Final Cut Pro to Use Tarnix?");
    // Reads the page's own state and compares it with the token from serve.json, so the text
    // "Paired" is not taken as proof.
    EXPECT_EQ(evaluateIn(*page, "state.studio.token").toString().toStdString(), studio.token);
    // Refused, the page says so.
    launch.answer = 1;
    evaluateIn(*page, "document.getElementById('pair').click()");
    EXPECT_TRUE(processUntil([&] { return textIn(*page, "#status") == "Not allowed in Tarnix."; }))
        << textIn(*page, "#status").toStdString();
    // The launch's home ships no keymap presets, which is an alert of its
    // own: only the pairing questions are counted.
    EXPECT_EQ(std::count_if(launch.alerts.begin(), launch.alerts.end(),
                            [](const Alert& alert) { return alert.message.startsWith("Allow "); }),
              2);

    // Open writes the shot's document and the editor imports that file.
    evaluateIn(*page, "document.querySelector('.result .actions button').click()");
    EXPECT_TRUE(processUntil([&] { return !editor.opened().empty(); })) << textIn(*page, "#status").toStdString();
    // These two asserts guard the [0][0] below and show that one click made one request with one
    // file.
    ASSERT_EQ(editor.opened().size(), 1U);
    ASSERT_EQ(editor.opened()[0].size(), 1U);
    const std::string url = editor.opened()[0][0];
    ASSERT_TRUE(url.starts_with("file:///"));
    // toLocalFile turns the URL back into a path and undoes its percent escapes; the URL itself
    // could not be opened as a file.
    std::ifstream written(QUrl(QString::fromStdString(url)).toLocalFile().toStdString());
    const std::string document{std::istreambuf_iterator<char>(written), {}};
    EXPECT_NE(document.find("<fcpxml"), std::string::npos);
    EXPECT_NE(document.find("Harbour.mp4"), std::string::npos);
    // The page reports this after the editor has answered, which may be later than the moment
    // opened() shows the request.
    EXPECT_TRUE(processUntil([&] { return textIn(*page, "#status") == "Opened in Stand-in."; }))
        << textIn(*page, "#status").toStdString();
}

} // namespace
} // namespace tarnix
