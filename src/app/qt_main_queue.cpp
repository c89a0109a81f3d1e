/*
 * Posts work as queued calls, so it never runs inside `post` itself.
 */
#include "app/qt_main_queue.h"

#include <utility>

namespace tarnix {

void QtMainQueue::post(std::function<void()> work) {
    QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}

} // namespace tarnix
