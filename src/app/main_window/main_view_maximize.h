#pragma once

#include <optional>

namespace tarnix {

class MainViewDrawer;
class MainViewState;
class WorkSurface;
struct MainViewParts;

// Filling the window with one panel of a work area (results, viewer or
// stack drawer) and going back to the layout it had: the panel that fills
// it and what the drawer looked like before.
class MainViewMaximize {
public:
    // The panel a panel-wide action addresses.
    enum class Panel { grid, viewer, drawer };

    MainViewMaximize(MainViewParts& parts, const MainViewState& state, MainViewDrawer& drawer, WorkSurface& surface)
        : parts_(parts), state_(state), drawer_(drawer), surface_(surface) {}

    // The panel filling the window, if any.
    std::optional<Panel> panel;
    // The drawer's opening and height to go back to.
    bool restoreDrawerExpanded = false;
    std::optional<int> restoreDrawerHeight;

    // Fills the window with the panel under the pointer, or restores the
    // layout when a panel fills it already.
    void toggle();
    // Back to the normal layout; nothing when no panel fills the window.
    void restore();

private:
    // The panel under the pointer, else the drawer while the stack has the
    // keys, else the grid.
    Panel panelUnderPointer() const;

    MainViewParts& parts_;
    const MainViewState& state_;
    MainViewDrawer& drawer_;
    WorkSurface& surface_;
};

} // namespace tarnix
