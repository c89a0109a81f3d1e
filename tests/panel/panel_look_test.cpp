#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWebEngineView>

#include "look.h"
#include "page_script.h"
#include "panel_app.h"
#include "support/patience.h"
#include "support/stand_in_editor.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::evaluateIn;
using testing::onScreen;
using testing::processUntil;
using testing::saveScreen;
using testing::textIn;

TEST(PanelLook, TheStandInEditorWithThePanelDocked) {
    testing::Launch launch;
    launch.run();
    ASSERT_TRUE(launch.delegate.windows().main);
    // The grab at the end takes the whole screen, so the studio's own window must not lie in it.
    launch.delegate.windows().main->window().hide();
    const testing::StudioWithAClip studio(launch);
    ASSERT_TRUE(studio.results) << studio.failure;

    testing::StandInEditor editor;
    editor.project->library =
        testing::StandInEditor::Library{"file:///home/cut/Movies/My%20Film.fcpbundle/", std::nullopt};
    ASSERT_TRUE(editor.serve());
    editor.resize(1240, 760);
    editor.move(30, 30);
    editor.show();
    ASSERT_TRUE(editor.showPanel(TARNIX_PANEL_PLUGIN)) << editor.failure;
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor, testing::patienceMs));
    auto* page = qobject_cast<QWebEngineView*>(editor.panelView());
    ASSERT_NE(page, nullptr);
    page->setMinimumWidth(360);
    // An image that failed to load is also complete, so naturalWidth above zero is what shows a
    // decoded picture.
    EXPECT_TRUE(processUntil([&] {
        return evaluateIn(*page, "[...document.querySelectorAll('.result img')].filter(i => i.complete && "
                                 "i.naturalWidth > 0).length")
                   .toInt() > 0;
    }));
    // The playhead moves, and the page reads it again.
    editor.setPlayhead(MediaTime::make(3600 * 25 + 12 * 25 + 7, 25));
    editor.notifyPlayhead();
    // 90307 frames at 25 a second are one hour, 12 seconds and 7 frames.
    EXPECT_TRUE(processUntil([&] { return textIn(*page, "#playhead") == "1:00:12:07"; }))
        << textIn(*page, "#playhead").toStdString();
    // The library was given no name, so this one comes from its URL, with %20 decoded and the
    // extension dropped.
    EXPECT_EQ(textIn(*page, "#library").toStdString(), "in My Film");

    // The web view's last frame reaches the screen a moment after the page.
    EXPECT_TRUE(processUntil(
        [&] { return colours(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), onScreen(*page)) > 20; }));
    const QImage screen = saveScreen("panel-in-stand-in-editor");
    EXPECT_GT(colours(screen, onScreen(*page)), 20U);
}

} // namespace
} // namespace tarnix
