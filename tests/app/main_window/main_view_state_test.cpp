/*
 * Exercises the focus rules of MainViewState by setting a state's focus and asking it questions,
 * with the drawer's openness handed in on each call rather than kept in the state. One test checks
 * single answers from a table of panel and drawer pairs, the other feeds nextFocus back into focus
 * to follow whole cycles. No window is built, and each case starts from a fresh state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window/main_view_state.h"

namespace tarnix {
namespace {

using Focus = MainViewState::Focus;

// Every panel with the drawer open and closed: where the keymap reads a
// key, where focus.cycle goes next, and which panel shows the keyboard.
TEST(MainViewState, TheKeysFollowThePanelAndTheDrawer) {
    struct Case {
        Focus focus;
        bool drawerExpanded;
        KeyContext context;
        Focus next;
    };
    const Case cases[] = {
        {Focus::grid, false, KeyContext::grid, Focus::viewer},
        {Focus::grid, true, KeyContext::grid, Focus::viewer},
        {Focus::viewer, false, KeyContext::viewer, Focus::grid},
        {Focus::viewer, true, KeyContext::viewer, Focus::stack},
        // A closed drawer shows no blocks: its keys are the grid's.
        {Focus::stack, false, KeyContext::grid, Focus::grid},
        {Focus::stack, true, KeyContext::stack, Focus::grid},
    };
    for (const Case& each : cases) {
        MainViewState state;
        state.focus = each.focus;
        const std::string label = std::to_string(int(each.focus)) + (each.drawerExpanded ? " open" : " closed");
        EXPECT_EQ(state.keyContext(each.drawerExpanded), each.context) << label;
        EXPECT_EQ(state.nextFocus(each.drawerExpanded), each.next) << label;
        for (const Focus panel : {Focus::grid, Focus::viewer, Focus::stack}) {
            // Focus on the stack with the drawer closed makes this false for all three panels: no
            // panel shows the keyboard, although the keys are then read as the grid's.
            const bool shows = panel == each.focus && (panel != Focus::stack || each.drawerExpanded);
            EXPECT_EQ(state.hasKeyboard(panel, false, each.drawerExpanded), shows) << label << " " << int(panel);
            EXPECT_FALSE(state.hasKeyboard(panel, true, each.drawerExpanded)) << "typing a query, " << label;
        }
    }
}

TEST(MainViewState, CyclingFromTheGridVisitsTheStackOnlyWithTheDrawerOpen) {
    for (const bool open : {false, true}) {
        MainViewState state;
        std::vector<Focus> visited;
        for (int step = 0; step < 4; ++step) {
            state.focus = state.nextFocus(open);
            visited.push_back(state.focus);
        }
        // Four steps overrun both cycles, so the wrap is covered too: the open cycle has three
        // stops and returns to the viewer on the fourth step, the closed one has two and goes
        // round twice.
        const std::vector<Focus> expected = open ? std::vector{Focus::viewer, Focus::stack, Focus::grid, Focus::viewer}
                                                 : std::vector{Focus::viewer, Focus::grid, Focus::viewer, Focus::grid};
        EXPECT_EQ(visited, expected) << (open ? "open" : "closed");
    }
}

} // namespace
} // namespace tarnix
