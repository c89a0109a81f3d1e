/*
 * Sends summaries to the desktop's notification server as asynchronous D-Bus calls and answers the
 * signals that come back. Two maps tie this together: replaces_ leads from a project's request
 * name to the number the server gave, and userInfo_ from that number to the project a click opens.
 * Both are filled only when the server's reply arrives, and both lose their entry when the
 * notification closes.
 */
#include "app/shell/prep_notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

#include "app/link/studio_link.h"

namespace tarnix {

namespace {

constexpr char interfaceName[] = "org.freedesktop.Notifications";
// The action a click on the notification itself sends.
constexpr char defaultAction[] = "default";
constexpr char projectKey[] = "project";

} // namespace

PrepNotifications::PrepNotifications(QDBusConnection bus) : bus_(std::move(bus)) {
    bus_.connect(service, path, interfaceName, "ActionInvoked", this, SLOT(actionInvoked(uint, QString)));
    bus_.connect(service, path, interfaceName, "NotificationClosed", this, SLOT(notificationClosed(uint, uint)));
}

QString PrepNotifications::requestIdentifier(ProjectID project) { return "prep-" + QString::number(project.raw); }

void PrepNotifications::attach(StudioLink& link) {
    link.fanout().prepReady.listen(*this, [this](const PrepSummary& summary) { post(summary); });
}

void PrepNotifications::post(const PrepSummary& summary) {
    const QString request = requestIdentifier(summary.project);
    const auto replaced = replaces_.find(request);
    // Zero asks for a new notification. If the server numbered a project's first one 31, the next
    // is sent with 31 to take its place.
    const uint replacesId = replaced == replaces_.end() ? 0 : replaced->second;
    QDBusMessage notify = QDBusMessage::createMethodCall(service, path, interfaceName, "Notify");
    const QVariantMap hints{{"desktop-entry", QString("tarnix")}, {"category", QString("transfer.complete")}};
    // The arguments and their types must follow Notify's signature: actions come as pairs of key
    // and label, and the qint32 of -1 leaves the time on screen to the server.
    notify << QString("Tarnix") << replacesId << QString("tarnix") << QString::fromStdString(summary.title())
           << QString::fromStdString(summary.text()) << QStringList{defaultAction, "Open"} << hints << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(notify), this);
    // The reply comes after post has returned, so summary and request are held by value. An error
    // leaves both maps as they were.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, summary, request] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            lastError = reply.error().message().toStdString();
            return;
        }
        const uint id = reply.value();
        // When the server answers with a different number, the old one is forgotten, so a click on
        // it no longer opens the project.
        if (const auto older = replaces_.find(request); older != replaces_.end() && older->second != id)
            userInfo_.erase(older->second);
        replaces_[request] = id;
        userInfo_[id] = QVariantMap{{projectKey, qint64(summary.project.raw)}};
        posted.push_back(summary);
    });
}

void PrepNotifications::actionInvoked(uint id, const QString& action) {
    if (action != defaultAction) return;
    // The signals can concern other programs' notifications; a number missing from the map is
    // ignored.
    const auto info = userInfo_.find(id);
    if (info == userInfo_.end()) return;
    const QVariant project = info->second.value(projectKey);
    bool number = false;
    const qint64 raw = project.toLongLong(&number);
    if (!project.isValid() || !number) return;
    if (onOpen) onOpen(ProjectID{raw});
}

void PrepNotifications::notificationClosed(uint id, uint) {
    // A dismissal opens nothing; the server has let the notification go.
    userInfo_.erase(id);
    for (auto each = replaces_.begin(); each != replaces_.end();)
        each = each->second == id ? replaces_.erase(each) : std::next(each);
}

} // namespace tarnix
