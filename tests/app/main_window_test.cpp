/*
 * Drives the main window in process and checks what a user would see: its frame, areas, toolbar,
 * title and result unit. Most tests build a `Window`, which starts a studio and a controller on
 * its link, then act through the toolbar's segments or the areas object and read the outcome back
 * from the widgets. `probe` reaches into the main work area for state that no widget shows, and
 * feeds it titles. The user defaults outlive a `Window`, so keys stored there are cleared where a
 * leftover value would change the next window.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QRect>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "app/kit/user_defaults.h"
#include "app/launch_fixture.h"
#include "app/main_window_controller.h"
#include "app/running_app.h"
#include "app/studio_on_thread.h"
#include "support/patience.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

// Members are initialised in the order they are declared, and that order matters: the stored unit
// is cleared before the controller is built, the service exists before its link is handed over,
// and the two references bind to objects the controller already holds. Destruction runs the other
// way, so the controller goes before the service.
struct Window {
    // The window starts in the unit stored last; these tests start in
    // moments.
    bool freshUnit = [] {
        userDefaults()->remove("resultUnit");
        return true;
    }();
    testing::StudioOnThread service;
    // No area is asked for here, which opens the window in the cull area; the title test passes
    // one instead.
    MainWindowController controller{*service.link, std::nullopt};
    AreasToolbar& toolbar = *controller.areasToolbar();
    AreasViewController& areas = *controller.areas();

    // Reads the visibility of the actions by identifier. Tests compare the whole map, so an item
    // added to the toolbar fails them until its visibility is listed for the areas.
    std::map<std::string, bool> shownItems() const {
        std::map<std::string, bool> shown;
        for (const auto& [identifier, item] : toolbar.items) shown[identifier] = item->isVisible();
        return shown;
    }
};

// The margins are half of what the window leaves free: (1600 - 1440) / 2 = 80 at the left and
// (1000 - 860) / 2 = 70 at the top.
TEST(MainWindow, OpensInTheCullAreaAtItsSize) {
    Window window;
    window.controller.window().show();
    // Centred on the test's screen of 1600 by 1000.
    EXPECT_EQ(window.controller.window().geometry(), QRect(80, 70, 1440, 860));
    EXPECT_EQ(window.areas.area(), Area::cull);
    EXPECT_EQ(window.controller.window().windowTitle(), "Tarnix");
    EXPECT_TRUE(window.areas.main.isVisible());
    EXPECT_FALSE(window.areas.library.isVisible());
    EXPECT_EQ(window.toolbar.segments->selectedSegment(), 1);
    // The area and browse segments name the keymap's chords.
    EXPECT_EQ(window.toolbar.segments->segment(2).toolTip(), "Story (Ctrl+Alt+Shift+3)");
    // Segments count from 0 and the chords from 1, so segment 1 carries the digit 2.
    EXPECT_EQ(window.toolbar.browseControl->segment(1).toolTip(), "Day (Alt+2)");
}

// A screen too small for the window's size gets a window of its whole
// available area, never smaller than the minimum, with the top left, where
// the menu bar and the toolbar are, on it.
TEST(MainWindow, OpensCentredAndWithinASmallerScreen) {
    struct Case {
        const char* screen;
        QSize wanted;
        QRect available;
        QRect frame;
    };
    const QSize minimum(960, 600);
    // Width and height are limited separately, then centred from the available area's own origin.
    // "Narrow but tall" cuts 1440 to 1024, keeps 860, and lands at y = (1200 - 860) / 2 = 170.
    // "Below the minimum" grows 800 by 480 to 960 by 600; centring would give x = (800 - 960) / 2
    // = -80, so the corner is held at 0, 0 and the excess runs off the right and bottom.
    const Case cases[] = {
        {"large", {1440, 860}, {0, 0, 1920, 1080}, {240, 110, 1440, 860}},
        {"1024 by 700", {1440, 860}, {0, 0, 1024, 700}, {0, 0, 1024, 700}},
        {"a panel on top, beside another screen", {1440, 860}, {1920, 32, 1280, 688}, {1920, 32, 1280, 688}},
        {"narrow but tall", {1440, 860}, {0, 0, 1024, 1200}, {0, 170, 1024, 860}},
        {"below the minimum", {1440, 860}, {0, 0, 800, 480}, {0, 0, 960, 600}},
        {"a saved size that fits", {1200, 700}, {0, 0, 1280, 800}, {40, 50, 1200, 700}},
    };
    for (const Case& c : cases) EXPECT_EQ(openingFrame(c.wanted, minimum, c.available), c.frame) << c.screen;
}

// The size the user gives the window is the one it reopens at; the size
// the screen gives it in full screen is not.
TEST(MainWindow, ReopensAtTheSizeTheUserLeftItAt) {
    struct Case {
        const char* left;
        std::function<void(QMainWindow&)> leave;
        // The size to wait for before closing; it differs from `reopened` in the full screen
        // cases.
        QSize leftAt;
        QSize reopened;
    };
    const QSize screen(1600, 1000);
    const Case cases[] = {
        {"as it opened", [](QMainWindow&) {}, {1440, 860}, {1440, 860}},
        {"resized", [](QMainWindow& window) { window.resize(1200, 760); }, {1200, 760}, {1200, 760}},
        {"full screen", [](QMainWindow& window) { window.showFullScreen(); }, screen, {1440, 860}},
        {"resized, then full screen",
         [](QMainWindow& window) {
             window.resize(1200, 760);
             window.showFullScreen();
         },
         screen,
         {1200, 760}},
    };
    for (const Case& c : cases) {
        // A size saved by the case before would otherwise be the one this case opens at.
        userDefaults()->remove("MainWindow/size");
        {
            // The inner scope destroys this window before the second one is built, so only the
            // stored size links the two.
            Window closed;
            QMainWindow& window = closed.controller.window();
            window.show();
            c.leave(window);
            // A resize or a switch to full screen may take effect only after events are handled,
            // so closing at once could save the size before it.
            EXPECT_TRUE(QTest::qWaitFor([&] { return window.size() == c.leftAt; }, testing::patienceMs)) << c.left;
            window.close();
        }
        Window reopened;
        EXPECT_EQ(reopened.controller.window().size(), c.reopened) << c.left;
    }
    // Other tests expect the default 1440 by 860. The checks above do not return on failure, so
    // this cleanup is still reached.
    userDefaults()->remove("MainWindow/size");
}

// Without a display the program's screen is smaller than the window, which
// opens within it; quitting there leaves the size the window was meant to
// have, so that the next launch on a screen large enough opens at it.
TEST(MainWindow, ALaunchOnASmallScreenLeavesTheNextLaunchItsFullSize) {
    testing::LaunchHome home;
    {
        testing::RunningApp withoutDisplay(home);
        // Quitting before the launch is complete would not exercise the window's closing size.
        ASSERT_TRUE(withoutDisplay.logged("launched in "));
        EXPECT_EQ(withoutDisplay.terminate(), 0);
    }
    Window large;
    large.controller.window().show();
    EXPECT_EQ(large.controller.window().geometry(), QRect(80, 70, 1440, 860));
}

TEST(MainWindow, TheToolbarFollowsTheAreaChosen) {
    struct Case {
        int segment;
        Area area;
        std::map<std::string, bool> shown;
    };
    // The window opens in cull, so library comes first and cull last: each click then changes the
    // area, and the final case shows that items hidden on the way come back.
    const Case cases[] = {
        {0,
         Area::library,
         {{"tarnix.areas", true},
          {"tarnix.browse", false},
          {"tarnix.add", true},
          {"tarnix.search", true},
          {"tarnix.export", false},
          {"tarnix.makeStacks", false},
          {"toggleSidebar", true}}},
        {2,
         Area::story,
         {{"tarnix.areas", true},
          {"tarnix.browse", false},
          {"tarnix.add", false},
          {"tarnix.search", false},
          {"tarnix.export", true},
          {"tarnix.makeStacks", true},
          {"toggleSidebar", false}}},
        {1,
         Area::cull,
         {{"tarnix.areas", true},
          {"tarnix.browse", true},
          {"tarnix.add", false},
          {"tarnix.search", false},
          {"tarnix.export", false},
          {"tarnix.makeStacks", false},
          {"toggleSidebar", false}}},
    };
    Window window;
    window.controller.window().show();
    for (const Case& c : cases) {
        window.toolbar.segments->segment(c.segment).click();
        EXPECT_EQ(window.areas.area(), c.area) << c.segment;
        EXPECT_EQ(window.areas.library.isVisible(), c.area == Area::library) << c.segment;
        // Cull and story share the main work area; only its story mode, checked next, tells them
        // apart.
        EXPECT_EQ(window.areas.main.isVisible(), c.area != Area::library) << c.segment;
        EXPECT_EQ(testing::probe(window.areas.main).state().storyMode, c.area == Area::story) << c.segment;
        EXPECT_EQ(window.shownItems(), c.shown) << c.segment;
    }
    // With no coverage moment included there is nothing to make stacks of.
    EXPECT_FALSE(window.toolbar.items.at("tarnix.makeStacks")->isEnabled());
}

// The area control sits at the window's centre whatever the items beside
// it, so that after a switch the pointer still rests on the segment it
// clicked.
TEST(MainWindow, TheAreaControlStaysAtTheCentreOfTheWindowInEveryArea) {
    using namespace std::chrono_literals;
    Window window;
    QWidget& shown = window.controller.window();
    shown.show();
    SegmentedControl& control = *window.toolbar.segments;
    const auto centreOf = [&](const QWidget& widget) { return widget.mapTo(&shown, widget.rect().center()); };
    // One pixel of slack covers integer rounding: `QRect::center` of a 1440 wide rectangle gives
    // 719, while 1440 / 2 is 720.
    const auto centred = [&] { return std::abs(centreOf(control).x() - shown.width() / 2) <= 1; };
    ASSERT_TRUE(testing::processEventsUntil(centred, 2s))
        << "centre at " << centreOf(control).x() << " in a window " << shown.width() << " wide";
    // Library is entered from story and again from cull, since the items beside the control differ
    // between those two.
    for (Area area : {Area::story, Area::library, Area::cull, Area::library}) {
        QToolButton& segment = control.segment(int(area));
        // Taken before the click, as the point where the pointer stays; after the switch the same
        // segment must still be found there.
        const QPoint pointer = centreOf(segment);
        QTest::mouseClick(&segment, Qt::LeftButton);
        ASSERT_EQ(window.areas.area(), area);
        // The toolbar lays out the area's items.
        QApplication::processEvents();
        EXPECT_TRUE(centred()) << title(area).toStdString() << ": centre at " << centreOf(control).x();
        EXPECT_EQ(shown.childAt(pointer), &segment) << title(area).toStdString();
    }
}

// Symbols, not words: what the buttons are called is their tooltip.
TEST(MainWindow, TheLibraryToolbarShowsItsButtonsAsSymbols) {
    Window window;
    window.controller.window().show();
    window.areas.setArea(Area::library);
    QToolBar& bar = *window.toolbar.toolbar;
    // Counts an icon as drawn if a pixel of it is more than half opaque. An empty icon gives an
    // image without rows, so the loop is skipped and the answer is false.
    const auto drawn = [](const QIcon& icon) {
        const QImage picture = icon.pixmap(16, 16).toImage();
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixelColor(x, y).alpha() > 128) return true;
        return false;
    };
    auto* sidebar = qobject_cast<QToolButton*>(bar.widgetForAction(window.toolbar.items.at("toggleSidebar")));
    auto* add = qobject_cast<QToolButton*>(bar.widgetForAction(window.toolbar.items.at("tarnix.add")));
    // The cast gives null if the toolbar made no tool button for the action, and the loop below
    // dereferences both.
    ASSERT_NE(sidebar, nullptr);
    ASSERT_NE(add, nullptr);
    for (QToolButton* button : {sidebar, add}) {
        EXPECT_TRUE(drawn(button->icon())) << button->text().toStdString();
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << button->text().toStdString();
        EXPECT_LT(button->sizeHint().width(), 60) << button->text().toStdString() << " is drawn as its words";
    }
    EXPECT_EQ(sidebar->toolTip(), "Toggle Sidebar");
    EXPECT_EQ(add->toolTip(), "Add Media or an Archive");
    EXPECT_EQ(add->accessibleName(), "Add");
}

TEST(MainWindow, TheTitleFollowsTheAreaAndTheProject) {
    Window window;
    int switches = 0;
    // The handler already installed is copied and called from the counting one, so that whatever
    // it does on a switch still happens.
    const auto told = window.areas.onAreaChanged;
    window.areas.onAreaChanged = [&](Area area) {
        ++switches;
        told(area);
    };
    // Choosing the area already shown is not a switch and must not be reported.
    window.areas.setArea(Area::cull);
    EXPECT_EQ(switches, 0);
    EXPECT_EQ(window.controller.window().windowTitle(), "Tarnix");

    testing::probe(window.areas.main).tellTitle("Harbour", "1,204 shots");
    EXPECT_EQ(window.controller.window().windowTitle(), "Harbour — 1,204 shots");
    window.areas.setArea(Area::library);
    EXPECT_EQ(window.controller.window().windowTitle(), "Library");
    // A title that arrives while the library is shown is kept but not displayed; it appears on the
    // change to story, with 1,205 in place of 1,204.
    testing::probe(window.areas.main).tellTitle("Harbour", "1,205 shots");
    EXPECT_EQ(window.controller.window().windowTitle(), "Library");
    window.areas.setArea(Area::story);
    EXPECT_EQ(window.controller.window().windowTitle(), "Harbour — 1,205 shots");
    // Library and story count; the repeated cull does not.
    EXPECT_EQ(switches, 2);
    // Without a project the window keeps a name the desktop's window list can show.
    testing::probe(window.areas.main).tellTitle("", "");
    EXPECT_EQ(window.controller.window().windowTitle(), "Tarnix");

    MainWindowController story(*window.service.link, Area::story);
    EXPECT_EQ(story.areas()->area(), Area::story);
    EXPECT_EQ(story.areasToolbar()->segments->selectedSegment(), 2);
}

TEST(MainWindow, PickingAUnitReturnsToTheResults) {
    Window window;
    // Leaves the results first, so that the return to them after picking a unit can be seen.
    window.toolbar.browseControl->segment(1).click();
    EXPECT_EQ(testing::probe(window.areas.main).state().browse, Browse::day);
    const QList<QAction*> units = window.toolbar.unitMenu->actions();
    ASSERT_EQ(units.size(), 2);
    EXPECT_TRUE(units[0]->isChecked());
    // One pick has to move four things together: the unit, the browse mode, the selected browse
    // segment and the menu's check mark.
    units[1]->trigger();
    EXPECT_EQ(window.areas.main.resultUnit(), ResultUnit::clips);
    EXPECT_EQ(testing::probe(window.areas.main).state().browse, Browse::results);
    EXPECT_EQ(window.toolbar.browseControl->selectedSegment(), 0);
    EXPECT_FALSE(units[0]->isChecked());
    EXPECT_TRUE(units[1]->isChecked());
}

} // namespace
} // namespace tarnix
