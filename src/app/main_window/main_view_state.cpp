#include "app/main_window/main_view_state.h"

namespace tarnix {

std::optional<Browse> browseFromText(std::string_view text) {
    for (const Browse browse : allBrowseModes)
        if (toText(browse) == text) return browse;
    return std::nullopt;
}

std::string_view toText(Browse browse) {
    switch (browse) {
    case Browse::results:
        return "results";
    case Browse::day:
        return "day";
    case Browse::groups:
        return "groups";
    case Browse::people:
        return "people";
    case Browse::words:
        return "words";
    case Browse::best:
        return "best";
    }
    return "results";
}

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

bool MainViewState::hasKeyboard(Focus panel, bool typingQuery, bool drawerExpanded) const {
    if (typingQuery || panel != focus) return false;
    return panel != Focus::stack || drawerExpanded;
}

} // namespace tarnix
