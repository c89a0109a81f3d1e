/*
 * Queues a copy of the callback and the kind on the application's thread, and drops the
 * notification when no application object exists.
 */
#include "panel/timeline_observer.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace tarnix {

void TimelineObserver::notify(const std::string& kind) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return;
    QMetaObject::invokeMethod(
        application, [changed = changed_, kind] { changed(kind); }, Qt::QueuedConnection);
}

} // namespace tarnix
