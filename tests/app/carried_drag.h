#pragma once

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include "app/drawer/stack_blocks_view.h"

namespace tarnix::testing {

// A press on `from`, a move of 3 points and one to `to` with the button
// held, and the release: answers the data of the drag that started. Qt's
// offscreen platform carries a drag to no target, so a test carries it.
inline const QMimeData* dragOutOf(QWidget& widget, QPoint from, QPoint to) {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::mousePress(&widget, Qt::LeftButton, {}, from);
    for (const QPoint at : {from + QPoint(0, 3), to}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(&widget, &move);
    }
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, to);
    const QList<QDrag*> drags = widget.window()->findChildren<QDrag*>();
    return drags.size() == 1 ? drags.front()->mimeData() : nullptr;
}

// The drag carried over the middle of the first lane and let go there, as
// the system hands it within the application: answers whether the lanes
// offered to take it.
inline bool offeredOverLanes(StackBlocksView& blocks, const QMimeData& data) {
    const QPoint at = blocks.laneFrames().front().center().toPoint();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&blocks, &enter);
    const bool offered = enter.isAccepted() && blocks.dropTarget.has_value();
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&blocks, &drop);
    return offered;
}

} // namespace tarnix::testing
