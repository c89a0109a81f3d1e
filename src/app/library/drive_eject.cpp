/*
 * Ejects a drive as a chain of asynchronous D-Bus calls to UDisks2: list its managed objects,
 * unmount the file system found at the folder, then power off the drive behind it. Each step
 * starts in the success callback of the one before, so an error ends the chain there and goes to
 * the caller's callback. Nothing is kept between ejections; the callbacks carry copies of what the
 * later steps need.
 */
#include "app/library/drive_eject.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QMap>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <utility>

namespace tarnix {

namespace {

const QString service = "org.freedesktop.UDisks2";

// Both are D-Bus object paths that the later calls are sent to, not device nodes or folders.
struct Device {
    QString filesystem;
    QString drive;
};

// The block device whose file system is mounted at the folder, and the
// drive it belongs to, from UDisks2's managed objects.
std::optional<Device> deviceAt(const QDBusMessage& reply, const QString& mount) {
    if (reply.arguments().isEmpty()) return std::nullopt;
    // UDisks2 lists mount points as byte arrays ending in a zero byte, so /media/card is looked
    // for as its 11 characters plus that zero. The form without the zero is accepted below as
    // well.
    const QByteArray wanted = mount.toUtf8() + '\0';
    const QDBusArgument objects = reply.arguments().front().value<QDBusArgument>();
    std::optional<Device> found;
    objects.beginMap();
    while (!objects.atEnd()) {
        objects.beginMapEntry();
        QDBusObjectPath path;
        QMap<QString, QVariantMap> interfaces;
        objects >> path >> interfaces;
        objects.endMapEntry();
        const auto filesystem = interfaces.find("org.freedesktop.UDisks2.Filesystem");
        // The first match wins. Later entries are still read through, so endMap is reached at the
        // end of the map.
        if (found || filesystem == interfaces.end()) continue;
        const QList<QByteArray> points = qdbus_cast<QList<QByteArray>>(filesystem->value("MountPoints"));
        if (!points.contains(wanted) && !points.contains(mount.toUtf8())) continue;
        // Without a Block interface or a Drive value this is an invalid variant, which casts to an
        // empty path.
        const QVariant drive = interfaces.value("org.freedesktop.UDisks2.Block").value("Drive");
        found = Device{path.path(), qdbus_cast<QDBusObjectPath>(drive).path()};
    }
    objects.endMap();
    return found;
}

// Sends one method call without waiting and later runs one of the two callbacks, depending on
// whether a reply or an error came back.
void call(const QString& path, const QString& interface, const QString& method,
          std::function<void(const QDBusMessage&)> done, std::function<void(const QString&)> failed,
          QVariantList arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(message));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, done = std::move(done), failed = std::move(failed)] {
                         // Deleted later, not at once: this handler runs inside the watcher's own
                         // signal and still reads the reply from it.
                         watcher->deleteLater();
                         const QDBusMessage reply = watcher->reply();
                         if (reply.type() == QDBusMessage::ErrorMessage) {
                             // An error may come without a text; its name is passed on then.
                             failed(reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage());
                             return;
                         }
                         done(reply);
                     });
}

} // namespace

void ejectDrive(const QString& mount, std::function<void(const QString&)> failed) {
    if (!QDBusConnection::systemBus().isConnected()) {
        failed("The disk service of this computer can't be reached.");
        return;
    }
    const QVariantList noOptions{QVariant::fromValue(QVariantMap())};
    call(
        "/org/freedesktop/UDisks2", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects",
        [mount, failed, noOptions](const QDBusMessage& reply) {
            const std::optional<Device> device = deviceAt(reply, mount);
            if (!device) {
                failed("The disk \"" + mount + "\" can't be ejected because it isn't a drive this computer can eject.");
                return;
            }
            // The unmount has to succeed before the power off is asked for, so a file system still
            // in use leaves the drive running.
            call(
                device->filesystem, "org.freedesktop.UDisks2.Filesystem", "Unmount",
                [device = *device, failed, noOptions](const QDBusMessage&) {
                    // A partition of a fixed disk has no drive to power off.
                    if (device.drive.isEmpty() || device.drive == "/") return;
                    call(
                        device.drive, "org.freedesktop.UDisks2.Drive", "PowerOff", [](const QDBusMessage&) {}, failed,
                        noOptions);
                },
                failed, noOptions);
        },
        failed);
}

} // namespace tarnix
