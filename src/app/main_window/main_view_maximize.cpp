// Filling the window with one panel (results, viewer or stack drawer) and
// going back to the normal layout.

#include "app/main_window/main_view_maximize.h"

#include <QCursor>

#include "app/drawer/drawer_controller.h"
#include "app/keys/bound_chord.h"
#include "app/kit/hairline_split_view.h"
#include "app/kit/status_line.h"
#include "app/main_window/key_view.h"
#include "app/main_window/main_view_drawer.h"
#include "app/main_window/main_view_parts.h"
#include "app/main_window/main_view_state.h"
#include "app/main_window/work_surface.h"

namespace tarnix {

namespace {

// A drawer filling a work area that stands alone, without a window to
// measure.
constexpr int heightWithoutWindow = 750;
// What the filling drawer leaves of the window's height.
constexpr int roomAboveDrawer = 150;
// Also the mark by which restore() knows the hint again, so both ends must use the same text.
constexpr const char* hintStart = "press ";

} // namespace

// Takes the innermost widget under the pointer and looks for the panel that is it or holds it. A
// pointer outside the window, or over something in none of the three, gives the fallback.
MainViewMaximize::Panel MainViewMaximize::panelUnderPointer() const {
    const Panel fallback = state_.focus == MainViewState::Focus::stack ? Panel::drawer : Panel::grid;
    const QWidget* top = surface_.view().window();
    if (top == nullptr) return fallback;
    const QWidget* hit = top->childAt(top->mapFromGlobal(QCursor::pos()));
    if (hit == nullptr) return fallback;
    const auto inside = [hit](const QWidget* view) {
        return view != nullptr && (view == hit || view->isAncestorOf(hit));
    };
    if (inside(parts_.drawerView)) return Panel::drawer;
    if (inside(parts_.viewerView)) return Panel::viewer;
    if (inside(parts_.browseBox)) return Panel::grid;
    return fallback;
}

void MainViewMaximize::toggle() {
    if (panel) return restore();
    const Panel under = panelUnderPointer();
    // Read before the switch below, which may fold or open the drawer; restore() compares against
    // these values.
    restoreDrawerExpanded = drawer_.expanded();
    restoreDrawerHeight = parts_.drawer != nullptr ? std::optional<int>(parts_.drawer->heights.drawer) : std::nullopt;
    switch (under) {
    case Panel::grid:
        parts_.viewerView->hide();
        if (drawer_.expanded()) parts_.drawer->applyExpanded(false);
        break;
    case Panel::viewer:
        parts_.browseBox->hide();
        if (drawer_.expanded()) parts_.drawer->applyExpanded(false);
        break;
    case Panel::drawer:
        // Hides results and viewer together, since both sit in the split.
        if (parts_.split != nullptr) parts_.split->hide();
        if (parts_.drawer != nullptr) {
            if (!parts_.drawer->state.isExpanded()) parts_.drawer->applyExpanded(true);
            const QWidget* top = surface_.view().window();
            // A window 900 high gives a drawer of 750. A view that is its own top-level window
            // takes the fixed height instead.
            parts_.drawer->heights.filled =
                top != &surface_.view() ? top->frameGeometry().height() - roomAboveDrawer : heightWithoutWindow;
            parts_.drawer->refreshBlocks();
        }
        break;
    }
    panel = under;
    // With no chord bound to the action there is no hint to show.
    if (const std::optional<KeyChord> chord = boundChord("window.fill", KeyContext::any))
        surface_.showStatus(hintStart + chord->displayText() + " to restore");
}

// Shows every panel again, whichever ones toggle() hid, so it needs no record of them.
void MainViewMaximize::restore() {
    if (!panel) return;
    parts_.browseBox->show();
    parts_.viewerView->show();
    if (parts_.split != nullptr) parts_.split->show();
    if (parts_.drawer != nullptr) {
        parts_.drawer->heights.filled.reset();
        // After the grid or the viewer filled the window, the drawer keeps the height it has now.
        if (panel == Panel::drawer && restoreDrawerHeight) {
            parts_.drawer->heights.drawer = *restoreDrawerHeight;
            parts_.drawer->invalidateLayout();
            parts_.drawer->refreshBlocks();
        }
        // If the grid filled the window while the drawer was open, toggle() folded it: false
        // against a remembered true opens it again.
        if (parts_.drawer->state.isExpanded() != restoreDrawerExpanded)
            parts_.drawer->applyExpanded(restoreDrawerExpanded);
        // A status that has replaced the hint since is left standing.
        if (parts_.drawer->views.trailingLabel->status().startsWith(hintStart))
            parts_.drawer->views.trailingLabel->setStatus({});
    }
    // Cleared last, because the height test above still reads which panel was filling.
    panel.reset();
}

} // namespace tarnix
