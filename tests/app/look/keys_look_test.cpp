#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QTest>

#include "app/keys/key_recorder_button.h"
#include "app/keys/shortcuts_editor_controller.h"
#include "app/keys/shortcuts_overlay.h"
#include "app/main_window_controller.h"
#include "app/shell/main_menu.h"
#include "app/shell/typed_children.h"
#include "app/studio_on_thread.h"
#include "look_windows.h"

// Last: Xlib defines macros (None, Status, Bool) that other headers use as names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::saveScreen;

// A main window with the menu bar, the loop menus in it, shown and active.
struct LookWindow {
    testing::StudioOnThread service;
    testing::LookMainWindow window{*service.link};
    MainWindowController& controller = window.controller;
    MainMenu& menus = window.showMenus(true);

    LookWindow() { window.show(QRect(40, 40, 1200, 760)); }
};

TEST(Look, TheKeyboardMapOverTheMainWindow) {
    LookWindow shown;
    MainViewController& main = shown.controller.areas()->main;
    main.toggleShortcuts();
    ASSERT_TRUE(main.shortcuts.isVisible());
    const QImage screen = saveScreen("keys-map");
    EXPECT_GT(colours(screen, onScreen(main.shortcuts.panel())), 6U);
}

// Keys pressed on the X server's own keyboard, as a person types them.
void typeOnTheXServer(const std::vector<KeySym>& held, KeySym key) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const auto press = [&](KeySym sym, bool down) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down ? True : False, CurrentTime);
    };
    for (KeySym each : held) press(each, true);
    press(key, true);
    press(key, false);
    for (auto each = held.rbegin(); each != held.rend(); ++each) press(*each, false);
    XFlush(display);
    XCloseDisplay(display);
}

TEST(Look, TheLibraryChordTypedOnTheKeyboardShowsTheLibrary) {
    LookWindow shown;
    MainViewController& main = shown.controller.areas()->main;
    main.setFocus();
    ASSERT_TRUE(testing::processEventsUntil([&] { return main.hasFocus(); }));
    ASSERT_EQ(shown.controller.areas()->area(), Area::cull);
    // The X server sends Ctrl+Shift+1 as "!" with both held; the View menu's
    // item takes it by the key's unshifted "1".
    typeOnTheXServer({XK_Control_L, XK_Shift_L}, XK_1);
    EXPECT_TRUE(testing::processEventsUntil([&] { return shown.controller.areas()->area() == Area::library; }));
    typeOnTheXServer({XK_Control_L, XK_Shift_L}, XK_2);
    EXPECT_TRUE(testing::processEventsUntil([&] { return shown.controller.areas()->area() == Area::cull; }));
}

TEST(Look, TheShortcutsEditorRecordingWithAMessage) {
    LookWindow shown;
    MainViewController& main = shown.controller.areas()->main;
    main.editShortcuts();
    ASSERT_TRUE(main.shortcutsWindow);
    QDialog& sheet = *main.shortcutsWindow;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    auto& editor = *childOfType<ShortcutsEditorController>(sheet);
    // A chord another action holds, then a recorder listening.
    KeyRecorderButton& markIn = *editor.recorders().at("mark.in");
    QTest::mouseClick(&markIn, Qt::LeftButton);
    QTest::keyClick(&markIn, Qt::Key_X);
    ASSERT_FALSE(editor.message().text().isEmpty());
    const QImage message = saveScreen("keys-editor-message");
    EXPECT_GT(colours(message, onScreen(editor.message())), 2U);
    // Recording clears the message.
    KeyRecorderButton& markOut = *editor.recorders().at("mark.out");
    editor.scroll().ensureWidgetVisible(&markOut);
    QTest::mouseClick(&markOut, Qt::LeftButton);
    ASSERT_TRUE(markOut.isRecording());
    const QImage screen = saveScreen("keys-editor-recording");
    EXPECT_GT(colours(screen, onScreen(editor)), 6U);
    markOut.stopRecording();
    sheet.reject();
}

TEST(Look, ThePlaybackAndStackMenusOpen) {
    LookWindow shown;
    QMenuBar& bar = *shown.controller.window().menuBar();
    for (const char* title : {"Playback", "Stack"}) {
        QMenu& menu = *shown.menus.menu(title);
        menu.popup(bar.mapToGlobal(bar.actionGeometry(menu.menuAction()).bottomLeft()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        const QImage screen = saveScreen(std::string("keys-menu-") + title);
        EXPECT_GT(colours(screen, onScreen(menu)), 4U) << title;
        menu.hide();
    }
}

} // namespace
} // namespace tarnix
