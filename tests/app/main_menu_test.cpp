#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <string>
#include <vector>

#include "app/keys/keymap_center.h"
#include "app/kit/responder_chain.h"
#include "app/kit/user_defaults.h"
#include "app/main_window_controller.h"
#include "app/shell/main_menu.h"
#include "app/studio_on_thread.h"
#include "app/window_menus.h"
#include "support/patience.h"

namespace tarnix {
namespace {

// What reaches the end of the chain.
struct Delegate final : Responder {
    std::vector<std::string> performed;
    bool answers(std::string_view selector) const override { return selector == "copyPanelToken"; }
    void perform(std::string_view selector, QAction&) override { performed.emplace_back(selector); }
};

// The bar as the application builds it, shown by an active main window,
// with the keymap the application ships.
struct Bar {
    // The window starts in the unit stored last; these tests start in
    // moments.
    bool freshUnit = [] {
        userDefaults()->remove("resultUnit");
        return true;
    }();
    testing::StudioOnThread service;
    Delegate delegate;
    ResponderChain chain{delegate};
    MainMenu menus{chain, {}};
    MainWindowController controller{*service.link, std::nullopt};
    KeymapCenter& keys = KeymapCenter::shared();

    Bar() { testing::showWithMenus(controller.window(), menus); }
    ~Bar() {
        keys.resetAll();
        keys.setMainMenu(nullptr);
        userDefaults()->remove("keymap.preset");
        userDefaults()->remove("keymap.overrides");
    }

    QString keysOf(const char* selector) const {
        return menus.item(selector)->shortcut().toString(QKeySequence::NativeText);
    }
    // The menu as a person opens it: validated, then closed again.
    void open(const char* title) const {
        QMenu& menu = *menus.menu(title);
        Q_EMIT menu.aboutToShow();
    }
    static void close(QMenu& menu) { Q_EMIT menu.aboutToHide(); }
};

std::vector<QString> titles(const QList<QAction*>& items) {
    std::vector<QString> texts;
    for (const QAction* item : items) texts.push_back(item->isSeparator() ? "-" : item->text());
    return texts;
}

TEST(MainMenu, HasTheApplicationsMenusWithTheirItems) {
    Bar bar;
    EXPECT_EQ(titles(bar.controller.window().menuBar()->actions()),
              (std::vector<QString>{"Tarnix", "File", "Edit", "View", "Project", "Window", "Help"}));
    EXPECT_EQ(titles(bar.menus.menu("Tarnix")->actions()),
              (std::vector<QString>{"About Tarnix", "Check for Updates…", "-", "Settings…", "Keyboard Shortcuts…", "-",
                                    "Copy Panel Token", "Reset Panel Token", "-", "Hide Tarnix", "-", "Quit Tarnix"}));
    EXPECT_EQ(bar.menus.item("revealInFinder")->text(), "Show in File Manager");
    EXPECT_TRUE(bar.menus.menu("Project")->actions().isEmpty());
    EXPECT_TRUE(bar.menus.menu("Open Recent Studio")->actions().isEmpty());

    const QList<QAction*> sorts = bar.menus.menu("Sort Results")->actions();
    EXPECT_EQ(titles(sorts), (std::vector<QString>{"Best Match", "Oldest First", "Newest First", "-", "Longest First",
                                                   "Shortest First", "-", "By Name", "Recently Imported"}));
    std::vector<int> tags;
    for (const QAction* item : sorts)
        if (!item->isSeparator()) tags.push_back(item->data().toInt());
    EXPECT_EQ(tags, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(MainMenu, ShortcutsComeFromTheKeymap) {
    Bar bar;
    // Items of keyboard actions show the preset's chords; the others keep
    // their own; a chord without Ctrl or Super is never shown.
    EXPECT_EQ(bar.keysOf("newProject"), "Ctrl+Shift+N");
    EXPECT_EQ(bar.keysOf("showStory"), "Ctrl+Alt+Shift+3");
    EXPECT_EQ(bar.keysOf("toggleShortcuts"), "Ctrl+/");
    EXPECT_EQ(bar.keysOf("toggleMaximized"), "");
    EXPECT_EQ(bar.keysOf("showDayView"), "");
    EXPECT_EQ(bar.keysOf("performClose"), "Ctrl+W");
    EXPECT_EQ(bar.keysOf("performMiniaturize"), "Ctrl+M");
    for (QAction* item : {bar.menus.item("newProject"), bar.menus.item("performClose")})
        EXPECT_EQ(item->shortcutContext(), Qt::ApplicationShortcut);

    // An empty override, or a chord for the grid alone, leaves no shortcut.
    EXPECT_TRUE(bar.keys.bind({}, "project.new").empty());
    EXPECT_EQ(bar.keysOf("newProject"), "");
    EXPECT_TRUE(bar.keys.bind({*KeyBinding::parse("cmd+j@grid")}, "project.new").empty());
    EXPECT_EQ(bar.keysOf("newProject"), "");

    // A keymap chord takes a standard item's shortcut away while it holds it.
    EXPECT_TRUE(bar.keys.bind({*KeyBinding::parse("cmd+m")}, "shot.moreLike").empty());
    EXPECT_EQ(bar.keysOf("performMiniaturize"), "");
    EXPECT_TRUE(bar.keys.resetAction("shot.moreLike").empty());
    EXPECT_EQ(bar.keysOf("performMiniaturize"), "Ctrl+M");
}

TEST(MainMenu, ItemsTravelTheResponderChain) {
    Bar bar;
    QAction& story = *bar.menus.item("showStory");
    QAction& exportStack = *bar.menus.item("exportStack");
    bar.open("View");
    bar.open("File");
    // Export Stack… waits for a current stack; the window's content answers the
    // areas and checks the one shown.
    EXPECT_FALSE(exportStack.isEnabled());
    EXPECT_TRUE(story.isEnabled());
    EXPECT_TRUE(bar.menus.item("showCull")->isChecked());
    EXPECT_FALSE(story.isChecked());
    EXPECT_EQ(bar.menus.item("toggleResultUnit")->text(), "Show Whole Clips");

    story.trigger();
    EXPECT_EQ(bar.controller.areas()->area(), Area::story);
    bar.menus.item("toggleResultUnit")->trigger();
    bar.open("View");
    EXPECT_EQ(bar.menus.item("toggleResultUnit")->text(), "Show Moments");
    EXPECT_EQ(bar.controller.areas()->main.resultUnit(), ResultUnit::clips);

    // The keymap's chord picks the area from anywhere in the application.
    QTest::keyClick(&bar.controller.window(), Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(bar.controller.areas()->area(), Area::library);
    QTest::keyClick(&bar.controller.window(), Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(bar.controller.areas()->area(), Area::cull);

    // Closing a menu enables its items again, to be judged when chosen: a
    // shortcut of an item nobody answers does nothing.
    Bar::close(*bar.menus.menu("File"));
    EXPECT_TRUE(exportStack.isEnabled());
    exportStack.trigger();
    EXPECT_TRUE(bar.delegate.performed.empty());
    bar.menus.item("copyPanelToken")->trigger();
    EXPECT_EQ(bar.delegate.performed, (std::vector<std::string>{"copyPanelToken"}));
}

TEST(MainMenu, TheFocusedTextFieldAnswersTheEditingItems) {
    Bar bar;
    bar.controller.areas()->setArea(Area::library);
    // The toolbar lays out the library's items when events run.
    QApplication::processEvents();
    AreasToolbar& toolbar = *bar.controller.areasToolbar();
    auto* field = qobject_cast<QLineEdit*>(toolbar.toolbar->widgetForAction(toolbar.items.at("tarnix.search")));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    QTest::keyClicks(field, "harbour");
    bar.open("Edit");
    EXPECT_FALSE(bar.menus.item("copy")->isEnabled());
    EXPECT_TRUE(bar.menus.item("undo")->isEnabled());
    bar.menus.item("selectAll")->trigger();
    EXPECT_EQ(field->selectedText(), "harbour");
    bar.open("Edit");
    EXPECT_TRUE(bar.menus.item("cut")->isEnabled());
    bar.menus.item("cut")->trigger();
    EXPECT_EQ(field->text(), "");
    bar.menus.item("undo")->trigger();
    EXPECT_EQ(field->text(), "harbour");
    // Outside a text field Undo is the studio's, which has nothing to undo:
    // plain and greyed again.
    bar.controller.areas()->setArea(Area::cull);
    bar.controller.areas()->main.setFocus();
    bar.open("Edit");
    EXPECT_FALSE(bar.menus.item("undo")->isEnabled());
    EXPECT_EQ(bar.menus.item("undo")->text(), "Undo");
}

} // namespace
} // namespace tarnix
