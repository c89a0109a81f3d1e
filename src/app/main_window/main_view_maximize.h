#pragma once

#include <optional>

namespace tarnix {

class MainViewController;

// Filling the window with one panel of a work area (results, viewer or
// stack drawer) and going back to the layout it had: the panel that fills
// it and what the drawer looked like before.
class MainViewMaximize {
public:
    // The panel a panel-wide action addresses.
    enum class Panel { grid, viewer, drawer };

    explicit MainViewMaximize(MainViewController& main) : main_(main) {}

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
    MainViewController& main_;
};

} // namespace tarnix
