#pragma once

#include <QPointer>
#include <functional>

class QVariantAnimation;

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
    // Leaves a panel filling the window, before the drawer opens or shuts.
    std::function<void()> restoreLayout;

    // The stack drawer is open.
    bool expanded() const;
    // Opens or shuts at once.
    void setExpanded(bool expanded);
    // Opens or shuts over the theme's curve; at once under Reduce Motion.
    void toggle();

private:
    DrawerController* const& drawer_;
    QPointer<QVariantAnimation> growing_;
};

} // namespace tarnix
