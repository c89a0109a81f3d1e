#include "app/main_window/main_view_drawer.h"

#include "app/drawer/drawer_controller.h"

namespace tarnix {

bool MainViewDrawer::expanded() const { return drawer_ != nullptr && drawer_->state.isExpanded(); }

void MainViewDrawer::setExpanded(bool expanded) {
    if (drawer_ == nullptr || drawer_->state.isExpanded() == expanded) return;
    drawer_->applyExpanded(expanded);
    if (onExpanded) onExpanded(expanded);
}

void MainViewDrawer::toggle() { setExpanded(!expanded()); }

} // namespace tarnix
