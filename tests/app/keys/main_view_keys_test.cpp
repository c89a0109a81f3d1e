#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenuBar>
#include <QToolButton>
#include <iterator>

#include "app/coverage/coverage_flow.h"
#include "app/coverage/coverage_view.h"
#include "app/coverage/shot_list_editor.h"
#include "app/drawer/drawer_controller.h"
#include "app/keys/shortcuts_overlay.h"
#include "app/kit/responder_chain.h"
#include "app/main_window/export_banner.h"
#include "app/search/completion_list.h"
#include "app/search/query_field.h"
#include "app/search/search_flow.h"
#include "app/shell/loop_menus.h"
#include "app/shell/main_menu.h"
#include "app/viewer/player_view.h"
#include "app/viewer/viewer_controller.h"
#include "core/coverage/moment_rows.h"
#include "core/coverage/shot_list_commands.h"
#include "core/studio/project_commands.h"
#include "keys_fixture.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using Focus = MainViewController::Focus;

// The window with the application's menu bar on it, keyed by the keymap.
struct WindowWithMenus : testing::ShownMainWindow {
    testing::Nobody nobody;
    ResponderChain chain{nobody};
    LoopMenus loops{[this] { return &main(); }};
    MainMenu menus{chain, loops.makeMenus()};

    WindowWithMenus() {
        keymap.center().applyToMenu(menus.root());
        keymap.center().setMainMenu(&menus.root());
        menus.install(controller.window());
        QApplication::processEvents();
    }

    // The menu as a person opens it: its items judged by the chain.
    QMenu& open(const char* title) const {
        QMenu& menu = *menus.menu(title);
        Q_EMIT menu.aboutToShow();
        return menu;
    }
};

void press(QWidget& widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {},
           bool repeat = false) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text, repeat);
    QApplication::sendEvent(&widget, &event);
}

void release(QWidget& widget, Qt::Key key, bool repeat = false) {
    QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier, {}, repeat);
    QApplication::sendEvent(&widget, &event);
}

TEST(MainViewKeys, ThePresetsChordsDriveTheWindow) {
    WindowWithMenus shown;
    MainViewController& main = shown.main();
    AreasToolbar& toolbar = *shown.controller.areasToolbar();

    // browse.day, Alt+2: taken from the menus by the work area.
    QTest::keyClick(&main, Qt::Key_2, Qt::AltModifier);
    EXPECT_EQ(testing::probe(main).state().browse, Browse::day);
    ASSERT_GE(toolbar.browseControl->selectedSegment(), 0);
    EXPECT_EQ(toolbar.browseControl->segment(toolbar.browseControl->selectedSegment()).text(), "Day");

    // results.unit, Ctrl+U: the View menu's item shows it and runs it.
    EXPECT_EQ(shown.menus.item("toggleResultUnit")->shortcut().toString(QKeySequence::NativeText), "Ctrl+U");
    QTest::keyClick(&main, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(main.resultUnit(), ResultUnit::clips);
    QTest::keyClick(&main, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(main.resultUnit(), ResultUnit::moments);

    // focus.cycle, Tab: the viewer and back, the drawer being shut; the
    // keyboard stays in the work area.
    QTest::keyClick(&main, Qt::Key_Tab);
    EXPECT_EQ(testing::probe(main).state().focus, Focus::viewer);
    QTest::keyClick(&main, Qt::Key_Tab);
    EXPECT_EQ(testing::probe(main).state().focus, Focus::grid);
    EXPECT_TRUE(main.hasFocus());

    // area.library: the X server sends Ctrl+Shift+1 as "!" with both held,
    // which the work area leaves to the View menu's item showing the chord.
    QKeyEvent exclam(QEvent::ShortcutOverride, Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, "!");
    QApplication::sendEvent(&main, &exclam);
    EXPECT_FALSE(exclam.isAccepted());
    QAction& library = *shown.menus.item("showLibrary");
    EXPECT_EQ(library.shortcut().toString(QKeySequence::NativeText), "Ctrl+Shift+1");
    library.trigger();
    EXPECT_EQ(shown.controller.areas()->area(), Area::library);
    // The action itself, as a menu runs it, shows the library as well.
    shown.controller.areas()->setArea(Area::cull);
    const std::unique_ptr<QKeyEvent> chord = LoopMenus::keyEvent(*KeyChord::parse("shift+cmd+1"));
    EXPECT_TRUE(testing::probe(main).keys().performAction("area.library", *KeyChord::parse("shift+cmd+1"), *chord));
    EXPECT_EQ(shown.controller.areas()->area(), Area::library);
}

TEST(MainViewKeys, AHeldActionIsPressedOnceAndReleasedOnce) {
    testing::ShownMainWindow shown;
    MainViewController& main = shown.main();
    int presses = 0;
    int releases = 0;
    testing::probe(main).keys().setHeldAction("transport.stop", {[&] { ++presses; },
                                                                 [&] {
                                                                     ++releases;
                                                                     return true;
                                                                 }});
    // X11's repeats: by default a release before every repeated press, both
    // flagged; told to, the server sends the presses alone, and Qt flags
    // none of them.
    for (const bool releaseBeforeEach : {true, false}) {
        SCOPED_TRACE(releaseBeforeEach ? "a release before each repeat" : "repeats as presses alone");
        presses = releases = 0;
        press(main, Qt::Key_K, Qt::NoModifier, "k");
        for (int repeat = 0; repeat < 5; ++repeat) {
            if (releaseBeforeEach) release(main, Qt::Key_K, true);
            press(main, Qt::Key_K, Qt::NoModifier, "k", releaseBeforeEach);
        }
        EXPECT_EQ(presses, 1);
        EXPECT_EQ(releases, 0);
        EXPECT_EQ(testing::probe(main).keys().heldKeys().size(), 1U);
        release(main, Qt::Key_K);
        EXPECT_EQ(releases, 1);
        EXPECT_TRUE(testing::probe(main).keys().heldKeys().empty());
    }
    // A release with nothing held is not the work area's.
    const QKeyEvent stray(QEvent::KeyRelease, Qt::Key_K, Qt::NoModifier);
    EXPECT_FALSE(testing::probe(main).keys().releaseHeldKey(stray));
    EXPECT_EQ(releases, 1);
}

TEST(MainViewKeys, AnUnboundLetterStartsAQueryAndTheFieldKeepsTheKeys) {
    testing::ShownMainWindow shown;
    MainViewController& main = shown.main();
    QueryField* field = testing::probe(main).queryField();
    field->setText("old query");
    int rejects = 0;
    testing::probe(main).keys().setActionHandler("shot.reject",
                                                 [&](const KeyChord&, const QKeyEvent&) { return ++rejects > 0; });

    QTest::keyClick(&main, 'A', Qt::ShiftModifier);
    EXPECT_EQ(field->text(), "A");
    EXPECT_TRUE(field->hasFocus());
    // Typing goes on in the field, bound letters included.
    QTest::keyClick(field->textView, 'x');
    EXPECT_EQ(field->text(), "Ax");
    EXPECT_EQ(rejects, 0);

    // Back in the grid a bound letter runs its action.
    main.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&main, 'x');
    EXPECT_EQ(rejects, 1);
    // With Alt or Ctrl an unbound letter starts nothing.
    QTest::keyClick(&main, 'b', Qt::AltModifier);
    QTest::keyClick(&main, 'b', Qt::ControlModifier);
    EXPECT_EQ(field->text(), "Ax");
}

TEST(MainViewKeys, TheMapLetsOnlyItsWayOutAndTheSearchThrough) {
    testing::ShownMainWindow shown;
    MainViewController& main = shown.main();
    int rejects = 0;
    testing::probe(main).keys().setActionHandler("shot.reject",
                                                 [&](const KeyChord&, const QKeyEvent&) { return ++rejects > 0; });

    QTest::keyClick(&main, '/', Qt::ControlModifier);
    ASSERT_FALSE(testing::probe(main).shortcuts().overlay.isHidden());
    EXPECT_EQ(testing::probe(main).shortcuts().overlay.parentWidget(), shown.controller.window().centralWidget());
    QTest::keyClick(&main, 'x');
    EXPECT_EQ(rejects, 0);
    EXPECT_FALSE(testing::probe(main).shortcuts().overlay.isHidden());
    QTest::keyClick(&main, Qt::Key_Escape);
    EXPECT_TRUE(testing::probe(main).shortcuts().overlay.isHidden());

    QTest::keyClick(&main, '/', Qt::ControlModifier);
    QTest::keyClick(&main, '/', Qt::ControlModifier);
    EXPECT_TRUE(testing::probe(main).shortcuts().overlay.isHidden());

    QTest::keyClick(&main, '/', Qt::ControlModifier);
    QTest::keyClick(&main, '/');
    EXPECT_TRUE(testing::probe(main).shortcuts().overlay.isHidden());

    // With nothing open, Esc is not the work area's.
    const QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(testing::probe(main).keys().handleKeyDown(escape, false));

    // Opened while the search field has the keys, as at launch: the first Esc
    // closes the map, and the field has the keys again.
    QueryField& field = *testing::probe(main).queryField();
    field.textView->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(field.hasFocus());
    testing::probe(main).shortcuts().toggle();
    ASSERT_FALSE(testing::probe(main).shortcuts().overlay.isHidden());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(testing::probe(main).shortcuts().overlay.isHidden());
    EXPECT_TRUE(field.hasFocus());
}

TEST(MainViewKeys, EscapeTakesTheFirstStepThatAppliesAndNothingElse) {
    testing::ShownMainWindow shown;
    MainViewController& main = shown.main();
    ASSERT_NE(testing::probe(main).viewer(), nullptr);
    ASSERT_NE(testing::probe(main).viewer()->views.playerView, nullptr);
    const QWidget& picture = *testing::probe(main).viewer()->views.playerView;
    const auto escape = [&] { QTest::keyClick(&main, Qt::Key_Escape); };
    testing::probe(main).drawerPane().setExpanded(true);

    // The map over a banner: the map goes, and the picture it hid comes back.
    testing::probe(main).exportBanner()->showExport("Exported Day 1.fcpxml", std::nullopt, {}, {});
    QTest::keyClick(&main, '/', Qt::ControlModifier);
    ASSERT_FALSE(testing::probe(main).shortcuts().overlay.isHidden());
    EXPECT_TRUE(picture.isHidden()) << "nothing of the viewer shows over the map";
    escape();
    EXPECT_TRUE(testing::probe(main).shortcuts().overlay.isHidden());
    EXPECT_FALSE(picture.isHidden());
    EXPECT_FALSE(testing::probe(main).exportBanner()->isHidden());

    // The banner over a panel filling the window.
    testing::probe(main).maximize().toggle();
    ASSERT_TRUE(testing::probe(main).maximize().panel);
    escape();
    EXPECT_TRUE(testing::probe(main).exportBanner()->isHidden());
    EXPECT_TRUE(testing::probe(main).maximize().panel);
    escape();
    EXPECT_FALSE(testing::probe(main).maximize().panel);
    EXPECT_TRUE(testing::probe(main).drawerPane().expanded()) << "the layout as it was";

    // A stack preview playing.
    testing::probe(main).drawer()->state.startPreviewing();
    testing::probe(main).viewer()->state.startPreviewing({}, 0);
    escape();
    EXPECT_FALSE(testing::probe(main).viewer()->state.isPreviewing());
    EXPECT_FALSE(testing::probe(main).drawer()->state.previewing()) << "the drawer heard the preview end";
    EXPECT_TRUE(testing::probe(main).drawerPane().expanded());

    // The query's shot words, the last first, while the grid has the keys;
    // with the stack holding them the drawer shuts instead.
    testing::probe(main).queryField()->setText("dusk like:12 harbour takes:7");
    main.setFocus(Focus::grid);
    escape();
    EXPECT_EQ(testing::probe(main).queryField()->text(), "dusk like:12 harbour");
    escape();
    EXPECT_EQ(testing::probe(main).queryField()->text(), "dusk harbour");
    EXPECT_TRUE(testing::probe(main).drawerPane().expanded());
    testing::probe(main).queryField()->setText("like:12");
    main.setFocus(Focus::stack);
    escape();
    EXPECT_FALSE(testing::probe(main).drawerPane().expanded());
    EXPECT_EQ(testing::probe(main).queryField()->text(), "like:12");

    // A shut drawer leaves the keys with the grid.
    escape();
    EXPECT_EQ(testing::probe(main).queryField()->text(), "");
    const QKeyEvent nothingLeft(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(testing::probe(main).keys().handleKeyDown(nothingLeft, false)) << "nothing open: not the work area's";
}

TEST(MainViewKeys, AMenuItemRunsItsActionNotTheStoryAreasKey) {
    WindowWithMenus shown;
    MainViewController& main = shown.main();
    testing::probe(main).story().setMode(true);
    int storyKeys = 0;
    int plays = 0;
    testing::probe(main).keys().storyKeys = [&](const KeyChord& chord) {
        return chord.key == "space" && ++storyKeys > 0;
    };
    testing::probe(main).keys().setActionHandler("transport.playPause",
                                                 [&](const KeyChord&, const QKeyEvent&) { return ++plays > 0; });

    QAction* play = nullptr;
    for (QAction* item : shown.menus.menu("Playback")->actions())
        if (item->text() == "Play/Pause") play = item;
    ASSERT_NE(play, nullptr);
    play->trigger();
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(storyKeys, 0);

    // The space key itself, on the story's grid, is the coverage's.
    press(main, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_EQ(storyKeys, 1);
    EXPECT_EQ(plays, 1);
}

TEST(MainViewKeys, SortResultsRewritesTheQuerysSortWordAndSearches) {
    WindowWithMenus shown;
    MainViewController& main = shown.main();
    QueryField& field = *testing::probe(main).queryField();
    std::vector<QAction*> orders;
    for (QAction* item : shown.open("Sort Results").actions())
        if (!item->isSeparator()) orders.push_back(item);
    ASSERT_EQ(orders.size(), 7U);
    for (const QAction* item : orders) EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();

    struct Case {
        const char* query;
        int tag;
        std::string rewritten;
    };
    // Every sort word goes wherever it stands; best names none. The places
    // are counted in UTF-16, so letters beyond ASCII before a sort word
    // must not shift the cut.
    const Case cases[] = {
        {"dusk", 2, "dusk sort:newest"},
        {"dusk  sort:oldest harbour", 0, "dusk harbour"},
        {"sort:name dusk sort:longest", 6, "dusk sort:imported"},
        {"", 4, "sort:shortest"},
        {"café 🌊 sort:oldest plage", 5, "café 🌊 plage sort:name"},
        {"\"blue hour\" sort:newest -rain", 1, "\"blue hour\" -rain sort:oldest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        field.setText(QString::fromUtf8(c.query));
        testing::probe(main).completionList()->show();
        main.setFocus(Qt::OtherFocusReason);
        orders[std::size_t(c.tag)]->trigger();
        EXPECT_EQ(field.text().toStdString(), c.rewritten);
        EXPECT_TRUE(field.textView->hasFocus());
        EXPECT_TRUE(testing::probe(main).completionList()->isHidden());
    }
    // The rewritten query is searched.
    ASSERT_TRUE(
        testing::processEventsUntil([&] { return testing::probe(main).search()->lastQuery() == field.text(); }));

    // A tag that names no order changes nothing.
    QAction stray;
    stray.setData(7);
    main.perform("sortResults", stray);
    EXPECT_EQ(field.text().toStdString(), cases[std::size(cases) - 1].rewritten);
}

TEST(MainViewKeys, EditMomentsAsListOpensTheProjectsListInTheStoryArea) {
    WindowWithMenus shown;
    MainViewController& main = shown.main();
    const Project project = shown.service.thread.run([&] {
        const Project made = createProject(*shown.service.studio, "Harbour", {}, true);
        addMoment(*shown.service.studio, made.id, "Vows", std::nullopt, std::nullopt, MomentPolicy{});
        return made;
    });
    testing::probe(main).projects().open(project.id);
    ASSERT_TRUE(testing::processEventsUntil([&] { return testing::probe(main).projects().current.has_value(); }));
    const std::string list = shown.service.thread.run([&] { return shotList(*shown.service.studio, project.id); });
    ASSERT_NE(list.find("Vows"), std::string::npos) << list;

    QMenu& stack = shown.open("Stack");
    QAction& edit = *shown.menus.item("editShotList");
    EXPECT_TRUE(edit.isEnabled());
    Q_EMIT stack.aboutToHide();
    edit.trigger();
    EXPECT_EQ(shown.controller.areas()->area(), Area::story);
    const ShotListEditor& editor = *testing::probe(main).coverageFlow()->coverage->editor;
    ASSERT_TRUE(testing::processEventsUntil([&] { return !editor.isHidden(); }));
    EXPECT_EQ(editor.text().toStdString(), list);
}

} // namespace
} // namespace tarnix
