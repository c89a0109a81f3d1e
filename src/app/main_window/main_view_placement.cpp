#include "app/main_window/main_view_placement.h"

#include <QLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/kit/hairline_split_view.h"
#include "app/library/elsewhere_row.h"
#include "app/main_window/export_banner.h"
#include "app/main_window/main_view_controller.h"
#include "app/search/query_field.h"
#include "app/viewer/viewer_controller.h"

namespace tarnix {

void MainViewPlacement::setColumn(QWidget& queryRow, QVBoxLayout& column) {
    queryRow_ = &queryRow;
    column_ = &column;
}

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
    if (main_.parts.didPlaceDivider || !main_.isVisible() || main_.width() <= 0 || main_.parts.split->width() <= 0)
        return;
    if (QLayout* root = main_.layout()) root->activate();
    const int across = main_.parts.split->width();
    const int gridWidth = static_cast<int>(std::lround(across * 0.54));
    main_.parts.split->setSizes({gridWidth, std::max(0, across - gridWidth - main_.parts.split->handleWidth())});
    main_.parts.didPlaceDivider = true;
}

void MainViewPlacement::placeOverlays() {
    const int drawerHeight = main_.parts.drawerView->height();
    main_.parts.drawerView->setGeometry(12, main_.height() - 12 - drawerHeight, std::max(0, main_.width() - 24),
                                        drawerHeight);
    const int drawerTop = main_.parts.drawerView->y();

    const QSize banner = main_.parts.exportBanner->sizeHint();
    main_.parts.exportBanner->setGeometry(main_.width() - 20 - banner.width(), drawerTop - 12 - banner.height(),
                                          banner.width(), banner.height());

    if (main_.parts.voiceHUD) {
        const QRect viewer(main_.parts.viewerView->mapTo(&main_, QPoint(0, 0)), main_.parts.viewerView->size());
        const int wide =
            std::max(260, std::min(main_.parts.voiceHUD->sizeHint().width(), static_cast<int>(viewer.width() * 0.9)));
        const int high = std::max(96, main_.parts.voiceHUD->sizeHint().height());
        // 28 above the viewer's foot where it can, never closer than 12 to
        // the drawer.
        const int bottom = std::min(viewer.bottom() + 1 - 28, drawerTop - 12);
        main_.parts.voiceHUD->setGeometry(viewer.center().x() - wide / 2, bottom - high, wide, high);
    }

    if (main_.parts.completions) {
        const QWidget* above = columnRows_.contains(ColumnRow::strip) ? columnRows_.at(ColumnRow::strip) : queryRow_;
        const int left = main_.parts.queryField ? main_.parts.queryField->mapTo(&main_, QPoint(0, 0)).x()
                                                : queryRow_->mapTo(&main_, QPoint()).x();
        const int top = above->mapTo(&main_, QPoint(0, above->height())).y() + 4;
        main_.parts.completions->setGeometry(left, top, 420, main_.parts.completions->sizeHint().height());
        main_.parts.completions->raise();
    }
}

void MainViewPlacement::updateBottomInsets() {
    main_.parts.bottomInset = main_.parts.drawerView->height() + 24;
    main_.parts.elsewhereBottom = main_.parts.bottomInset + 8;
    if (main_.parts.viewer) main_.parts.viewer->setBottomInset(main_.parts.bottomInset);
    placeElsewhereRow();
    main_.story.place();
}

void MainViewPlacement::placeElsewhereRow() {
    const int high = main_.parts.elsewhereRow->sizeHint().height();
    main_.parts.elsewhereRow->setGeometry(8, main_.parts.gridView->height() - main_.parts.elsewhereBottom - high,
                                          std::max(0, main_.parts.gridView->width() - 16), high);
}

} // namespace tarnix
