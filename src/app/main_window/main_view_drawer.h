#pragma once

#include <functional>

namespace tarnix {

class DrawerController;

// The opening of the work area's stack drawer.
class MainViewDrawer {
public:
    // The drawer's slot in the work area, empty until the drawer is made.
    explicit MainViewDrawer(DrawerController* const& drawer) : drawer_(drawer) {}

    // Told after the drawer opened or closed: a stack preview ends with the
    // drawer that shows it, and the panels show afresh which has the keys.
    std::function<void(bool expanded)> onExpanded;

    // The stack drawer is open.
    bool expanded() const;
    void setExpanded(bool expanded);
    void toggle();

private:
    DrawerController* const& drawer_;
};

} // namespace tarnix
