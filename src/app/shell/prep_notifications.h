#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/id.h"
#include "domain/reports/prep_summary.h"

namespace tarnix {

class StudioLink;

// Turns the studio's summary of a prepared project into a desktop
// notification (org.freedesktop.Notifications on the session bus), and a
// click on it into opening that project. A newer notification for the same
// project replaces the older one. There is no permission to ask for here: a
// bus without the service is a refusal, recorded in lastError and never
// shown. On the GUI thread.
class PrepNotifications final : public QObject {
    Q_OBJECT

public:
    static constexpr char service[] = "org.freedesktop.Notifications";
    static constexpr char path[] = "/org/freedesktop/Notifications";

    // The bus is the session bus but in tests.
    explicit PrepNotifications(QDBusConnection bus = QDBusConnection::sessionBus());

    // What a click on a notification opens; set by the application.
    std::function<void(ProjectID)> onOpen;
    // The summaries the notification server took, in order.
    std::vector<PrepSummary> posted;
    // The text of the last failure to post.
    std::optional<std::string> lastError;

    // Posts each summary the studio announces from now on.
    void attach(StudioLink& link);
    // Answers once the server has, or has failed.
    void post(const PrepSummary& summary);

    // "prep-" and the project's id: one notification per project.
    static QString requestIdentifier(ProjectID project);

private Q_SLOTS:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    QDBusConnection bus_;
    // What the server numbered each request, so the next one replaces it.
    std::map<QString, uint> replaces_;
    // The user info of each notification the server holds.
    std::map<uint, QVariantMap> userInfo_;
};

} // namespace tarnix
