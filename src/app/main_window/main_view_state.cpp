/*
 * The answers come from the current focus and the flags passed in, and nothing is changed: the
 * methods are const, so a caller stores what nextFocus returns.
 */
#include "app/main_window/main_view_state.h"

namespace tarnix {

KeyContext MainViewState::keyContext(bool drawerExpanded) const {
    switch (focus) {
    case Focus::grid:
        return KeyContext::grid;
    case Focus::viewer:
        return KeyContext::viewer;
    case Focus::stack:
        return drawerExpanded ? KeyContext::stack : KeyContext::grid;
    }
    return KeyContext::grid;
}

MainViewState::Focus MainViewState::nextFocus(bool drawerExpanded) const {
    switch (focus) {
    case Focus::grid:
        return Focus::viewer;
    case Focus::viewer:
        return drawerExpanded ? Focus::stack : Focus::grid;
    case Focus::stack:
        return Focus::grid;
    }
    return Focus::grid;
}

// With focus on the stack and the drawer closed no panel passes: the grid fails the first test and
// the stack the second.
bool MainViewState::hasKeyboard(Focus panel, bool typingQuery, bool drawerExpanded) const {
    if (typingQuery || panel != focus) return false;
    return panel != Focus::stack || drawerExpanded;
}

} // namespace tarnix
