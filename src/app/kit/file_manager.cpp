/*
 * Sends the paths as file URIs to the session bus's file manager service and does not wait for the
 * answer. A set hook takes the place of the call. A missing bus is reported through `unshown`
 * before reveal returns, an error reply later from the event loop.
 */
#include "app/kit/file_manager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QUrl>

namespace tarnix {

FileManager::Hook FileManager::hook;

void FileManager::reveal(const QStringList& paths, std::function<void()> unshown) {
    if (hook) {
        if (!hook(paths) && unshown) unshown();
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (unshown) unshown();
        return;
    }
    QStringList uris;
    for (const QString& path : paths) uris << QUrl::fromLocalFile(path).toString();
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << uris << QString();
    const QDBusPendingCall pending = bus.asyncCall(call);
    // The call is already on its way; without a callback its reply has no reader.
    if (!unshown) return;
    // An error answer, the bus's own when no file manager is there to start.
    auto* watcher = new QDBusPendingCallWatcher(pending);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [unshown = std::move(unshown)](QDBusPendingCallWatcher* done) {
                         if (done->isError()) unshown();
                         // The watcher has no parent, so it frees itself, and only later because
                         // it is still emitting.
                         done->deleteLater();
                     });
}

} // namespace tarnix
