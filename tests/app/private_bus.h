#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <vector>

namespace tarnix::testing {

// A session bus of the test's own, so that nothing reaches the desktop's.
class PrivateBus {
public:
    // The daemon prints its address on standard output, and the first line is read from there. If
    // it does not start or stays silent for five seconds, the address remains empty.
    PrivateBus() {
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    // Qt keeps connections by name for the whole process, so dropping them lets the next bus use
    // "server" or "tarnix" again without getting the old connection.
    ~PrivateBus() {
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }

    const QString& address() const { return address_; }
    // A connection of its own under that name.
    QDBusConnection connect(const QString& name) {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

// A notification server as the desktop runs one: it numbers what it shows,
// replaces the one named by replaces_id, and tells of clicks and closings.
class FakeNotificationServer final : public QDBusVirtualObject {
public:
    struct Shown {
        uint id = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    explicit FakeNotificationServer(QDBusConnection bus) : bus_(std::move(bus)) {
        bus_.registerService("org.freedesktop.Notifications");
        bus_.registerVirtualObject(path, this);
    }

    // What shows now, in the order first shown.
    std::vector<Shown> shown;
    // Counts replacements too, so it can exceed the size of shown.
    int calls = 0;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // False tells Qt that the message was not handled here.
        if (message.member() != "Notify") return false;
        ++calls;
        const QList<QVariant> arguments = message.arguments();
        Shown note;
        // Arguments go by their position in Notify: 1 is replaces_id, 3 the summary, 4 the body, 5
        // the actions and 6 the hints. A missing one reads as 0 or empty.
        const uint replaces = arguments.value(1).toUInt();
        note.summary = arguments.value(3).toString();
        note.body = arguments.value(4).toString();
        note.actions = arguments.value(5).toStringList();
        note.hints = qdbus_cast<QVariantMap>(arguments.value(6));
        auto same = std::find_if(shown.begin(), shown.end(), [&](const Shown& each) { return each.id == replaces; });
        // Zero means nothing to replace. A known id keeps its number and place; an unknown one is
        // numbered anew, starting at 1.
        if (replaces != 0 && same != shown.end()) {
            note.id = replaces;
            *same = note;
        } else {
            note.id = ++last_;
            shown.push_back(note);
        }
        connection.send(message.createReply(QVariant::fromValue(note.id)));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    // Sends the signal only: the id is not checked against shown, so a test can click one that was
    // never given out.
    void click(uint id, const QString& action = "default") {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, "ActionInvoked");
        signal << id << action;
        bus_.send(signal);
    }
    // Reason 2 is a dismissal by the user. The entry stays in shown.
    void close(uint id, uint reason = 2) {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, "NotificationClosed");
        signal << id << reason;
        bus_.send(signal);
    }

private:
    static constexpr char path[] = "/org/freedesktop/Notifications";
    static constexpr char interface[] = "org.freedesktop.Notifications";
    QDBusConnection bus_;
    uint last_ = 0;
};

} // namespace tarnix::testing
