#include "app/kit/file_manager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QUrl>

namespace tarnix {

FileManager::Hook FileManager::hook;

void FileManager::reveal(const QStringList& paths) {
    if (hook) {
        hook(paths);
        return;
    }
    QStringList uris;
    for (const QString& path : paths) uris << QUrl::fromLocalFile(path).toString();
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << uris << QString();
    QDBusConnection::sessionBus().asyncCall(call);
}

} // namespace tarnix
