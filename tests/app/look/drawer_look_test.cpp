/*
 * Takes pictures of the drawer, open with two lanes and closed to its strip, over a work area that
 * holds two stacks. StackedWindow writes the footage and stacks to the store, shows the window,
 * loads the projects and returns once the drawer has read both stacks. The tests then drive the
 * DrawerController and settle it before saving the screen. The times and counts they expect come
 * from the ranges written in the constructor.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/drawer/drawer_controller.h"
#include "app/drawer/selects_filmstrip.h"
#include "app/drawer/stack_list.h"
#include "app/kit/status_line.h"
#include "app/kit/theme.h"
#include "search_look.h"
#include "store/stacks.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::processEventsUntil;
using testing::saveScreen;

// A work area with two stacks of selects on four clips of their own colours.
struct StackedWindow : testing::SearchWindow {
    StackID interviews;
    StackID broll;

    StackedWindow() {
        const std::vector<ShotID> shots = testing::addFootage(*this, {{"Harbour_A.mov", 40, 110, 190},
                                                                      {"Dunes_B.mov", 200, 140, 70},
                                                                      {"Forest_C.mov", 50, 150, 80},
                                                                      {"Pier_D.mov", 170, 80, 150}});
        service.thread.run([&] {
            StudioStore& store = *service.store;
            interviews = insertStack(store, project, "Interviews", std::nullopt).id;
            // The ranges kept below come to 8.7 seconds, so this stack stands past its target.
            setStackTarget(store, interviews, 6.0);
            broll = insertStack(store, project, "B-roll", std::nullopt).id;
            // The lengths are 2.5 + 1 + 3 + 1 + 1.2 = 8.7 seconds, shown as 0:08 in both tests.
            // Five spans on four shots wrap round, so the last one lies on the first shot again.
            const std::vector<std::pair<double, double>> spans{{0, 2.5}, {0.5, 1.5}, {0, 3}, {1, 2}, {0, 1.2}};
            // Takes the second, third and fourth shots for one, two and three seconds.
            for (std::size_t index = 0; index < 3; ++index)
                insertRange(store, broll, shots[(index + 1) % shots.size()], {0, 1.0 + double(index)}, std::nullopt,
                            std::nullopt, std::nullopt);
            // Kept into last, so the drawer opens on it.
            for (std::size_t index = 0; index < spans.size(); ++index)
                insertRange(store, interviews, shots[index % shots.size()], {spans[index].first, spans[index].second},
                            std::nullopt, index == 2 ? std::optional<std::string>("wedding/vows") : std::nullopt,
                            std::nullopt);
        });
        testing::showForLooks(*this);
        loadProjects();
        DrawerController& drawer = *testing::probe(main).drawer();
        // EXPECT, because gtest's ASSERT macros return from the function and cannot be used in a
        // constructor. Waiting for both stacks lets the tests use the drawer at once.
        EXPECT_TRUE(
            processEventsUntil([&] { return drawer.running.reloads == 0 && drawer.state.stacks().size() == 2; }));
    }

    void settle() { testing::settleDrawer(main); }
};

TEST(Look, TheOpenDrawerWithTwoLanesListAndProgress) {
    StackedWindow window;
    MainViewController& main = window.main;
    DrawerController& drawer = *testing::probe(main).drawer();
    drawer.applyExpanded(true);
    drawer.state.showLanes(drawer.state.stacks());
    bool done = false;
    drawer.reload(window.interviews, [&] { done = true; });
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    drawer.state.showLanes(drawer.state.stacks());
    // Reset before the second reload, or the wait after it would pass on the first one's answer.
    done = false;
    drawer.reload(std::nullopt, [&] { done = true; });
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    drawer.applyExpanded(true);
    // The keys are on the stack, not in the query field.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    main.setFocus(MainViewController::Focus::stack);
    main.syncKeyboardFocus();
    drawer.select(1);
    window.settle();
    // Fatal on purpose: without both lanes the picture and the checks after it would mean little.
    ASSERT_EQ(drawer.views.blocks->lanes.size(), 2u);
    const QImage screen = saveScreen("drawer-open");
    EXPECT_GT(colours(screen, onScreen(*drawer.views.blocks)), 8U);
    EXPECT_GT(colours(screen, onScreen(*drawer.views.table)), 3U);
    EXPECT_FALSE(drawer.views.hints->isHidden());
    // The playhead is at the start, and the total is the 8.7 seconds of Interviews cut to whole
    // seconds.
    EXPECT_EQ(drawer.views.timeLabel->text(), "0:00 / 0:08 ·");
}

// The closed strip lies over a grid of results; nothing of them shows
// through it.
TEST(Look, TheClosedStripWithFilmstripAndStatus) {
    StackedWindow window;
    MainViewController& main = window.main;
    DrawerController& drawer = *testing::probe(main).drawer();
    // Fills the grid behind the strip, one result for each of the four clips at least, so there is
    // something that could show through.
    window.flow.runSearch(true);
    ASSERT_TRUE(processEventsUntil([&] { return window.grid.results().size() >= 4; }));
    main.showStatus("moved 3 to Interviews");
    window.settle();
    // One cell for each range kept in Interviews, not for each shot: the first shot appears twice.
    ASSERT_TRUE(processEventsUntil([&] { return drawer.views.filmstrip->cells.size() == 5; }));
    const QImage screen = saveScreen("drawer-closed");
    const QRect strip = onScreen(drawer);
    const QRect film = onScreen(*drawer.views.filmstrip);
    // Between the filmstrip and the status: the panel alone.
    const QPoint between((film.right() + onScreen(*drawer.views.trailingLabel).left()) / 2, strip.center().y());
    // An exact match on one pixel is enough, as a panel that let the grid through would mix its
    // colour with the results'.
    EXPECT_EQ(screen.pixelColor(between).name(), Theme::panel().resolve().name());
    EXPECT_EQ(drawer.height(), 40);
    EXPECT_GT(colours(screen, onScreen(*drawer.views.filmstrip)), 4U);
    EXPECT_EQ(drawer.views.stripCount->text(), "5 · 0:08");
}

} // namespace
} // namespace tarnix
