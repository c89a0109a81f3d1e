#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class QDBusMessage;

namespace tarnix {

// What the panel asks of the editor itself, over the session bus to the
// editor's bus name (its bundle identifier): the desktop's standard Open of
// a document, and the list of its open libraries.
namespace FinalCutRequests {

// The editor's interfaces: the desktop application's, and its script
// query answering the POSIX paths of its open libraries ("as").
inline constexpr const char* applicationInterface = "org.freedesktop.Application";
inline constexpr const char* scriptingInterface = "com.tarnix.FinalCutScripting";

// The error codes an open reads, as the editor's own events give them.
inline constexpr int timedOut = -1712;
inline constexpr int noSuchProcess = -600;
inline constexpr int connectionInvalid = -609;

QDBusMessage openDocumentsEvent(const std::string& fileURL, const std::string& bundleIdentifier);

// How a send failed: the editor's error code and the bus's description.
struct SendError {
    int code = 0;
    std::string description;
};
// Sends the event without waiting; hands back nothing for a reply, or the
// error, on the GUI thread once the editor answers or the time is up.
void sendOpenEvent(const QDBusMessage& event, std::chrono::milliseconds timeout,
                   std::function<void(std::optional<SendError> error)> handBack);
QDBusMessage librariesScript(const std::string& bundleIdentifier);
// The sentence the page gets for a failed open.
std::string openFailure(int code, const std::string& description);

} // namespace FinalCutRequests

} // namespace tarnix
