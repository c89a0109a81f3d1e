#include "app/main_window/main_view_drawer.h"

#include "app/drawer/drawer_controller.h"
#include "app/main_window/main_view_controller.h"
#include "app/viewer/viewer_controller.h"

namespace tarnix {

bool MainViewDrawer::expanded() const {
    return main_.parts.drawer != nullptr && main_.parts.drawer->state.isExpanded();
}

void MainViewDrawer::setExpanded(bool expanded) {
    DrawerController* drawer = main_.parts.drawer;
    if (drawer == nullptr || drawer->state.isExpanded() == expanded) return;
    drawer->applyExpanded(expanded);
    // A stack preview ends with the drawer that shows it.
    if (!expanded && main_.parts.viewer != nullptr) main_.parts.viewer->endStackPreview();
    main_.syncKeyboardFocus();
}

void MainViewDrawer::toggle() { setExpanded(!expanded()); }

} // namespace tarnix
