/*
 * Checks two moments of culling: a kept shot's picture flying to the drawer, and the pass bar over
 * the viewer. Both start from a fixture that loads the key map, fills a stack, runs a search with
 * four results and puts the focus on the grid. The flight is short, so the test pauses its
 * animation at a fixed time to take the picture and then lets it finish. Motion settings and key
 * bindings are shared across the process and are put back afterwards.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QTest>

#include "app/browse/explore_flow.h"
#include "app/browse/explore_strips.h"
#include "app/drawer/drawer_controller.h"
#include "app/drawer/flying_picture.h"
#include "app/keys/keymap_center.h"
#include "app/kit/theme.h"
#include "app/main_window/cull_pass.h"
#include "app/viewer/viewer_controller.h"
#include "core/stacks/stack_commands.h"
#include "search_look.h"
#include "store/stacks.h"
#include "support/scoped_variable.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::processEventsUntil;
using testing::saveScreen;

// Walks the window's descendants and keeps those of the flying type. An empty result means no
// flight is under way, which the flight test uses for both its start and its end.
std::vector<FlyingPicture*> flying(QWidget& main) {
    std::vector<FlyingPicture*> found;
    for (QWidget* child : main.findChildren<QWidget*>())
        if (auto* picture = dynamic_cast<FlyingPicture*>(child)) found.push_back(picture);
    return found;
}

// KeepLookWindow lists this as its first base, so the shared key map is created before the window
// that relies on it.
struct Keymap {
    Keymap() {
        // The variable is in force only during this constructor, so the key map has to be first
        // requested here to be loaded from the source resources.
        const testing::ScopedVariable resources("TARNIX_RESOURCES", TARNIX_SOURCE_RESOURCES);
        KeymapCenter::shared();
    }
};

// A work area over four clips of their own skies found by "beach", with a
// stack "Selects" of two selects.
struct KeepLookWindow : Keymap, testing::SearchWindow {
    Stack selects;

    KeepLookWindow() {
        const std::vector<ShotID> shots = testing::addFootage(*this, {{"Harbour_A.mov", 40, 110, 190},
                                                                      {"Dunes_B.mov", 200, 140, 70},
                                                                      {"Forest_C.mov", 50, 150, 80},
                                                                      {"Pier_D.mov", 170, 80, 150}});
        selects = service.thread.run([&] {
            const Stack made = createStack(*service.studio, project, "Selects");
            insertRange(*service.store, made.id, shots[1], {0, 2}, std::nullopt, std::nullopt, std::nullopt);
            insertRange(*service.store, made.id, shots[2], {0, 1.5}, std::nullopt, std::nullopt, std::nullopt);
            return made;
        });
        testing::showForLooks(*this);
        loadProjects();
        // The search waits until the drawer has a current stack, the place a kept shot will go.
        EXPECT_TRUE(
            processEventsUntil([&] { return testing::probe(main).drawer()->state.currentStack().has_value(); }));
        field.setText("beach");
        flow.runSearch(true);
        EXPECT_TRUE(processEventsUntil([&] { return grid.results().size() == 4; }));
        // Whatever widget holds the focus gives it up before the grid takes it, so later key
        // presses do not end in the search field.
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        main.setFocus(MainViewController::Focus::grid);
        settle();
    }
    ~KeepLookWindow() { KeymapCenter::shared().resetAll(); }

    void settle() { testing::settleDrawer(main); }
};

TEST(Look, AKeptShotInFlightToTheOpenDrawer) {
    // Remembered for the end of the test, as the setting is global. With reduced motion on, there
    // might be no flight to catch.
    const bool reduced = Theme::reduceMotion();
    Theme::setReduceMotion(false);
    KeepLookWindow window;
    MainViewController& main = window.main;
    QAction item;
    main.perform("toggleDrawer", item);
    // The grid gets the focus again after the drawer toggles, because the key pressed below is
    // meant for the shot selected there.
    main.setFocus(MainViewController::Focus::grid);
    window.settle();
    // The flight needs a picture to carry, so its presence is confirmed before the key is pressed.
    ASSERT_TRUE(testing::probe(main).thumbnails()->cached(window.grid.results()[0].shot.id))
        << "the grid's picture is at hand";
    testing::probe(main).viewer()->state.setMarks(0.2, 0.9);
    QTest::keyClick(&main, Qt::Key_E);
    ASSERT_TRUE(processEventsUntil([&] { return !flying(main).empty(); }));
    // Held half way for the picture.
    FlyingPicture& picture = *flying(main).front();
    auto* flight = picture.findChild<QParallelAnimationGroup*>();
    ASSERT_NE(flight, nullptr);
    // Paused before the time is set; otherwise the animation would run on while the screen is
    // being saved.
    flight->pause();
    flight->setCurrentTime(150);
    const QImage screen = saveScreen("keep-in-flight");
    EXPECT_GT(colours(screen, onScreen(picture)), 3U);
    flight->resume();
    // The flying picture must remove itself once the animation ends, leaving none among the
    // window's children.
    EXPECT_TRUE(processEventsUntil([&] { return flying(main).empty(); }));
    Theme::setReduceMotion(reduced);
}

TEST(Look, TheCullPassBarOverTheFilledViewer) {
    KeepLookWindow window;
    MainViewController& main = window.main;
    QAction item;
    main.perform("startCullPass", item);
    ASSERT_TRUE(testing::probe(main).cullFlow()->cullPass);
    window.settle();
    CullPassBar& bar = *testing::probe(main).explore()->explore.passBar;
    const QImage screen = saveScreen("cull-pass");
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.title->text(), "Cull");
    // The pass runs over the four search results and starts at the first, with nothing yet
    // decided.
    EXPECT_EQ(bar.progress->text(), "1 of 4 · 0 kept · 0 rejected");
    EXPECT_FALSE(testing::probe(main).browseBox()->isVisible());
    EXPECT_GT(colours(screen, onScreen(*testing::probe(main).viewer())), 4U);
    // The pass is ended while the window still exists, so the fixture is not torn down in the
    // middle of one.
    testing::probe(main).cullFlow()->endCullPass();
}

} // namespace
} // namespace tarnix
