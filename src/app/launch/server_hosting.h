#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "domain/base/log.h"
#include "serve/tarnix_server.h"

namespace tarnix {

class AppDelegate;
struct AppHooks;

// The loopback server of the open studio and the user's part in it: the
// pairing question and the panel token on the clipboard. The server lives
// on the studio thread; the questions are asked on the GUI thread.
class ServerHosting {
public:
    ServerHosting(AppDelegate& app, const AppHooks& hooks, const Logger& log);
    ServerHosting(const ServerHosting&) = delete;
    ServerHosting& operator=(const ServerHosting&) = delete;

    // The one port panels and assistant programs look for.
    static constexpr std::uint16_t port = 7749;
    // Where start() listens: `port` whenever the program runs. Tests set
    // another before the launch, 0 for one the system chooses, so that
    // they run beside the user's own copy and beside each other.
    std::uint16_t listeningPort = port;

    // Empty when the server could not start, as when another copy holds
    // the port; never replaced while the process runs. On the studio thread.
    std::unique_ptr<TarnixServer> server;

    // On the studio thread, with the studio open: serves it, or logs why
    // it cannot and leaves `server` empty.
    void start();
    // On the studio thread: no client is served from here on. Answers given
    // already still reach their callers, and a request read meanwhile is
    // refused with an answer rather than dropped.
    void stop();

    // Asks the user whether the named program may pair; true for allow.
    // The question closes unanswered after pairingPatience, or when the
    // program hangs up.
    bool approveClient(const std::string& client);
    std::chrono::milliseconds pairingPatience = std::chrono::seconds(60);
    // Puts the server's URL and token on the clipboard for pasting into a
    // panel by hand, once the studio thread has answered them.
    void copyPanelToken();
    // A new token, then the same as copyPanelToken.
    void resetPanelToken();

private:
    // Runs on the GUI thread, unless the hosting has gone by then.
    void onGUI(std::function<void()> work);
    // The server's address as the studio thread knows it, on the GUI thread.
    void withServerAddress(bool newToken);

    // Outlives the server: the connections it accepted are answered and
    // closed by it until the process ends.
    std::shared_ptr<HTTPListener> listener_ = std::make_shared<HTTPListener>();
    AppDelegate& app_;
    const AppHooks& hooks_;
    const Logger& log_;
    // While a pairing question is up: what closes it unanswered, and the
    // timer that does so when nobody answers.
    std::function<void()> closePairingQuestion_;
    std::unique_ptr<QTimer> pairingTimer_;
    QObject context_;
};

} // namespace tarnix
