/*
 * Serves the menu items that go by selector: answers() claims a selector, validate() sets the
 * item's state and perform() runs it. Windows are made at first use and kept until close(). Work
 * on the studio goes through app_.link, which may be null, and its results come back through
 * context_. The choices last read from the studio sit in telemetry.read, which both the menu's
 * check marks and the settings window are filled from.
 */
#include "app/launch/settings_actions.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>

#include "app/kit/detached_process.h"
#include "app/launch/app_delegate.h"
#include "app/settings/diagnostics_window.h"
#include "app/settings/settings_window_controller.h"
#include "app/settings/telemetry_views.h"
#include "app/settings/updates.h"
#include "core/diagnostics/diagnostics_sending.h"
#include "core/diagnostics/usage_sending.h"
#include "platform/crash_capture.h"

namespace tarnix {

namespace {

// A new item needs its selector here as well as in perform(), or answers() will not claim it. The
// two toggles have no line of their own in perform(): they are recognized through
// TelemetryChoices.
constexpr std::string_view settingsSelectors[] = {"showSettings",    "toggleUsageStatistics", "toggleCrashReports",
                                                  "showWhatsSent",   "showDiagnostics",       "contactSupport",
                                                  "checkForUpdates", "editShortcuts",         "openHelp"};

void bringToFront(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

// Subtracting the window's own middle turns the screen's middle into a top left corner. On a free
// area of 1920 by 1080 at the origin, an 800 by 600 window has (959, 539) less (399, 299) and
// moves to (560, 240). Without a screen it stays where it is.
void centreOnScreen(QWidget& window) {
    if (const QScreen* screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

} // namespace

SettingsActions::SettingsActions(AppDelegate& app, const AppHooks& hooks, const Logger& log, MainQueue& guiQueue)
    : app_(app), hooks_(hooks), log_(log), guiQueue_(guiQueue) {}

SettingsActions::~SettingsActions() = default;

// A call to updates() after this would make a new updater, since it makes one whenever updates_ is
// empty.
void SettingsActions::close() {
    crashReports.reset();
    settings.reset();
    whatsSent.reset();
    diagnostics.reset();
    updates_.reset();
}

// The hook's updater is taken when there is a hook, the ordinary one otherwise. The reference
// holds until close().
Updates& SettingsActions::updates() {
    if (!updates_) updates_ = hooks_.makeUpdates ? hooks_.makeUpdates() : std::make_unique<Updates>();
    return *updates_;
}

// Needs app_.link to be set: it is dereferenced here without a check.
void SettingsActions::startReporting() {
    // Crashes and hangs of earlier runs go out now, after the telemetry
    // started; this run's are caught from here on.
    crashReports = std::make_unique<CrashReports>(*app_.link, guiQueue_, CrashCapture::folders());
    readTelemetry();
    updates().start();
}

void SettingsActions::readTelemetry() {
    if (!app_.link) return;
    // Used by both outcomes below, so a failed read still turns the automatic checks on. The
    // controller may be null, and then there is nothing to set.
    const auto checksOn = [this] {
        if (Updater* updater = updates().controller.get()) updater->automaticallyChecksForUpdates = true;
    };
    app_.link->call(
        context_, [](Studio& studio) { return tarnix::telemetry(studio); },
        [this, checksOn](const TelemetrySettings& read) {
            telemetry.read = read;
            checksOn();
        },
        [this, checksOn](const QString&) {
            // With no choices known, validate() disables both toggles rather than show a stale
            // check mark.
            telemetry.read.reset();
            checksOn();
        });
}

void SettingsActions::showSettingsPane() {
    if (!app_.link) return;
    if (!settings) makeSettingsWindow();
    // The window is shown only when the refresh calls back. close() may have run by then, hence
    // the second look at `settings`.
    settings->refresh(telemetry.read, [this] {
        if (settings) bringToFront(settings->window());
    });
}

void SettingsActions::makeSettingsWindow() {
    settings = std::make_unique<SettingsWindowController>(*app_.link);
    // The window lives no longer than the delegate, so these need not hold
    // it weakly.
    settings->onTelemetry = [this](bool usage, bool crashes) { applyTelemetryChoice(usage, crashes); };
    settings->onShowWhatsSent = [this] { presentWhatsSent(); };
    settings->onEditShortcuts = [this] { editShortcuts(); };
    settings->onSearch = [this] {
        MainWindowController* main = app_.windows().main.get();
        if (!main) return;
        bringToFront(main->window());
        // Once the main window is the key window, its chain takes Find.
        QTimer::singleShot(0, &context_, [] { ResponderChain::sendAction("focusSearch"); });
    };
    // Centred only when made, so showing the window again leaves it where the user put it.
    centreOnScreen(settings->window());
}

// Reached from the settings window and, through perform(), from the menu toggles. Both choices are
// stored in one go, then read back, so what is shown afterwards is what the studio holds.
void SettingsActions::applyTelemetryChoice(bool usage, bool crashes) {
    if (!app_.link) return;
    MainWindowController* main = app_.windows().main.get();
    // The notice may sit at any depth in the main area, so every descendant widget is tried and
    // the cast picks it out.
    if (main && main->areas())
        for (QWidget* view : main->areas()->main.findChildren<QWidget*>())
            if (auto* notice = dynamic_cast<TelemetryNotice*>(view)) notice->hide();
    // Taken before the call, because the success handler overwrites telemetry.read and the earlier
    // state would be lost.
    const bool wasConsenting = telemetry.consenting();
    app_.link->call(
        context_,
        [usage, crashes](Studio& studio) {
            setTelemetry(studio, usage, crashes);
            return tarnix::telemetry(studio);
        },
        [this, wasConsenting](const TelemetrySettings& read) {
            telemetry.read = read;
            // From the menu there may be no settings window yet.
            if (settings) settings->showTelemetry(telemetry.read);
            Updater* updater = updates().controller.get();
            if (!updater) return;
            updater->automaticallyChecksForUpdates = true;
            // telemetry.read holds the new choices by now, so they are compared with the state
            // from before the change. A background check runs only when consent starts here, not
            // each time a choice is stored.
            if (telemetry.startsConsenting(wasConsenting) && updater->canCheckForUpdates())
                updater->checkForUpdatesInBackground();
        },
        [this](const QString& sentence) { log_.error("setting telemetry: " + sentence.toStdString()); });
}

void SettingsActions::presentWhatsSent() {
    if (!app_.link) return;
    if (!whatsSent) {
        whatsSent = std::make_unique<WhatsSentWindowController>(*app_.link);
        centreOnScreen(whatsSent->window());
    }
    // Reloaded on every showing, as the window is kept between uses and would otherwise show its
    // earlier contents.
    whatsSent->reload();
    bringToFront(whatsSent->window());
}

void SettingsActions::showDiagnostics() {
    if (!app_.link) return;
    if (!diagnostics) {
        diagnostics = std::make_unique<DiagnosticsWindowController>(*app_.link);
        centreOnScreen(diagnostics->window());
    }
    diagnostics->reload();
    bringToFront(diagnostics->window());
}

void SettingsActions::open(const QUrl& address, std::function<void()> notOpened) {
    // Only the scheme is kept for the log, so the rest of the address, such as a mail's contents,
    // stays out of it. It is copied because the opener may report failure after `address` has
    // gone.
    auto failed = [this, scheme = address.scheme().toStdString(), notOpened = std::move(notOpened)] {
        log_.error("the desktop could not open " + scheme + " link");
        notOpened();
    };
    // The hook replaces the desktop's opener and answers at once, so a failure is reported before
    // this returns.
    if (hooks_.openURL) {
        if (!hooks_.openURL(address)) failed();
        return;
    }
    openOnDesktop(address.toString(QUrl::FullyEncoded), context_, std::move(failed));
}

void SettingsActions::sayNotOpened(const QString& sentence, const QString& instead) {
    // The active window is null when none of the application's windows is active.
    hooks_.alert({sentence, instead, {}, QApplication::activeWindow()});
}

void SettingsActions::contactSupport() {
    const std::optional<QUrl> mail = supportMailURL();
    if (!mail) return;
    open(*mail, [this] {
        // The address goes in the alert itself, so that the user can still write without a mail
        // program here.
        sayNotOpened("There's no mail program on this computer to write to support with.",
                     "Write to " + QString::fromUtf8(supportAddress.data(), qsizetype(supportAddress.size())) +
                         " from the mail you use.");
    });
}

void SettingsActions::openHelp() {
    open(helpURL(), [this] {
        sayNotOpened("There's no web browser on this computer to open Tarnix Help with.",
                     "Tarnix Help is at " + helpURL().toString() + ".");
    });
}

const QUrl& SettingsActions::helpURL() {
    static const QUrl address("https://tarnix.app/help");
    return address;
}

void SettingsActions::checkForUpdates() { updates().checkForUpdates(); }

void SettingsActions::editShortcuts() {
    MainWindowController* main = app_.windows().main.get();
    if (!main) return;
    bringToFront(main->window());
    // Without areas the window still comes forward, but no editor opens.
    if (AreasViewController* areas = main->areas()) areas->main.editShortcuts();
}

bool SettingsActions::answers(std::string_view selector) {
    for (std::string_view known : settingsSelectors)
        if (known == selector) return true;
    return false;
}

// The return value is whether the item is enabled; the check mark is set on the item itself.
bool SettingsActions::validate(std::string_view selector, QAction& item) {
    if (TelemetryChoices::toggles(selector)) {
        item.setCheckable(true);
        item.setChecked(telemetry.checked(selector));
        // Until the choices have been read there is no state to flip, so the toggle stays
        // disabled.
        return telemetry.read.has_value();
    }
    if (selector == "checkForUpdates") {
        const Updater* updater = updates().controller.get();
        // The item also stays enabled during a session, when the updater may not be able to begin
        // another check.
        return updater && (updater->canCheckForUpdates() || updater->sessionInProgress());
    }
    if (selector == "showWhatsSent" || selector == "showSettings" || selector == "showDiagnostics")
        return app_.link != nullptr;
    if (selector == "editShortcuts") return app_.windows().main != nullptr;
    // Support and help need no studio, so they fall through to here and are enabled even when none
    // is open.
    return true;
}

// The selectors differ, so at most one line matches. The toggles are tried last and only with a
// studio linked, as there is nowhere else to store a choice.
void SettingsActions::perform(std::string_view selector) {
    if (selector == "showSettings") showSettingsPane();
    if (selector == "showWhatsSent") presentWhatsSent();
    if (selector == "showDiagnostics") showDiagnostics();
    if (selector == "contactSupport") contactSupport();
    if (selector == "checkForUpdates") checkForUpdates();
    if (selector == "editShortcuts") editShortcuts();
    if (selector == "openHelp") openHelp();
    if (!app_.link) return;
    if (const std::optional<TelemetryChoices::Choice> choice = telemetry.toggled(selector))
        applyTelemetryChoice(choice->usage, choice->crashes);
}

} // namespace tarnix
