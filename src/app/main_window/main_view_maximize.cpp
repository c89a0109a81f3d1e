// Filling the window with one panel (results, viewer or stack drawer) and
// going back to the normal layout.

#include "app/drawer/drawer_controller.h"
#include "app/keys/menu_pieces.h"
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

void MainViewController::toggleMaximized() {
    if (maximized) return restoreFromMaximized();
    const Panel panel = panelUnderPointer(*this);
    restoreDrawerExpanded = drawerExpanded();
    restoreDrawerHeight = drawer != nullptr ? std::optional<int>(drawer->heights.drawer) : std::nullopt;
    switch (panel) {
    case Panel::grid:
        viewerView->hide();
        if (drawerExpanded()) drawer->applyExpanded(false);
        break;
    case Panel::viewer:
        browseBox->hide();
        if (drawerExpanded()) drawer->applyExpanded(false);
        break;
    case Panel::drawer:
        if (split != nullptr) split->hide();
        if (drawer != nullptr) {
            if (!drawer->state.isExpanded) drawer->applyExpanded(true);
            const QWidget* top = window();
            drawer->heights.filled =
                top != this ? top->frameGeometry().height() - roomAboveDrawer : heightWithoutWindow;
            drawer->refreshBlocks();
        }
        break;
    }
    maximized = panel;
    if (const std::optional<KeyChord> chord = boundChord("window.fill", KeyContext::any))
        showStatus(hintStart + chord->displayText() + " to restore");
}

void MainViewController::restoreFromMaximized() {
    if (!maximized) return;
    browseBox->show();
    viewerView->show();
    if (split != nullptr) split->show();
    if (drawer != nullptr) {
        drawer->heights.filled.reset();
        if (maximized == Panel::drawer && restoreDrawerHeight) {
            drawer->heights.drawer = *restoreDrawerHeight;
            drawer->invalidateLayout();
            drawer->refreshBlocks();
        }
        if (drawer->state.isExpanded != restoreDrawerExpanded) drawer->applyExpanded(restoreDrawerExpanded);
        if (drawer->views.trailingLabel->status().startsWith(hintStart)) drawer->views.trailingLabel->setStatus({});
    }
    maximized.reset();
}

} // namespace tarnix
