// Filling the window with one panel (results, viewer or stack drawer) and
// going back to the normal layout.

#include "app/main_window/main_view_maximize.h"
#include "app/drawer/drawer_controller.h"
#include "app/keys/bound_chord.h"
#include "app/kit/hairline_split_view.h"
#include "app/kit/status_line.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window/project_commands.h"
#include "app/main_window/work_area_inside.h"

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
    restoreDrawerHeight = WorkAreaInside::parts(main_).drawer != nullptr
                              ? std::optional<int>(WorkAreaInside::parts(main_).drawer->heights.drawer)
                              : std::nullopt;
    switch (under) {
    case Panel::grid:
        WorkAreaInside::parts(main_).viewerView->hide();
        if (main_.drawerPane.expanded()) WorkAreaInside::parts(main_).drawer->applyExpanded(false);
        break;
    case Panel::viewer:
        WorkAreaInside::parts(main_).browseBox->hide();
        if (main_.drawerPane.expanded()) WorkAreaInside::parts(main_).drawer->applyExpanded(false);
        break;
    case Panel::drawer:
        if (WorkAreaInside::parts(main_).split != nullptr) WorkAreaInside::parts(main_).split->hide();
        if (WorkAreaInside::parts(main_).drawer != nullptr) {
            if (!WorkAreaInside::parts(main_).drawer->state.isExpanded())
                WorkAreaInside::parts(main_).drawer->applyExpanded(true);
            const QWidget* top = main_.window();
            WorkAreaInside::parts(main_).drawer->heights.filled =
                top != &main_ ? top->frameGeometry().height() - roomAboveDrawer : heightWithoutWindow;
            WorkAreaInside::parts(main_).drawer->refreshBlocks();
        }
        break;
    }
    panel = under;
    if (const std::optional<KeyChord> chord = boundChord("window.fill", KeyContext::any))
        main_.showStatus(hintStart + chord->displayText() + " to restore");
}

void MainViewMaximize::restore() {
    if (!panel) return;
    WorkAreaInside::parts(main_).browseBox->show();
    WorkAreaInside::parts(main_).viewerView->show();
    if (WorkAreaInside::parts(main_).split != nullptr) WorkAreaInside::parts(main_).split->show();
    if (WorkAreaInside::parts(main_).drawer != nullptr) {
        WorkAreaInside::parts(main_).drawer->heights.filled.reset();
        if (panel == Panel::drawer && restoreDrawerHeight) {
            WorkAreaInside::parts(main_).drawer->heights.drawer = *restoreDrawerHeight;
            WorkAreaInside::parts(main_).drawer->invalidateLayout();
            WorkAreaInside::parts(main_).drawer->refreshBlocks();
        }
        if (WorkAreaInside::parts(main_).drawer->state.isExpanded() != restoreDrawerExpanded)
            WorkAreaInside::parts(main_).drawer->applyExpanded(restoreDrawerExpanded);
        if (WorkAreaInside::parts(main_).drawer->views.trailingLabel->status().startsWith(hintStart))
            WorkAreaInside::parts(main_).drawer->views.trailingLabel->setStatus({});
    }
    panel.reset();
}

} // namespace tarnix
