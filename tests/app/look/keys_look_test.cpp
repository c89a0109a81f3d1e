#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScrollArea>
#include <QTest>
#include <chrono>
#include <string>
#include <vector>

#include "../viewer/viewer_fixture.h"
#include "app/keys/key_recorder_button.h"
#include "app/keys/shortcuts_editor_controller.h"
#include "app/keys/shortcuts_overlay.h"
#include "app/kit/typed_children.h"
#include "app/main_window/export_banner.h"
#include "app/main_window_controller.h"
#include "app/search/results_grid_controller.h"
#include "app/settings/telemetry_views.h"
#include "app/shell/main_menu.h"
#include "app/studio_on_thread.h"
#include "app/viewer/viewer_controller.h"
#include "look_windows.h"
#include "support/temp_dir.h"

// Last: Xlib defines macros (None, Status, Bool) that other headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include "support/patience.h"
#include "support/work_area_probe.h"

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
    testing::probe(main).shortcuts().toggle();
    ASSERT_TRUE(testing::probe(main).shortcuts().overlay.isVisible());
    const QImage screen = saveScreen("keys-map");
    EXPECT_GT(colours(screen, onScreen(testing::probe(main).shortcuts().overlay.panel())), 6U);
}

// The map over a window busy with everything that draws: a grid of
// pictures, a viewer playing, the usage notice and the export banner.
TEST(Look, TheKeyboardMapOverABusyWindowShowsOnlyTheMap) {
    testing::LumaStudio studio;
    testing::LookMainWindow shown{*studio.service.link};
    MainViewController& main = shown.main;
    auto* notice = new TelemetryNotice;
    testing::probe(main).placement().placeInColumn(MainViewController::ColumnRow::telemetryNotice, *notice);
    notice->show();
    shown.showWorkArea(QPoint(20, 20), QSize(1440, 860));
    // The shot shown is the test's: the window's first search, answering
    // late on a loaded machine, would select its own first result.
    testing::probe(main).grid()->onSelect = {};
    std::vector<ShotResult> results;
    for (int round = 0; round < 3; ++round)
        for (std::size_t shot = 0; shot < studio.shots.size(); ++shot)
            results.push_back(studio.result(shot, 0.5 + double(shot)));
    testing::probe(main).grid()->setResults(results, EmptyStateView::NoMatch{}, true);
    ViewerController& viewer = *testing::probe(main).viewer();
    viewer.showResult(studio.result(1, 1.48));
    ASSERT_TRUE(testing::settlesOn(viewer, 37));
    viewer.transport.togglePlay();
    ASSERT_TRUE(testing::processEventsUntil([&] { return viewer.player->rate() != 0; }));
    testing::probe(main).exportBanner()->showExport("Exported Day 1.fcpxml", QString("Open in Final Cut Pro"), {}, {});

    testing::probe(main).shortcuts().toggle();
    const QImage screen = saveScreen("keys-map-busy");
    const QRect map = onScreen(testing::probe(main).shortcuts().overlay);
    const QRect panel = onScreen(testing::probe(main).shortcuts().overlay.panel());
    // Under the Window column's rows, where the export banner and the
    // viewer lie: the panel's fill alone.
    const QRect emptyColumn(panel.left() + panel.width() * 3 / 4, panel.center().y(), panel.width() / 4 - 40,
                            panel.height() / 2 - 40);
    EXPECT_EQ(colours(screen, emptyColumn), 1U);
    // The dark layer beside the panel lets through no more than its 6 %.
    for (const QRect& beside : {QRect(map.left() + 4, panel.top(), panel.left() - map.left() - 8, panel.height()),
                                QRect(panel.right() + 4, panel.top(), map.right() - panel.right() - 8, panel.height())})
        for (int y = beside.top(); y <= beside.bottom(); y += 3)
            for (int x = beside.left(); x <= beside.right(); x += 3)
                ASSERT_LE(qGray(screen.pixel(x, y)), 28) << x << "," << y;
    EXPECT_GT(colours(screen, panel), 6U);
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

// The top-level windows of the display with that title.
// The process that drew a window, as Qt records it on the window.
long windowProcess(Display* display, Window window) {
    const Atom property = XInternAtom(display, "_NET_WM_PID", True);
    if (property == None) return 0;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long process = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data != nullptr && items == 1 && format == 32)
        process = *reinterpret_cast<long*>(data);
    if (data != nullptr) XFree(data);
    return process;
}

// The shown windows of that title drawn by the given process: the tests
// before share the X server, and their own windows may bear the same title.
std::vector<Window> windowsTitled(Display* display, const std::string& title, long process) {
    std::vector<Window> found;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return found;
    for (unsigned index = 0; index < count; ++index) {
        char* name = nullptr;
        XWindowAttributes attributes;
        const bool shown =
            XGetWindowAttributes(display, children[index], &attributes) != 0 && attributes.map_state == IsViewable;
        if (shown && XFetchName(display, children[index], &name) != 0 && name != nullptr && title == name &&
            windowProcess(display, children[index]) == process)
            found.push_back(children[index]);
        if (name != nullptr) XFree(name);
    }
    if (children != nullptr) XFree(children);
    return found;
}

// The program built beside these tests (the tests' copy, which serves on a
// port of its own), started from a shell that has only a home and the
// display: no resources folder named, as a person starts it from the build
// folder. Nothing gives its window the keyboard (the server
// runs no window manager): the program takes it itself as it opens, and
// Ctrl+Alt+K typed on the keyboard then opens the shortcuts editor.
TEST(Look, TheBuiltProgramStartedBareAnswersItsChords) {
    const testing::TempDir home;
    std::filesystem::create_directories(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    std::vector<std::string> variables{"HOME=" + home.path().string(), "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
                                       std::string("DISPLAY=") + std::getenv("DISPLAY")};
    if (const char* authority = std::getenv("XAUTHORITY")) variables.push_back(std::string("XAUTHORITY=") + authority);
    QProcess app;
    QStringList environment;
    for (const std::string& variable : variables) environment << QString::fromStdString(variable);
    app.setEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(TARNIX_APP, {});
    ASSERT_TRUE(app.waitForStarted());
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const long process = long(app.processId());
    // Its main window, named, holding the keyboard.
    const bool focused = testing::processEventsUntil(
        [&] {
            const std::vector<Window> main = windowsTitled(display, "Tarnix", process);
            Window focus = None;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            return !main.empty() && focus == main.front();
        },
        std::chrono::seconds(60));
    bool opened = false;
    if (focused) {
        typeOnTheXServer({XK_Control_L, XK_Alt_L}, XK_k);
        opened = testing::processEventsUntil(
            [&] { return !windowsTitled(display, "Keyboard Shortcuts", process).empty(); }, std::chrono::seconds(60));
    }
    if (opened) saveScreen("keys-built-program-editor");
    XCloseDisplay(display);
    app.terminate();
    app.waitForFinished(10000);
    EXPECT_TRUE(focused) << "the started program's window never took the keyboard";
    EXPECT_TRUE(opened) << "the chord found no key map";
}

TEST(Look, TheShortcutsEditorRecordingWithAMessage) {
    LookWindow shown;
    MainViewController& main = shown.controller.areas()->main;
    testing::probe(main).shortcuts().edit();
    ASSERT_TRUE(testing::probe(main).shortcuts().editor);
    QDialog& sheet = *testing::probe(main).shortcuts().editor;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet, testing::patienceMs));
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
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu, testing::patienceMs));
        const QImage screen = saveScreen(std::string("keys-menu-") + title);
        EXPECT_GT(colours(screen, onScreen(menu)), 4U) << title;
        menu.hide();
    }
}

} // namespace
} // namespace tarnix
