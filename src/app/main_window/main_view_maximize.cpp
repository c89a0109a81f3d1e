// Filling the window with one panel (results, viewer or stack drawer) and
// going back to the normal layout.

#include "app/main_window/main_view_maximize.h"
#include "app/drawer/drawer_controller.h"
#include "app/keys/bound_chord.h"
#include "app/kit/hairline_split_view.h"
#include "app/kit/status_line.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window/project_commands.h"

namespace tarnix {

namespace {

// A drawer filling a work area that stands alone, without a window to
// measure.
constexpr int heightWithoutWindow = 750;
// What the filling drawer leaves of the window's height.
constexpr int roomAboveDrawer = 150;
constexpr const char* hintStart = "press ";

} // namespace

void MainViewMaximize::toggle() {
    if (panel) return restore();
    const Panel under = panelUnderPointer(main_);
    restoreDrawerExpanded = main_.drawerPane.expanded();
    restoreDrawerHeight =
        main_.parts.drawer != nullptr ? std::optional<int>(main_.parts.drawer->heights.drawer) : std::nullopt;
    switch (under) {
    case Panel::grid:
        main_.parts.viewerView->hide();
        if (main_.drawerPane.expanded()) main_.parts.drawer->applyExpanded(false);
        break;
    case Panel::viewer:
        main_.parts.browseBox->hide();
        if (main_.drawerPane.expanded()) main_.parts.drawer->applyExpanded(false);
        break;
    case Panel::drawer:
        if (main_.parts.split != nullptr) main_.parts.split->hide();
        if (main_.parts.drawer != nullptr) {
            if (!main_.parts.drawer->state.isExpanded()) main_.parts.drawer->applyExpanded(true);
            const QWidget* top = main_.window();
            main_.parts.drawer->heights.filled =
                top != &main_ ? top->frameGeometry().height() - roomAboveDrawer : heightWithoutWindow;
            main_.parts.drawer->refreshBlocks();
        }
        break;
    }
    panel = under;
    if (const std::optional<KeyChord> chord = boundChord("window.fill", KeyContext::any))
        main_.showStatus(hintStart + chord->displayText() + " to restore");
}

void MainViewMaximize::restore() {
    if (!panel) return;
    main_.parts.browseBox->show();
    main_.parts.viewerView->show();
    if (main_.parts.split != nullptr) main_.parts.split->show();
    if (main_.parts.drawer != nullptr) {
        main_.parts.drawer->heights.filled.reset();
        if (panel == Panel::drawer && restoreDrawerHeight) {
            main_.parts.drawer->heights.drawer = *restoreDrawerHeight;
            main_.parts.drawer->invalidateLayout();
            main_.parts.drawer->refreshBlocks();
        }
        if (main_.parts.drawer->state.isExpanded() != restoreDrawerExpanded)
            main_.parts.drawer->applyExpanded(restoreDrawerExpanded);
        if (main_.parts.drawer->views.trailingLabel->status().startsWith(hintStart))
            main_.parts.drawer->views.trailingLabel->setStatus({});
    }
    panel.reset();
}

} // namespace tarnix
