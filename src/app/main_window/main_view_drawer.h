#pragma once

namespace tarnix {

class MainViewController;

// The opening of the work area's stack drawer: a stack preview ends with
// the drawer that shows it, and the panels show afresh which has the keys.
class MainViewDrawer {
public:
    explicit MainViewDrawer(MainViewController& main) : main_(main) {}

    // The stack drawer is open.
    bool expanded() const;
    void setExpanded(bool expanded);
    void toggle();

private:
    MainViewController& main_;
};

} // namespace tarnix
