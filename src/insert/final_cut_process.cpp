/*
 * Asks the session bus two questions: which process owns one of the editor's names, and whether
 * accessibility is on. A missing bus or an invalid reply reads as no editor or as switched off, so
 * callers see no separate error.
 */
#include "insert/final_cut_process.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QStringList>

namespace tarnix {

std::optional<int> findFinalCut() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    const QDBusReply<QStringList> names = bus.interface()->registeredServiceNames();
    if (!names.isValid()) return std::nullopt;
    for (const QString& name : names.value()) {
        if (name != "com.apple.FinalCut" && name != "com.apple.FinalCutTrial") continue;
        const QDBusReply<uint> pid = bus.interface()->servicePid(name);
        // Gone between the two questions: the next in the list may answer.
        if (pid.isValid()) return static_cast<int>(pid.value());
    }
    return std::nullopt;
}

bool accessibilityEnabled(std::chrono::milliseconds within) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage get =
        QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get");
    get << QString("org.a11y.Status") << QString("IsEnabled");
    // Stops here with no time left; a negative timeout would make Qt use its own default wait.
    if (within.count() <= 0) return false;
    const QDBusReply<QDBusVariant> enabled = bus.call(get, QDBus::Block, static_cast<int>(within.count()));
    // The property comes wrapped in a D-Bus variant, so it is unwrapped before being read as a
    // boolean.
    return enabled.isValid() && enabled.value().variant().toBool();
}

} // namespace tarnix
