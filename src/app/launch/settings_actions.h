#pragma once

#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <string_view>

#include "app/launch/telemetry_choices.h"

class QAction;

namespace tarnix {

class AppDelegate;
struct AppHooks;
class CrashReports;
class DiagnosticsWindowController;
class Logger;
class MainQueue;
class SettingsWindowController;
class Updates;
class WhatsSentWindowController;

// The settings, privacy and support items of the menu bar: the three
// secondary windows, the telemetry choices, the crash reports, the updater
// and the help. Made and used on the GUI thread.
class SettingsActions {
public:
    SettingsActions(AppDelegate& app, const AppHooks& hooks, const Logger& log, MainQueue& guiQueue);
    SettingsActions(const SettingsActions&) = delete;
    SettingsActions& operator=(const SettingsActions&) = delete;
    ~SettingsActions();

    // The crash and hang reports, from the launch on.
    std::unique_ptr<CrashReports> crashReports;
    // The secondary windows, each made on first use with a studio open and
    // only hidden when closed.
    std::unique_ptr<WhatsSentWindowController> whatsSent;
    std::unique_ptr<DiagnosticsWindowController> diagnostics;
    std::unique_ptr<SettingsWindowController> settings;
    TelemetryChoices telemetry;
    // Made on first use.
    Updates& updates();

    // Once the studio is linked: crash reports of earlier runs go out, the
    // choices are read and the updater starts.
    void startReporting();
    // The settings window, refreshed, then shown.
    void showSettingsPane();
    // The window of what is sent, shown at once and filled when read.
    void presentWhatsSent();
    // The diagnostics window with a report read afresh.
    void showDiagnostics();
    // Stores both choices, shows them wherever they are shown and hides
    // the first-run notice; with a studio open only.
    void applyTelemetryChoice(bool usage, bool crashes);
    // The support mail in the user's mail application; when the desktop has
    // none to open it with, an alert over the front window says where to
    // write instead.
    void contactSupport();
    void checkForUpdates();
    // From whichever window is in front: the main window comes forward with
    // its shortcuts editor open.
    void editShortcuts();
    // The documentation site in the web browser, or an alert over the front
    // window with its address when the desktop has no browser to open it.
    void openHelp();
    // The documentation site.
    static const QUrl& helpURL();

    static bool answers(std::string_view selector);
    bool validate(std::string_view selector, QAction& item);
    void perform(std::string_view selector);
    // Every window and the updater gone.
    void close();

private:
    // The telemetry choices into `telemetry`, then the updater's automatic
    // checks on.
    void readTelemetry();
    void makeSettingsWindow();
    // The link in the desktop's application for it, or the hook's; when
    // nothing could open it, which the desktop's opener may say only once
    // it has tried, the log says so and `notOpened` runs.
    void open(const QUrl& address, std::function<void()> notOpened);
    // Says, over the window in front, what could not be opened.
    void sayNotOpened(const QString& sentence, const QString& instead);

    AppDelegate& app_;
    const AppHooks& hooks_;
    const Logger& log_;
    MainQueue& guiQueue_;
    std::unique_ptr<Updates> updates_;
    // Results for the GUI thread come back through it.
    QObject context_;
};

} // namespace tarnix
