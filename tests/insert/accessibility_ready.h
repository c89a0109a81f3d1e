#pragma once

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QString>
#include <QStringList>
#include <QTest>
#include <chrono>
#include <cstdio>

#include "support/patience.h"

namespace tarnix::testing {

// Waits until this process's application shows on the accessibility bus,
// as a long-running editor always does: Qt registers it there a moment
// after it starts, later on a busy machine. Asks the registry and the bus
// (other processes), never this one, so the wait cannot block its answer.
inline bool waitUntilAccessible(std::chrono::milliseconds longest = patience) {
    const QDBusReply<QString> address = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
    if (!address.isValid()) return false;
    QDBusConnection bus = QDBusConnection::connectToBus(address.value(), "accessibility-ready");
    const auto deadline = std::chrono::steady_clock::now() + longest;
    bool shown = false;
    QStringList seen;
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        seen.clear();
        const QDBusMessage children = bus.call(QDBusMessage::createMethodCall(
            "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Accessible", "GetChildren"));
        if (children.type() == QDBusMessage::ReplyMessage && !children.arguments().isEmpty()) {
            const QDBusArgument list = children.arguments().constFirst().value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd() && !shown) {
                QString name;
                QDBusObjectPath path;
                list.beginStructure();
                list >> name >> path;
                list.endStructure();
                const QDBusReply<uint> pid = bus.interface()->servicePid(name);
                shown = pid.isValid() && static_cast<pid_t>(pid.value()) == ::getpid();
                seen << QString("%1 (pid %2)").arg(name, pid.isValid() ? QString::number(pid.value()) : "?");
            }
            list.endArray();
        }
        if (!shown) QTest::qWait(10);
    }
    if (!shown) {
        // Says what the registry held instead, so that a failed wait shows why.
        std::fprintf(stderr, "not shown on the accessibility bus %s as pid %d; the registry held: %s\n",
                     qPrintable(address.value()), int(::getpid()),
                     seen.isEmpty() ? "nothing" : qPrintable(seen.join(", ")));
    }
    QDBusConnection::disconnectFromBus("accessibility-ready");
    return shown;
}

} // namespace tarnix::testing
