/*
 * Delivers work as queued calls on context_, so even a post from the receiving thread returns
 * before the work runs.
 */
#include "app/link/qt_main_queue.h"

#include <QThread>
#include <utility>

namespace tarnix {

QtMainQueue::QtMainQueue(QThread& thread) { context_.moveToThread(&thread); }

void QtMainQueue::post(std::function<void()> work) {
    QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}

} // namespace tarnix
