/*
 * Puts usage and crash reporting in front of the user and hands the studio what there is to
 * report. The notice strip gathers two choices and passes them out through onDone; the report
 * window asks the studio for the next usage report and shows the answer as text; the crash part
 * delivers the payloads of earlier runs and starts the hang watchdog. Work that needs the studio
 * goes through studio.call, and its results come back through callbacks, so a window's text may
 * change after the method that asked for it has returned.
 */
#include "app/settings/telemetry_views.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "app/kit/elided_label.h"
#include "app/kit/style_colours.h"
#include "app/kit/theme.h"
#include "app/kit/user_defaults.h"
#include "app/kit/utility_window.h"
#include "app/settings/diagnostics_window.h"
#include "app/settings/report_view.h"
#include "core/diagnostics/crash_reports.h"
#include "core/diagnostics/telemetry_state.h"
#include "core/diagnostics/usage_sending.h"
#include "platform/crash_capture.h"

namespace tarnix {

// The four controls are made without a parent and pass to the notice when their layouts join
// `row`, which is set on it. No slot is connected to the boxes here: a tick takes effect when
// finish() reads both.
TelemetryNotice::TelemetryNotice(QWidget* parent)
    : QWidget(parent), usage(new QCheckBox("Share usage statistics")), crashes(new QCheckBox("Send crash reports")),
      whatsSent(new QPushButton("Show What's Sent")), done(new QPushButton("OK")) {
    applySurface(*this, Theme::panel(), Theme::hairline(), 6);
    usage->setChecked(true);
    crashes->setChecked(true);
    whatsSent->setFlat(true);
    // The casts give the braced list one element type; check boxes and push buttons mixed would
    // not deduce to any.
    for (QWidget* control : {static_cast<QWidget*>(usage), static_cast<QWidget*>(crashes),
                             static_cast<QWidget*>(whatsSent), static_cast<QWidget*>(done)})
        control->setFocusPolicy(Qt::NoFocus);

    QLabel* title = themedLabel("Usage statistics and crash reports", Theme::emphasisFont(), Theme::text());
    QLabel* line = themedLabel("Tarnix sends daily usage counts and crash reports. Footage, filenames and search text "
                               "are never sent.",
                               Theme::bodyFont(), Theme::secondary());
    line->setWordWrap(true);
    // Three lines at most: the line gives way to the controls, not the
    // strip's height.
    line->setMaximumHeight(QFontMetrics(line->font()).lineSpacing() * 3);
    // Ignored across: the sentence's own width never widens the strip, and the line takes what the
    // controls leave over.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(title);
    text->addWidget(line);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(12);
    for (QWidget* control : {static_cast<QWidget*>(usage), static_cast<QWidget*>(crashes),
                             static_cast<QWidget*>(whatsSent), static_cast<QWidget*>(done)})
        controls->addWidget(control);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(20);
    // The text has all the stretch, so a wider strip gives its extra width to the sentence while
    // the controls keep their size.
    row->addLayout(text, 1);
    row->addLayout(controls, 0);
    row->setAlignment(controls, Qt::AlignVCenter);

    QObject::connect(whatsSent, &QPushButton::clicked, this, [this] { showWhatsSent(); });
    QObject::connect(done, &QPushButton::clicked, this, [this] { finish(); });
    hide();
}

void TelemetryNotice::showWhatsSent() {
    if (onShowWhatsSent) onShowWhatsSent();
}

void TelemetryNotice::finish() {
    hide();
    if (onDone) onDone(usage->isChecked(), crashes->isChecked());
}

WhatsSentWindowController::WhatsSentWindowController(StudioLink& studio)
    : studio(studio), window_(std::make_unique<UtilityWindow>()) {
    QWidget& panel = *window_;
    panel.setWindowTitle("What's Sent");
    paintBackground(panel);

    textView = new QPlainTextEdit;
    paintReportView(*textView);
    auto* note = elidedLabel("Turning off usage statistics sends your install ID and app version once.",
                             Theme::smallFont(), Theme::secondary());
    auto* copy = new QPushButton("Copy");
    QObject::connect(copy, &QPushButton::clicked, this, [this] { copyReport(); });

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    bar->addWidget(note);
    bar->addStretch(1);
    bar->addWidget(copy);
    auto* layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Extra height goes to the text alone; the bar below keeps its own.
    layout->addWidget(textView, 1);
    layout->addLayout(bar);
    // The note whole at first: this desktop's fonts are wider than the 560
    // points the window was drawn for.
    panel.resize(panel.sizeHint().expandedTo(QSize(560, 520)));
}

WhatsSentWindowController::~WhatsSentWindowController() = default;

// The first function makes the report from the studio; the other two take its JSON or the
// failure's sentence. Both end in `show`, so `then` runs either way. `show` is copied into them
// with its own copy of `then`, since they may run after this method has returned.
void WhatsSentWindowController::reload(std::function<void()> then) {
    const auto show = [this, then](const QString& text) {
        textView->setPlainText(text);
        if (then) then();
    };
    studio.call(
        *this, [](Studio& studio) { return nextUsageReport(studio).json(true); },
        [show](const std::string& json) { show(QString::fromUtf8(json.data(), qsizetype(json.size()))); },
        [show](const QString& sentence) { show(sentence); });
}

void WhatsSentWindowController::copyReport() {
    QClipboard& clipboard = *QGuiApplication::clipboard();
    clipboard.clear();
    clipboard.setText(textView->toPlainText());
}

CrashReports::CrashReports(StudioLink& studio, MainQueue& guiQueue, const std::vector<std::filesystem::path>& folders)
    : studio(studio) {
    // Collected before the capture is installed, so the list holds nothing that this run's capture
    // writes. The watchdog comes next because it needs what install() returns, and the payloads
    // are handed over last.
    std::vector<std::string> earlier = CrashCapture::collect(folders);
    // Hangs are written where crashes are.
    watchdog_ = std::make_unique<HangWatchdog>(guiQueue, CrashCapture::install(folders));
    didReceiveDiagnosticPayloads(std::move(earlier));
}

// Defaulted here because the header only declares HangWatchdog, and deleting it through the
// unique_ptr needs the whole type.
CrashReports::~CrashReports() = default;

void CrashReports::didReceiveDiagnosticPayloads(std::vector<std::string> payloads) {
    // One task for the whole delivery: the studio takes each payload after
    // the one before it has been settled.
    studio.call(
        *this,
        [payloads = std::move(payloads)](Studio& studio) {
            // The task owns the strings, moved into it, so they live until the loop is through.
            // With an empty list the task still runs, but the loop does nothing.
            for (const std::string& payload : payloads) sendCrashReport(studio, payload);
        },
        [] {});
}

// The settings are read afresh on each call, so a changed address shows in the next host made, not
// in one already handed out.
TelemetryHost makeTelemetryHost() {
    // No tool can set the address, only the settings file.
    return {userDefaults()->value("ReportAddress").toString().toStdString(), appVersionText(), "release"};
}

} // namespace tarnix
