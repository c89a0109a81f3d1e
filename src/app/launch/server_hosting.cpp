/*
 * Runs the studio's server and carries its questions between two threads. Here `server` is touched
 * on the studio thread, while the pairing question's closer and timer belong to the GUI thread, so
 * neither needs a lock. A program's request to pair hops to the GUI thread, waits there for the
 * user and hops back with the answer. The panel token takes the opposite way: asked for on the GUI
 * thread, read on the studio thread and put on the clipboard on the GUI thread.
 */
#include "app/launch/server_hosting.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMainWindow>
#include <optional>
#include <utility>

#include "app/launch/app_delegate.h"
#include "core/studio/studio_location.h"

namespace tarnix {

ServerHosting::ServerHosting(AppDelegate& app, const AppHooks& hooks, const Logger& log)
    : app_(app), hooks_(hooks), log_(log) {}

// The call is queued even when made from the GUI thread, so the work runs from the event loop and
// never inside the caller. With context_ as the receiver, work still waiting is dropped when
// context_ goes.
void ServerHosting::onGUI(std::function<void()> work) {
    QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}

void ServerHosting::start() {
    const std::filesystem::path database = AppDelegate::studioDatabase.value_or(StudioLocation::defaultStudio());
    // Held in a local until it has started, so that an exception from start() leaves `server`
    // empty.
    auto starting = std::make_unique<TarnixServer>(*app_.studio, database.parent_path(), listeningPort,
                                                   app_.studioThread.queue(), listener_);
    ServerAddress address;
    try {
        address = starting->start();
    } catch (const std::exception& error) {
        log_.notice(std::string("not serving: ") + error.what());
        return;
    }
    // The server asks on the studio thread and hears the answer there; the
    // user is asked on the GUI thread.
    starting->setApprove(
        [this](const std::string& client, std::function<void(bool)> answer) {
            // The name and the callback are copied, because this work outlives the call that
            // asked.
            onGUI([this, client, answer] {
                const bool allowed = approveClient(client);
                app_.studioThread.queue().post([answer, allowed] { answer(allowed); });
            });
        },
        [this] {
            // Does nothing once the question is answered, since approveClient has emptied the
            // closer by then.
            onGUI([this] {
                if (closePairingQuestion_) closePairingQuestion_();
            });
        });
    server = std::move(starting);
    log_.info("serving the command layer on " + address.url());
}

void ServerHosting::stop() {
    if (server) server->stop();
    server.reset();
}

bool ServerHosting::approveClient(const std::string& client) {
    if (MainWindowController* main = app_.windows().main.get()) {
        QMainWindow& window = main->window();
        window.show();
        window.raise();
        window.activateWindow();
    }
    Alert alert{"Allow " + QString::fromStdString(client) + " to Use Tarnix?",
                "It will be able to search, change stacks and export in this studio.",
                {"Allow", "Don't Allow"}};
    // Any page can ask, so a Return pressed by habit must not hand the
    // studio over: the safe answer is the default, and Escape gives it too.
    alert.defaultButton = 1;
    alert.escapeButton = 1;
    // Made and connected once, then reused by later questions.
    if (!pairingTimer_) {
        pairingTimer_ = std::make_unique<QTimer>();
        pairingTimer_->setSingleShot(true);
        QObject::connect(pairingTimer_.get(), &QTimer::timeout, [this] {
            if (closePairingQuestion_) closePairingQuestion_();
        });
    }
    alert.onShown = [this](std::function<void()> close) {
        closePairingQuestion_ = std::move(close);
        pairingTimer_->start(pairingPatience);
    };
    const int chosen = hooks_.alert(alert);
    // The alert is over, so its closer must not be called again by a timeout or a hang-up that
    // comes late.
    pairingTimer_->stop();
    closePairingQuestion_ = nullptr;
    // Only the first button allows; whatever else the alert returns counts as a refusal.
    return chosen == 0;
}

void ServerHosting::copyPanelToken() { withServerAddress(false); }

void ServerHosting::resetPanelToken() { withServerAddress(true); }

void ServerHosting::withServerAddress(bool newToken) {
    app_.studioThread.queue().post([this, newToken] {
        // The reset comes before the read, in the same piece of work, so the address read below
        // follows it.
        if (server && newToken) server->resetToken();
        const std::optional<ServerAddress> address = server ? server->address() : std::nullopt;
        onGUI([this, address] {
            if (!address) {
                hooks_.alert(
                    {"Panels Can't Connect", "Another copy of Tarnix is open. Quit it, then reopen this one.", {}});
                return;
            }
            QClipboard& clipboard = *QGuiApplication::clipboard();
            clipboard.clear();
            clipboard.setText(QString::fromStdString(address->url() + " " + address->token));
        });
    });
}

} // namespace tarnix
