/*
 * Pictures three helpers around the query field: the completion list, the filter menu with its
 * camera submenu, and the small form that names a saved search. Each test starts from the same
 * window, whose clips are loaded and searched once before anything is opened. Answers from the
 * studio arrive later than the action that asks for them, so each step waits for its visible
 * result before the next one builds on it or the screen is saved.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "app/search/completion_flow.h"
#include "app/search/completion_list.h"
#include "app/search/saved_search_flow.h"
#include "core/search/saved_search_commands.h"
#include "search_look.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::processEventsUntil;
using testing::saveScreen;

// Three clips of three shots and one of two make the eleven results waited for, so a test starts
// with its first search answered.
struct HelpersWindow : testing::SearchWindow {
    HelpersWindow() {
        for (const char* name : {"Harbour_A.mov", "Dunes_B.mov", "Forest_C.mov"})
            addClip(name, 3, std::string("Sony A7"));
        addClip("Pier_D.mov", 2, std::string("FX6"));
        loadProjects();
        testing::showForLooks(*this);
        flow.runSearch(true);
        EXPECT_TRUE(processEventsUntil([&] { return grid.results().size() == 11; }));
    }
};

TEST(Look, TheCompletionListUnderTheQueryField) {
    HelpersWindow window;
    window.field.textView->setFocus();
    // Sent as key presses, so the completer is set going as it is by typing; the token being
    // completed is the last one, "ca".
    QTest::keyClicks(window.field.textView, "sunset ca");
    CompletionList& list = *testing::probe(window.main).completionList();
    // The typed token's own answers first, so that none comes after the
    // rows set here.
    ASSERT_TRUE(processEventsUntil([&] {
        return window.flow.shownQuery() == QString("sunset ca") && !testing::probe(window.main).completer()->waiting();
    }));
    window.service.drain();
    // One row of each of five kinds, each with a text that starts with the typed "ca". The fourth
    // is too long for the list on purpose.
    list.setItems({{Completion::Kind::attribute, "camera", "camera", 0, "camera:"},
                   {Completion::Kind::camera, "camera", "Canon C70", 1204, "camera:\"Canon C70\""},
                   {Completion::Kind::person, "person", "Carla", 38, "person:Carla"},
                   {Completion::Kind::said, "", "can you hear the waves breaking on the harbour wall tonight", 3,
                    "\"can you hear the waves breaking on the harbour wall tonight\""},
                   {Completion::Kind::tag, "tag", "car interior", 1, "tag:\"car interior\""}},
                  false);
    // Nothing is selected at first, so the first step reaches row 0 and the second row 1.
    list.moveSelection(1);
    list.moveSelection(1);
    // The rows were set by hand, so the overlays are also placed by hand before the picture is
    // taken.
    testing::probe(window.main).placement().placeOverlays();
    const QImage screen = saveScreen("search-completions");
    ASSERT_EQ(list.rows().size(), 5U);
    EXPECT_EQ(list.selection, 1);
    // The character is the ellipsis: the long phrase was cut to fit the list's width of 420.
    EXPECT_TRUE(list.rows()[3]->title->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(list.rows()[3]->detail->text(), "said in 3 clips");
    EXPECT_EQ(list.width(), 420);
    EXPECT_GT(colours(screen, onScreen(list)), 8U) << "dots, text and the selection";
    EXPECT_EQ(onScreen(list).left(), onScreen(window.field).left());
}

TEST(Look, TheFilterMenuOpenOnCamera) {
    HelpersWindow window;
    ASSERT_TRUE(window.answerFacets(window.flow, {{"camera", "Sony A7", 1204},
                                                  {"camera", "FX6", 96},
                                                  {"camera", "Arri Alexa", 12},
                                                  {"kind", "video", 1300},
                                                  {"subject", "boat", 40},
                                                  {"subject", "dog", 12}}));
    window.field.setText("camera:\"Sony A7\" kind:video");
    QPushButton& more = *testing::probe(window.main).strip()->more;
    QMenu& menu = *more.menu();
    // popup() emits this signal as well, so whatever is connected to it has to bear running twice.
    Q_EMIT menu.aboutToShow();
    menu.popup(more.mapToGlobal(QPoint(0, more.height())));
    ASSERT_TRUE(processEventsUntil([&] { return menu.isVisible(); }));
    // Takes the first entry to be the camera one, so the test depends on the menu's order. Making
    // it active opens its submenu, which may happen after the call returns, hence the wait.
    QAction* camera = menu.actions().front();
    menu.setActiveAction(camera);
    ASSERT_TRUE(processEventsUntil([&] { return camera->menu()->isVisible(); }));
    const QImage screen = saveScreen("search-filter-menu");
    EXPECT_GT(colours(screen, onScreen(*camera->menu())), 2U);
    menu.close();
}

TEST(Look, TheNamerWithTheStudiosRefusal) {
    HelpersWindow window;
    // Takes the name beforehand with a different query, so that only the name clashes when the
    // form is sent.
    window.service.thread.run([&] { tarnix::saveSearch(*window.service.studio, "Harbour dusk", "harbour"); });
    window.field.setText("harbour sunset camera:\"Sony A7\"");
    testing::probe(window.main).saved()->saveSearch();
    SavedSearchNamer& namer = *testing::probe(window.main).saved()->namer;
    ASSERT_TRUE(processEventsUntil([&] { return namer.isVisible(); }));
    namer.field->setText("Harbour dusk");
    QTest::keyClick(namer.field, Qt::Key_Return);
    // The refusal comes back from the studio after Return; the message turning visible is the sign
    // that it has arrived and that the form can be pictured.
    ASSERT_TRUE(processEventsUntil([&] { return namer.message->isVisible(); }));
    const QImage screen = saveScreen("search-namer");
    EXPECT_GT(colours(screen, onScreen(namer)), 3U);
}

} // namespace
} // namespace tarnix
