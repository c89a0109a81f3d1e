/*
 * Runs a window that shows a diagnostics report and lets the user send it, save it as text or copy
 * the reference it was filed under. reload() empties `report` and `reference`, disables Save and
 * Send, gathers a new report through the studio link and, on success, fills the view and sets
 * `sendable_`. sendReport() and saveReport() do nothing without a `report`, and
 * copyReferenceToPasteboard() needs the `reference` that a successful send stores. The functions
 * at the end build the support mail link, the version text and the log excerpt that goes into the
 * report.
 */
#include "app/settings/diagnostics_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <future>
#include <system_error>
#include <utility>

#include "app/kit/file_panel.h"
#include "app/kit/status_line.h"
#include "app/kit/theme.h"
#include "app/kit/utility_window.h"
#include "app/settings/report_view.h"
#include "core/diagnostics/diagnostics_gathering.h"
#include "core/diagnostics/diagnostics_sending.h"
#include "core/diagnostics/telemetry_state.h"
#include "core/diagnostics/this_machine.h"
#include "core/studio/studio.h"
#include "core/studio/user_message.h"
#include "domain/base/log.h"
#include "media/report_poster.h"

namespace tarnix {

namespace {

constexpr char reading[] = "Reading…";
constexpr char sendingOff[] = "Sending is off in this build. Save the report instead.";

// Writes the file whole or not at all: into a partial file beside it, then
// renamed over it.
void writeAtomically(const std::filesystem::path& file, const std::string& text) {
    const std::filesystem::path partial = file.string() + ".partial";
    // Takes errno first, since removing the partial file may overwrite it. The removal's own error
    // is ignored so that the first cause is the one thrown.
    const auto fail = [&](const std::filesystem::path& path) {
        const std::error_code code(errno, std::generic_category());
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        throw std::filesystem::filesystem_error("saving the report", path, code);
    };
    // O_TRUNC empties a partial file left by an earlier save, so old bytes cannot trail the new
    // text. The partial lies in the target's own folder because rename() cannot cross file
    // systems.
    const int descriptor = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) fail(file);
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t wrote = ::write(descriptor, text.data() + written, text.size() - written);
        // A signal came before any byte was written: try the same range again.
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) {
            // close() may change errno, which fail() reads, so the value from write() is put back.
            const int saved = errno;
            ::close(descriptor);
            errno = saved;
            fail(file);
        }
        // write() may take fewer bytes than asked: with 10,000 to write and 4,096 taken, the next
        // round starts at offset 4,096 and asks for 5,904.
        written += std::size_t(wrote);
    }
    if (::fsync(descriptor) != 0 || ::close(descriptor) != 0) fail(file);
    // Comes after the flush to disk, so the target's name moves to the new text only once that is
    // stored; until then an earlier file stays as it was.
    if (::rename(partial.c_str(), file.c_str()) != 0) fail(file);
}

void defaultChooseFile(QWidget& window, const QString& proposedName,
                       std::function<void(const std::optional<QString>&)> chosen) {
    FilePanel panel;
    panel.kind = FilePanel::Kind::save;
    panel.proposedName = proposedName;
    panel.nameFilters = {"Plain text (*.txt)"};
    panel.defaultSuffix = "txt";
    panel.window = &window;
    // The panel answers with a list and a save uses its first path, so a list that is present must
    // not be empty.
    FilePanel::run(panel, [chosen = std::move(chosen)](const std::optional<QStringList>& paths) {
        chosen(paths ? std::optional<QString>(paths->front()) : std::nullopt);
    });
}

} // namespace

// The widgets start without a parent; the layouts hand them to the window, which then owns them,
// so the raw pointers last as long as the window does. No report is read here: the view stays
// empty until reload() is called.
DiagnosticsWindowController::DiagnosticsWindowController(StudioLink& studio)
    : studio(studio), textView(new QPlainTextEdit), message(new QPlainTextEdit), status(new StatusLine),
      save(new QPushButton("Save…")), send(new QPushButton("Send")), copyReference(new QPushButton("Copy Reference")),
      chooseSaveFile(defaultChooseFile), window_(std::make_unique<UtilityWindow>()) {
    QWidget& panel = *window_;
    panel.setWindowTitle("Send Diagnostics");
    panel.resize(620, 600);
    panel.setMinimumSize(480, 360);
    paintBackground(panel);

    paintReportView(*textView);
    textView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    message->setFont(Theme::bodyFont());
    message->setPlaceholderText("Message to support (optional)");
    message->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves on to the next control instead of typing a tab into the message.
    message->setTabChangesFocus(true);
    message->setFixedHeight(56);
    status->setFont(Theme::smallFont());
    QPalette palette = status->palette();
    palette.setColor(QPalette::WindowText, Theme::secondary().resolve());
    status->setPalette(palette);
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    send->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    copyReference->hide();
    save->setEnabled(false);
    send->setEnabled(false);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    bar->setContentsMargins(12, 8, 12, 8);
    bar->addWidget(status, 1);
    bar->addWidget(copyReference);
    bar->addWidget(save);
    bar->addWidget(send);
    auto* messageRow = new QHBoxLayout;
    messageRow->setContentsMargins(12, 12, 12, 0);
    messageRow->addWidget(message);
    auto* layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(textView, 1);
    layout->addLayout(messageRow);
    layout->addLayout(bar);

    QObject::connect(save, &QPushButton::clicked, this, [this] { saveReport(); });
    QObject::connect(send, &QPushButton::clicked, this, [this] { sendReport(); });
    QObject::connect(copyReference, &QPushButton::clicked, this, [this] { copyReferenceToPasteboard(); });
    message->setFocus();
}

// Defined here, where QWidget is a complete type, because `window_` needs the full type to delete
// the window.
DiagnosticsWindowController::~DiagnosticsWindowController() = default;

void DiagnosticsWindowController::reload(std::function<void()> then) {
    // With `report` empty, sendReport() and saveReport() return early while the read runs, even
    // when called directly. The view keeps its earlier text until a callback replaces it.
    report.reset();
    reference.reset();
    copyReference->hide();
    copyReference->setShortcut(QKeySequence());
    send->setEnabled(false);
    save->setEnabled(false);
    status->setStatus(reading);

    struct Read {
        DiagnosticsReport report;
        bool sendable = false;
    };
    studio.read(
        *this,
        [](Studio& studio) {
            // The log is read here, off the GUI thread.
            Read read{diagnostics(studio, recentLogEntries(200)), false};
            // Sending needs all three: a telemetry host, an endpoint that reportAddressTaken()
            // accepts and a poster. Without them the report can still be shown and saved.
            const auto& host = studio.telemetry.host;
            read.sendable = host && reportAddressTaken(host->endpoint) && studio.adapters.poster;
            return read;
        },
        [this, then](Read read) {
            report = std::move(read.report);
            sendable_ = read.sendable;
            textView->setPlainText(QString::fromStdString(report->text()));
            textView->moveCursor(QTextCursor::Start);
            textView->verticalScrollBar()->setValue(0);
            save->setEnabled(true);
            send->setEnabled(sendable_);
            status->setStatus(sendable_ ? QString() : QString(sendingOff));
            if (then) then();
        },
        [this, then](const QString& sentence) {
            // `report` is still empty here, so Save and Send stay disabled until another reload()
            // succeeds.
            textView->clear();
            status->setStatus(sentence);
            if (then) then();
        });
}

void DiagnosticsWindowController::sendReport() {
    // Once a send has succeeded, `reference` blocks another until reload() clears it.
    if (!report || !sendable_ || reference) return;
    send->setEnabled(false);
    status->setStatus("Sending…");
    const std::string typed = message->toPlainText().toStdString();
    const auto sent = [this](const std::string& answer) {
        reference = answer;
        status->setStatus("Sent. Reference " + QString::fromStdString(answer));
        copyReference->show();
        copyReference->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
        copyReference->setFocus();
    };
    const auto failed = [this](const QString& sentence) {
        // Only a failure gives the button back, so that the user can try again.
        send->setEnabled(true);
        status->setStatus(sentence);
    };
    // The work holds its own copies of the report and the message, so typing on or reloading
    // meanwhile does not alter what is sent.
    studio.callLater<std::string>(
        *this, [report = *report, typed](Studio& studio, auto then) { sendDiagnostics(studio, report, typed, then); },
        sent, failed);
}

void DiagnosticsWindowController::copyReferenceToPasteboard() {
    if (!reference) return;
    QClipboard& clipboard = *QGuiApplication::clipboard();
    clipboard.clear();
    clipboard.setText(QString::fromStdString(*reference));
    status->setStatus("Copied " + QString::fromStdString(*reference));
}

QString DiagnosticsWindowController::proposedFileName(const QDate& day) {
    return "Tarnix Diagnostics " + day.toString(Qt::ISODate) + ".txt";
}

// The message is trimmed before it is added: a report text "A\n" with the message "  hi " gives
// "A\n\nMessage\nhi\n", while a message of spaces leaves "A\n".
std::string DiagnosticsWindowController::savedText(const DiagnosticsReport& report, const QString& message) {
    std::string text = report.text();
    const QString trimmed = message.trimmed();
    if (!trimmed.isEmpty()) text += "\nMessage\n" + trimmed.toStdString() + "\n";
    return text;
}

void DiagnosticsWindowController::saveReport() {
    if (!report || !window_) return;
    // What is saved is what was on show when the dialog opened.
    const std::string text = savedText(*report, message->toPlainText());
    // The answer may come after the controller is gone, so the callback checks this pointer before
    // it touches any member.
    const QPointer<QObject> receiver(this);
    chooseSaveFile(*window_, proposedFileName(QDate::currentDate()),
                   [this, receiver, text](const std::optional<QString>& file) {
                       if (!receiver || !file) return;
                       try {
                           writeAtomically(std::filesystem::path(file->toStdString()), text);
                           status->setStatus("Saved.");
                       } catch (...) {
                           status->setStatus(QString::fromStdString(userMessage(std::current_exception())));
                       }
                   });
}

std::optional<QUrl> supportMailURL() { return supportMailURL(thisMachine(appVersionText(), "release")); }

std::optional<QUrl> supportMailURL(const DiagnosticsHost& host) {
    const std::string body = "\n\nTarnix " + host.app + ", " + host.build + "\n" + operatingSystemVersion() + "\n" +
                             (host.chip.empty() ? host.model : host.chip);
    QUrl url;
    url.setScheme("mailto");
    url.setPath(QString::fromUtf8(supportAddress.data(), qsizetype(supportAddress.size())));
    // Subject and body are encoded one by one, so spaces, line breaks or an "&" inside them cannot
    // be read as part of the query: "Tarnix support" becomes "Tarnix%20support".
    url.setQuery("subject=" + QString::fromLatin1(QUrl::toPercentEncoding("Tarnix support")) +
                 "&body=" + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(body))));
    if (!url.isValid()) return std::nullopt;
    return url;
}

// Each part falls back by itself: version "2.1" with no "buildVersion" property gives "2.1 (?)".
std::string appVersionText() {
    const QCoreApplication* application = QCoreApplication::instance();
    const QString version = QCoreApplication::applicationVersion();
    const QString build = application ? application->property("buildVersion").toString() : QString();
    return (version.isEmpty() ? "?" : version.toStdString()) + " (" + (build.isEmpty() ? "?" : build.toStdString()) +
           ")";
}

std::vector<DiagnosticsLogEntry> recentLogEntries(std::size_t limit) {
    // Zero must leave here, as `limit - 1` below would wrap around.
    if (limit == 0) return {};
    std::deque<DiagnosticsLogEntry> kept;
    for (const LogLine& line : recentLogLines()) {
        // Other subsystems are dropped before counting, so they do not use up the limit.
        if (!line.subsystem.starts_with("com.tarnix")) continue;
        // At most twice the limit in hand: dropping down to the limit each
        // time keeps the work linear however long the log.
        if (kept.size() >= 2 * limit) kept.erase(kept.begin(), kept.end() - std::ptrdiff_t(limit - 1));
        kept.push_back({line.time, line.category, line.message});
    }
    const std::size_t skip = kept.size() > limit ? kept.size() - limit : 0;
    return {kept.begin() + std::ptrdiff_t(skip), kept.end()};
}

} // namespace tarnix
