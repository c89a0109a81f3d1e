/*
 * Talks to the editor over the session bus and turns its errors into sentences. openInFinalCut
 * builds an Open call, sends it without blocking and reports through done if the controller still
 * exists; a D-Bus error is first mapped to a numeric code, and openFailure picks the wording from
 * that code. libraries works differently: it blocks until the call returns and gives an empty list
 * on an error. Both address the editor by its bundle identifier, from which objectPath derives the
 * object.
 */
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include "panel/final_cut_requests.h"
#include "panel/tarnix_final_cut_view_controller.h"

namespace tarnix {

namespace {

// The editor's object on the session bus, named after its bus name as
// desktop applications name theirs.
QString objectPath(const std::string& bundleIdentifier) {
    QString path = "/" + QString::fromStdString(bundleIdentifier);
    // Object paths allow only letters, digits, underscores and slashes, hence the second
    // replacement: com.example.My-App becomes /com/example/My_App.
    path.replace('.', '/').replace('-', '_');
    return path;
}

int appleEventCode(const QDBusError& error) {
    const QString name = error.name();
    if (name == "org.freedesktop.DBus.Error.NoReply" || name == "org.freedesktop.DBus.Error.Timeout" ||
        name == "org.freedesktop.DBus.Error.TimedOut")
        return FinalCutRequests::timedOut;
    if (name == "org.freedesktop.DBus.Error.ServiceUnknown" || name == "org.freedesktop.DBus.Error.NameHasNoOwner")
        return FinalCutRequests::noSuchProcess;
    if (name == "org.freedesktop.DBus.Error.Disconnected") return FinalCutRequests::connectionInvalid;
    // Zero stands for any other error; openFailure then passes the bus's own description on.
    return 0;
}

} // namespace

QDBusMessage FinalCutRequests::openDocumentsEvent(const std::string& fileURL, const std::string& bundleIdentifier) {
    QDBusMessage event = QDBusMessage::createMethodCall(QString::fromStdString(bundleIdentifier),
                                                        objectPath(bundleIdentifier), applicationInterface, "Open");
    // Open takes a list of URIs and a map of platform data; the empty map must still be sent for
    // the signature to match.
    event << QStringList{QString::fromStdString(fileURL)} << QVariantMap{};
    return event;
}

QDBusMessage FinalCutRequests::librariesScript(const std::string& bundleIdentifier) {
    return QDBusMessage::createMethodCall(QString::fromStdString(bundleIdentifier), objectPath(bundleIdentifier),
                                          scriptingInterface, "Libraries");
}

std::string FinalCutRequests::openFailure(int code, const std::string& description) {
    if (code == timedOut) return "Final Cut Pro is still importing. It may be asking you something.";
    if (code == noSuchProcess || code == connectionInvalid) return "Final Cut Pro is not open.";
    return "Final Cut Pro would not import the timeline: " + description;
}

void FinalCutRequests::sendOpenEvent(const QDBusMessage& event, std::chrono::milliseconds timeout,
                                     std::function<void(std::optional<SendError> error)> handBack) {
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(event, static_cast<int>(timeout.count())));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, handBack = std::move(handBack)] {
        // Deferred, because the watcher is still emitting the signal that runs this lambda and its
        // error is read below.
        watcher->deleteLater();
        // A reply, whatever it holds, is an import.
        if (!watcher->isError()) return handBack(std::nullopt);
        const QDBusError error = watcher->error();
        handBack(SendError{appleEventCode(error), error.message().toStdString()});
    });
}

void TarnixFinalCutViewController::openInFinalCut(const std::string& fileURL,
                                                  std::function<void(std::optional<std::string> failure)> done) {
    const std::string target = targetBundleIdentifier();
    const std::string name = QUrl(QString::fromStdString(fileURL)).fileName().toStdString();
    // The controller may be gone by the time the editor answers; the weak pointer then keeps done
    // from being called, while the log line is still written.
    std::weak_ptr<TarnixFinalCutViewController*> weak = self_;
    FinalCutRequests::sendOpenEvent(
        FinalCutRequests::openDocumentsEvent(fileURL, target), openTimeout,
        [weak, done = std::move(done), name, target](std::optional<FinalCutRequests::SendError> error) {
            if (error) {
                panelLog().error("open: " + std::to_string(error->code) + " " + error->description);
                if (weak.lock()) done(FinalCutRequests::openFailure(error->code, error->description));
                return;
            }
            panelLog().info("imported " + name + " in " + target);
            if (weak.lock()) done(std::nullopt);
        });
}

std::vector<std::string> TarnixFinalCutViewController::libraries(const std::string& bundleIdentifier) {
    const QDBusMessage answer = QDBusConnection::sessionBus().call(FinalCutRequests::librariesScript(bundleIdentifier));
    // A reply without arguments is treated like an error reply, which keeps constFirst off an
    // empty list.
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
        panelLog().error("libraries: " + answer.errorName().toStdString() + ": " + answer.errorMessage().toStdString());
        return {};
    }
    const QVariant paths = answer.arguments().constFirst();
    // Both a single string and a list of strings are accepted; a value that converts to no string
    // list ends as an empty result.
    if (paths.typeId() == QMetaType::QString) return {paths.toString().toStdString()};
    std::vector<std::string> list;
    for (const QString& path : paths.toStringList())
        if (!path.isEmpty()) list.push_back(path.toStdString());
    return list;
}

} // namespace tarnix
