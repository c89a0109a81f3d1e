#pragma once

#include <QObject>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/link/studio_link.h"
#include "core/diagnostics/telemetry_state.h"
#include "domain/base/main_queue.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace tarnix {

class HangWatchdog;

// The strip that asks once, in the main window, whether usage statistics
// and crash reports may be sent. Hidden when made; whoever places it shows
// it with the stored choices when the studio says it is due. None of its
// controls takes the keyboard, so showing it never moves the focus.
class TelemetryNotice final : public QWidget {
public:
    explicit TelemetryNotice(QWidget* parent = nullptr);

    QCheckBox* const usage;
    QCheckBox* const crashes;
    QPushButton* const whatsSent;
    QPushButton* const done;

    // The answer: (usage on, crash reports on) as the boxes stand.
    std::function<void(bool usage, bool crashes)> onDone;
    std::function<void()> onShowWhatsSent;

    void showWhatsSent();
    // Hides the notice, then answers.
    void finish();
};

// The window that shows the usage report exactly as the next send would
// post it. Made once, reloaded each time it is shown.
class WhatsSentWindowController final : public QObject {
public:
    explicit WhatsSentWindowController(StudioLink& studio);
    ~WhatsSentWindowController() override;

    StudioLink& studio;
    QPlainTextEdit* textView = nullptr;

    QWidget& window() const { return *window_; }

    // Fills the text with the report, or with the sentence of why it could
    // not be made; `then` runs once the text is in.
    void reload(std::function<void()> then = {});
    // The whole text, whatever it holds, onto the clipboard.
    void copyReport();

private:
    std::unique_ptr<QWidget> window_;
};

// The crash and hang reports of this application: crashes and hangs are
// caught into the crash folder (fatal signals, and a GUI thread that stops
// answering), and what earlier runs left there is handed to the studio,
// which posts it when crash reports are on. Made once the studio is open
// and kept for the run; freeing it stops watching for hangs.
class CrashReports final : public QObject {
public:
    // Collects what the crash folders hold, then watches the GUI queue for
    // hangs, written where this run's crashes are.
    CrashReports(StudioLink& studio, MainQueue& guiQueue, const std::vector<std::filesystem::path>& folders);
    ~CrashReports() override;

    StudioLink& studio;

    // Hands the payloads to the studio in one task, in the order given, each
    // after the one before it; an empty list sends nothing.
    void didReceiveDiagnosticPayloads(std::vector<std::string> payloads);

private:
    std::unique_ptr<HangWatchdog> watchdog_;
};

// This application as the studio's reports describe it: the report address
// of the user defaults ("ReportAddress", unset by default, which sends
// nothing), the version text and the build "release". On the GUI thread.
TelemetryHost makeTelemetryHost();

} // namespace tarnix
