/*
 * Runs a copy-only drag with a scaled preview, after marking its data with a dynamic property that
 * drop targets can query.
 */
#include "app/kit/drag_item.h"

#include <QDrag>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "app/kit/system_symbols.h"
#include "app/kit/theme.h"

namespace tarnix {

namespace {

constexpr char outsideOnly[] = "outsideOnly";

} // namespace

void offerOutsideOnly(QMimeData& data) { data.setProperty(outsideOnly, true); }

bool offeredOutsideOnly(const QMimeData& data) { return data.property(outsideOnly).toBool(); }

void startDrag(DragItem item, QWidget& view) {
    QImage image = item.picture.value_or(QImage());
    if (image.isNull()) image = systemSymbol("film", 64, Theme::text().resolve()).toImage();
    // Keeps the proportions at a width of 120: a 1920 by 1080 picture gives 67.5, rounded to 68.
    // The lower bounds of 1 prevent a division by zero and an empty preview.
    const double high = std::max(image.height(), 1) * 120.0 / std::max(image.width(), 1);
    const QSize preview(120, std::max(1, static_cast<int>(std::lround(high))));
    auto* drag = new QDrag(&view);
    // Marked before release() gives the data up to the drag.
    if (item.data) offerOutsideOnly(*item.data);
    drag->setMimeData(item.data.release());
    if (!image.isNull()) drag->setPixmap(QPixmap::fromImage(image.scaled(preview, Qt::IgnoreAspectRatio)));
    drag->setHotSpot(QPoint(preview.width() / 2, preview.height() / 2));
    drag->exec(Qt::CopyAction);
}

} // namespace tarnix
