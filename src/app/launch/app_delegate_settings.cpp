// The application delegate's settings, privacy and support actions: the
// three secondary windows, the telemetry choices and the updater.

#include <QAction>
#include <QDesktopServices>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>

#include "app/launch/app_delegate.h"
#include "app/settings/diagnostics_window.h"
#include "app/settings/settings_window_controller.h"
#include "app/settings/telemetry_views.h"
#include "app/settings/updates.h"
#include "core/diagnostics/usage_sending.h"

namespace tarnix {

namespace {

// The selectors answersSettings says yes to. A new command needs its name here and a branch in
// performSettings; without the branch it would be answered and then do nothing. validate enables a
// selector it has no rule for, as happens with contactSupport.
constexpr std::string_view settingsSelectors[] = {"showSettings",    "toggleUsageStatistics", "toggleCrashReports",
                                                  "showWhatsSent",   "showDiagnostics",       "contactSupport",
                                                  "checkForUpdates", "editShortcuts"};

void bringToFront(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

// Makes the keeper on the first call, through the hook when one is set, and returns the same one
// afterwards. Its controller may be null, so code that touches the updater tests that first.
Updates& AppDelegate::updates() {
    if (!updates_) updates_ = hooks_.makeUpdates ? hooks_.makeUpdates() : std::make_unique<Updates>();
    return *updates_;
}

// Settings not yet read, or emptied by a failed read, count as no consent, and usage alone is not
// enough while shown is false.
bool AppDelegate::consenting() const { return telemetry && telemetry->usage && telemetry->shown; }

// The settings are stored when the reply arrives, so telemetry stays as it was until then. A
// failed read empties it, which unchecks and disables the two telemetry menu items. Automatic
// update checks are turned on after either outcome, provided there is an updater.
void AppDelegate::readTelemetry() {
    if (!link) return;
    const auto checksOn = [this] {
        if (Updater* updater = updates().controller.get()) updater->automaticallyChecksForUpdates = true;
    };
    link->call(
        context_, [](Studio& studio) { return tarnix::telemetry(studio); },
        [this, checksOn](const TelemetrySettings& read) {
            telemetry = read;
            checksOn();
        },
        [this, checksOn](const QString&) {
            telemetry.reset();
            checksOn();
        });
}

void AppDelegate::showSettingsPane() {
    if (!link) return;
    if (!settings) makeSettingsWindow();
    // The window comes forward from refresh's callback and not before; the callback tests settings
    // again instead of counting on the window still being there.
    settings->refresh(telemetry, [this] {
        if (settings) bringToFront(settings->window());
    });
}

void AppDelegate::makeSettingsWindow() {
    settings = std::make_unique<SettingsWindowController>(*link);
    // The window lives no longer than the delegate, so these need not hold
    // it weakly.
    settings->onTelemetry = [this](bool usage, bool crashes) { applyTelemetryChoice(usage, crashes); };
    settings->onShowWhatsSent = [this] { presentWhatsSent(); };
    settings->onEditShortcuts = [this] { editShortcuts(); };
    settings->onSearch = [this] {
        if (!mainWindowController) return;
        bringToFront(mainWindowController->window());
        // Once the main window is the key window, its chain takes Find.
        QTimer::singleShot(0, &context_, [] { ResponderChain::sendAction("focusSearch"); });
    };
    QWidget& window = settings->window();
    // Centres by subtracting the middle of the window's own rectangle from the middle of the free
    // screen area: with 1920 by 1080 free at the origin and a window of 800 by 600, (959, 539)
    // minus (399, 299) puts the corner at (560, 240).
    if (const QScreen* screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

void AppDelegate::applyTelemetryChoice(bool usage, bool crashes) {
    if (!link) return;
    if (mainWindowController && mainWindowController->areas())
        for (QWidget* view : mainWindowController->areas()->main.findChildren<QWidget*>())
            if (auto* notice = dynamic_cast<TelemetryNotice*>(view)) notice->hide();
    // Taken before the call because the reply overwrites telemetry. Comparing the two finds the
    // moment consent begins: turning usage on with shown set goes from false to true and may start
    // a background check, while changing only crash reports with usage already on starts none.
    const bool wasConsenting = consenting();
    link->call(
        context_,
        [usage, crashes](Studio& studio) {
            setTelemetry(studio, usage, crashes);
            // Read back in the same call, so the menu and the settings window show what the studio
            // holds and not what was asked for.
            return tarnix::telemetry(studio);
        },
        [this, wasConsenting](const TelemetrySettings& read) {
            telemetry = read;
            if (settings) settings->showTelemetry(telemetry);
            Updater* updater = updates().controller.get();
            if (!updater) return;
            updater->automaticallyChecksForUpdates = true;
            if (!wasConsenting && consenting() && updater->canCheckForUpdates()) updater->checkForUpdatesInBackground();
        },
        [this](const QString& sentence) { log_.error("setting telemetry: " + sentence.toStdString()); });
}

void AppDelegate::presentWhatsSent() {
    if (!link) return;
    // Made and centred once, then kept: later requests only reload it, so it stays where the user
    // has moved it.
    if (!whatsSent) {
        whatsSent = std::make_unique<WhatsSentWindowController>(*link);
        QWidget& window = whatsSent->window();
        if (const QScreen* screen = window.screen())
            window.move(screen->availableGeometry().center() - window.rect().center());
    }
    whatsSent->reload();
    bringToFront(whatsSent->window());
}

void AppDelegate::showDiagnostics() {
    if (!link) return;
    if (!diagnostics) {
        diagnostics = std::make_unique<DiagnosticsWindowController>(*link);
        QWidget& window = diagnostics->window();
        if (const QScreen* screen = window.screen())
            window.move(screen->availableGeometry().center() - window.rect().center());
    }
    diagnostics->reload();
    bringToFront(diagnostics->window());
}

void AppDelegate::contactSupport() {
    const std::optional<QUrl> mail = supportMailURL();
    if (!mail) return;
    if (hooks_.openURL)
        hooks_.openURL(*mail);
    else
        QDesktopServices::openUrl(*mail);
}

void AppDelegate::checkForUpdates() { updates().checkForUpdates(); }

void AppDelegate::editShortcuts() {
    if (!mainWindowController) return;
    bringToFront(mainWindowController->window());
    if (AreasViewController* areas = mainWindowController->areas()) areas->main.shortcuts.edit();
}

bool AppDelegate::answersSettings(std::string_view selector) const {
    for (std::string_view known : settingsSelectors)
        if (known == selector) return true;
    return false;
}

bool AppDelegate::validate(std::string_view selector, QAction& item) {
    // The window and studio items are validated beside their actions.
    if (answersWindows(selector)) return validateWindows(selector, item);
    // Until the settings have been read, both toggles are unchecked and disabled.
    if (selector == "toggleUsageStatistics" || selector == "toggleCrashReports") {
        item.setCheckable(true);
        item.setChecked(telemetry && (selector == "toggleUsageStatistics" ? telemetry->usage : telemetry->crashes));
        return telemetry.has_value();
    }
    if (selector == "checkForUpdates") {
        const Updater* updater = updates().controller.get();
        return updater && (updater->canCheckForUpdates() || updater->sessionInProgress());
    }
    if (selector == "showWhatsSent" || selector == "showSettings" || selector == "showDiagnostics")
        return link != nullptr;
    if (selector == "editShortcuts") return mainWindowController != nullptr;
    return true;
}

void AppDelegate::performSettings(std::string_view selector, QAction&) {
    if (selector == "showSettings") showSettingsPane();
    if (selector == "showWhatsSent") presentWhatsSent();
    if (selector == "showDiagnostics") showDiagnostics();
    if (selector == "contactSupport") contactSupport();
    if (selector == "checkForUpdates") checkForUpdates();
    if (selector == "editShortcuts") editShortcuts();
    // A toggle is worked out from the last settings read, so without them there is nothing to
    // flip. One value is inverted and the other passed on unchanged: with usage on and crash
    // reports off, toggleCrashReports asks for true and true.
    if (!telemetry || !link) return;
    if (selector == "toggleUsageStatistics") applyTelemetryChoice(!telemetry->usage, telemetry->crashes);
    if (selector == "toggleCrashReports") applyTelemetryChoice(telemetry->usage, !telemetry->crashes);
}

} // namespace tarnix
