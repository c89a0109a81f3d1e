#pragma once

#include "app/browse/browse_mode.h"
#include "app/keys/key_action.h"

namespace tarnix {

// What the work area of a main window holds apart from its widgets (which
// panel has the keys, the browse mode, cull or story) and the decisions
// that follow from them alone, so that they are tried without a window.
class MainViewState {
public:
    // Which panel the keys go to when the query field is not being typed in.
    enum class Focus { grid, viewer, stack };

    Focus focus = Focus::grid;
    Browse browse = Browse::results;
    bool storyMode = false;

    // The context the keymap reads a key in: the stack's only while the
    // drawer is open, since a closed drawer shows no blocks to act on.
    KeyContext keyContext(bool drawerExpanded) const;
    // Where focus.cycle moves the keys: grid, viewer, then the stack when
    // the drawer is open, then the grid again.
    Focus nextFocus(bool drawerExpanded) const;
    // Whether the panel shows that it has the keyboard: the one with the
    // keys, unless the query field is being typed in; the stack only while
    // the drawer is open.
    bool hasKeyboard(Focus panel, bool typingQuery, bool drawerExpanded) const;
};

} // namespace tarnix
