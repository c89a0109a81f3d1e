/*
 * Positions the work area's pieces by direct geometry, apart from the column's rows, which a
 * QVBoxLayout stacks. setColumn has to run before placeInColumn and before completions are placed,
 * since both follow the pointers it stores. The drawer's height drives much of the rest:
 * updateBottomInsets turns it into insets for the grid, the viewer and the elsewhere row, while
 * placeOverlays measures from the drawer's top edge.
 */
#include "app/main_window/main_view_placement.h"

#include <QLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/kit/hairline_split_view.h"
#include "app/library/elsewhere_row.h"
#include "app/main_window/export_banner.h"
#include "app/main_window/main_view_parts.h"
#include "app/search/query_field.h"
#include "app/search/results_grid_controller.h"
#include "app/viewer/viewer_controller.h"

namespace tarnix {

void MainViewPlacement::setColumn(QWidget& queryRow, QVBoxLayout& column) {
    queryRow_ = &queryRow;
    column_ = &column;
}

// The map iterates in enum order, so the index is the number of earlier rows now in the layout.
// With strip and passBar there, importLine gets index 1 and lands between them. Only split gets a
// stretch, so it takes the spare height.
void MainViewPlacement::placeInColumn(ColumnRow row, QWidget& view) {
    columnRows_[row] = &view;
    column_->removeWidget(&view);
    int index = 0;
    for (const auto& [placed, widget] : columnRows_) {
        if (placed == row) break;
        if (column_->indexOf(widget) >= 0) ++index;
    }
    column_->insertWidget(index, &view, row == ColumnRow::split ? 1 : 0);
}

void MainViewPlacement::placeDividerOnce() {
    // A view not yet laid out, or a window at zero width, has no real width
    // to divide: the first real one decides.
    if (parts_.didPlaceDivider || !view_.isVisible() || view_.width() <= 0 || parts_.split->width() <= 0) return;
    // Pending layout work runs first, so that the split's width read next is the current one.
    if (QLayout* root = view_.layout()) root->activate();
    const int across = parts_.split->width();
    const int gridWidth = static_cast<int>(std::lround(across * 0.54));
    // With 1000 across and a handle 1 wide, the sizes are 540 and 459.
    parts_.split->setSizes({gridWidth, std::max(0, across - gridWidth - parts_.split->handleWidth())});
    parts_.didPlaceDivider = true;
}

void MainViewPlacement::placeOverlays() {
    const int drawerHeight = parts_.drawerView->height();
    parts_.drawerView->setGeometry(12, view_.height() - 12 - drawerHeight, std::max(0, view_.width() - 24),
                                   drawerHeight);
    // Read only after the drawer has been moved, because the floor, the banner and the voice
    // overlay are measured from it.
    const int drawerTop = parts_.drawerView->y();
    parts_.drawerFloor->setGeometry(0, drawerTop, view_.width(), view_.height() - drawerTop);

    const QSize banner = parts_.exportBanner->sizeHint();
    parts_.exportBanner->setGeometry(view_.width() - 20 - banner.width(), drawerTop - 12 - banner.height(),
                                     banner.width(), banner.height());

    if (parts_.voiceHUD) {
        const QRect viewer(parts_.viewerView->mapTo(&view_, QPoint(0, 0)), parts_.viewerView->size());
        // The minimum wins over the viewer's share: a viewer 200 wide allows 180, which is raised
        // to 260.
        const int wide =
            std::max(260, std::min(parts_.voiceHUD->sizeHint().width(), static_cast<int>(viewer.width() * 0.9)));
        const int high = std::max(96, parts_.voiceHUD->sizeHint().height());
        // 28 above the viewer's foot where it can, never closer than 12 to
        // the drawer.
        const int bottom = std::min(viewer.bottom() + 1 - 28, drawerTop - 12);
        // QRect::bottom() is one less than top plus height, hence the + 1. With the viewer's foot
        // at 700 and the drawer's top at 640, the overlay ends at min(672, 628) = 628.
        parts_.voiceHUD->setGeometry(viewer.center().x() - wide / 2, bottom - high, wide, high);
    }

    if (parts_.completions) {
        const QWidget* above = columnRows_.contains(ColumnRow::strip) ? columnRows_.at(ColumnRow::strip) : queryRow_;
        const int left = parts_.queryField ? parts_.queryField->mapTo(&view_, QPoint(0, 0)).x()
                                           : queryRow_->mapTo(&view_, QPoint()).x();
        const int top = above->mapTo(&view_, QPoint(0, above->height())).y() + 4;
        parts_.completions->setGeometry(left, top, 420, parts_.completions->sizeHint().height());
        parts_.completions->raise();
    }
}

void MainViewPlacement::updateBottomInsets() {
    // A drawer 60 high gives insets of 84 and 92. Both are set before placeElsewhereRow, which
    // reads elsewhereBottom.
    parts_.bottomInset = parts_.drawerView->height() + 24;
    parts_.elsewhereBottom = parts_.bottomInset + 8;
    if (parts_.grid) parts_.grid->setBottomInset(parts_.bottomInset);
    if (parts_.viewer) parts_.viewer->setBottomInset(parts_.bottomInset);
    placeElsewhereRow();
    if (onInsetsChanged) onInsetsChanged();
}

void MainViewPlacement::placeElsewhereRow() {
    const int high = parts_.elsewhereRow->sizeHint().height();
    parts_.elsewhereRow->setGeometry(8, parts_.gridView->height() - parts_.elsewhereBottom - high,
                                     std::max(0, parts_.gridView->width() - 16), high);
}

} // namespace tarnix
