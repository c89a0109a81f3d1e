#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QUrl>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/link/studio_link.h"
#include "domain/reports/diagnostics_report.h"

class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace tarnix {

class StatusLine;

// The window that reads the open studio's diagnostics report with the
// application's recent log, and sends it to support with a message, saves
// it as text or copies the reference support filed it under. Made once and
// reloaded each time it is shown; every message goes to its status line,
// none to an alert.
class DiagnosticsWindowController final : public QObject {
public:
    // Asks where to save, proposing the name, as a sheet on the window; the
    // answer is the file chosen, or none when cancelled.
    using ChooseFile = std::function<void(QWidget& window, const QString& proposedName,
                                          std::function<void(const std::optional<QString>& file)> chosen)>;

    explicit DiagnosticsWindowController(StudioLink& studio);
    ~DiagnosticsWindowController() override;

    StudioLink& studio;
    QPlainTextEdit* const textView;
    QPlainTextEdit* const message;
    StatusLine* const status;
    QPushButton* const save;
    QPushButton* const send;
    QPushButton* const copyReference;
    // The report on show: none while reading, and after a failure.
    std::optional<DiagnosticsReport> report;
    // What support filed this report under, once sent.
    std::optional<std::string> reference;
    // A save dialog by default; tests answer for the user.
    ChooseFile chooseSaveFile;

    QWidget& window() const { return *window_; }

    // Reads a new report; `then` runs once it is shown or has failed.
    void reload(std::function<void()> then = {});
    void sendReport();
    void saveReport();
    void copyReferenceToPasteboard();

    // "Tarnix Diagnostics 2025-03-07.txt", for the given local day.
    static QString proposedFileName(const QDate& day);
    // The report as saved: its text, then the message when it is more than
    // white space.
    static std::string savedText(const DiagnosticsReport& report, const QString& message);

private:
    std::unique_ptr<QWidget> window_;
    // Whether the studio has a report address to send to, as last read.
    bool sendable_ = false;
};

// The mail to support that Contact Support opens: the support address,
// the subject "Tarnix support" and a body naming the version, the system
// and this computer's processor (its model when the processor has no
// name); none when the link cannot be formed.
std::optional<QUrl> supportMailURL();
std::optional<QUrl> supportMailURL(const DiagnosticsHost& host);

// The application's version and build, "2.1 (57)", "?" standing for what
// is not known: the version is the application's, the build its
// "buildVersion" property.
std::string appVersionText();

// The newest lines of this application's own log (subsystems starting
// "com.tarnix"), at most `limit`, oldest first.
std::vector<DiagnosticsLogEntry> recentLogEntries(std::size_t limit);

} // namespace tarnix
