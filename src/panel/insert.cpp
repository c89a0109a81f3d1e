/*
 * Pastes a document into the editor by lending it the clipboard and letting a separate helper
 * process do the paste. run queues an InsertRun; start saves the clipboard, offers the document,
 * writes the mode to the named pasteboard and opens the helper, and poll then checks on a timer
 * for the helper's word and a moved playhead. Success and failure both pass through finish, which
 * restores the clipboard, schedules startNext and calls done. The queue is shared by the runs and
 * has no lock, so all of this belongs on the GUI thread.
 */
#include "panel/insert.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>

#include "insert/insert_exchange.h"
#include "insert/named_pasteboard.h"
#include "panel/final_cut_document_types.h"
#include "panel/tarnix_final_cut_view_controller.h"

namespace tarnix {

namespace {

// 80 polls of 50 ms make 4000 ms, so the helper's budget may be at most 3500 ms; a larger one
// stops the build.
static_assert(InsertExchange::helperBudget + std::chrono::milliseconds(500) <= Insert::polls * Insert::pollInterval,
              "the helper finishes well inside the panel's wait");

constexpr const char* didNotInsert = "Final Cut did not insert it. Open a project in the timeline and try again.";
constexpr const char* didNotOpen = "Tarnix Insert did not open. Reinstall Tarnix.";

// The editor's times compared as rationals: below zero when a comes first.
int compare(const MediaTime& a, const MediaTime& b) {
    // Cross multiplication avoids rounding: 1/2 against 2/4 compares 1*4 with 2*2 and gives 0.
    // Both timescales must be positive for the order to hold.
    const __int128 left = static_cast<__int128>(a.value) * b.timescale;
    const __int128 right = static_cast<__int128>(b.value) * a.timescale;
    return left < right ? -1 : left > right ? 1 : 0;
}

std::optional<MediaTime> known(const std::optional<MediaTime>& time) {
    if (time && time->isNumeric()) return time;
    return std::nullopt;
}

// The word may be the expected one here, when no playhead move was seen; it then matches no case
// and gets the general sentence.
std::string failureFor(const std::optional<std::string>& word, bool connect) {
    if (!word) return didNotInsert;
    if (*word == "not-allowed")
        return "Turn on the desktop's assistive technologies in its Accessibility settings, then try again.";
    if (*word == "final-cut-not-open") return "Final Cut Pro is not open.";
    if (*word == "inserted" && connect) return "Final Cut inserted it instead of connecting it.";
    if (*word == "connected" && !connect) return "Final Cut connected it instead of inserting it.";
    if (*word == "no-paste") return "Open a project in Final Cut's timeline first.";
    return didNotInsert;
}

// Puts the user's clipboard back once, whichever way the run ends.
class ClipboardGuard {
public:
    explicit ClipboardGuard(Insert::SavedItems saved) : saved_(std::move(saved)) {}
    ~ClipboardGuard() { restore(); }
    ClipboardGuard(const ClipboardGuard&) = delete;
    ClipboardGuard& operator=(const ClipboardGuard&) = delete;
    void restore() {
        // finish restores early and the destructor runs later; the flag keeps that second call
        // from overwriting what the user has copied since.
        if (std::exchange(restored_, true)) return;
        // A run still waiting when the application goes has no clipboard
        // left to give back to.
        if (QGuiApplication::instance() != nullptr) Insert::restoreItems(saved_);
    }

private:
    Insert::SavedItems saved_;
    bool restored_ = false;
};

class InsertRun;

// Inserts run one after another: one clipboard, one named pasteboard.
struct Queue {
    std::unique_ptr<InsertRun> current;
    std::deque<std::unique_ptr<InsertRun>> waiting;
};
Queue& queue() {
    static Queue runs;
    return runs;
}
void startNext();

class InsertRun {
public:
    InsertRun(std::string document, bool connect, Insert::Playhead playhead, Insert::Done done, Insert::Opener open)
        : document_(std::move(document)), connect_(connect), playhead_(std::move(playhead)), done_(std::move(done)),
          open_(std::move(open)) {}

    void start() {
        // Taken before the document replaces the clipboard; finish relies on this guard, so it
        // must exist before the first early return.
        guard_ = std::make_unique<ClipboardGuard>(Insert::saveItems());
        auto* offered = new QMimeData();
        const QByteArray bytes = QByteArray::fromStdString(document_);
        for (const std::string& type : finalCutDocumentTypes()) offered->setData(QString::fromStdString(type), bytes);
        QGuiApplication::clipboard()->setMimeData(offered);

        std::int64_t remembered = 0;
        try {
            pasteboard_.emplace(InsertExchange::pasteboardName);
            pasteboard_->clearContents();
            pasteboard_->setString(connect_ ? "connect" : "insert", InsertExchange::modeType);
            // Counted after the run's own writes, so that a later change can be taken for the
            // helper's answer.
            remembered = pasteboard_->changeCount();
        } catch (const std::exception& failure) {
            // Without the pasteboard the helper could neither learn the
            // mode nor answer.
            panelLog().error(std::string("insert: no named pasteboard: ") + failure.what());
            return finish(didNotOpen);
        }
        remembered_ = remembered;
        // Read before the helper starts, or a quick paste could move the playhead before there was
        // anything to compare with.
        before_ = known(playhead_());

        std::string reason;
        if (!open_(reason)) {
            panelLog().error("insert: helper did not open: " + reason);
            return finish(didNotOpen);
        }
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(Insert::pollInterval);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

private:
    void poll() {
        const int number = poll_++;
        // Once a word is read it is kept; if the count changed but no word is there yet, the next
        // poll looks again.
        if (!word_ && pasteboard_->changeCount() != remembered_)
            word_ = pasteboard_->stringForType(InsertExchange::outcomeType);
        const std::string expected = connect_ ? "connected" : "inserted";
        if (word_ && *word_ != expected) return fail();
        const std::optional<MediaTime> now = known(playhead_());
        // Success needs both the expected word and a changed time, in either direction; an unknown
        // time counts as no move yet.
        if (before_ && now && compare(*before_, *now) != 0 && word_ == expected) {
            char times[96];
            std::snprintf(times, sizeof times, ", playhead %f -> %f", before_->seconds().value_or(0),
                          now->seconds().value_or(0));
            panelLog().info("insert: " + expected + times);
            return finish(std::nullopt);
        }
        // Polls are numbered from 0, so number 79 is the eightieth and last, about four seconds
        // in.
        if (number == Insert::polls - 1) fail();
    }

    void fail() {
        panelLog().error("insert: playhead did not move; helper said " + word_.value_or("nothing"));
        finish(failureFor(word_, connect_));
    }

    // The clipboard is the user's again before the page hears anything.
    void finish(std::optional<std::string> failure) {
        timer_.stop();
        guard_->restore();
        // Moved out because done may spin the event loop, where startNext would delete this run.
        Insert::Done done = std::move(done_);
        // startNext destroys this run, so it waits for the event loop instead of running inside
        // the run's own code. A run requested directly from done still finds current set and joins
        // the queue.
        QTimer::singleShot(0, [] { startNext(); });
        if (done) done(std::move(failure));
    }

    std::string document_;
    bool connect_;
    Insert::Playhead playhead_;
    Insert::Done done_;
    Insert::Opener open_;
    std::unique_ptr<ClipboardGuard> guard_;
    std::optional<NamedPasteboard> pasteboard_;
    std::int64_t remembered_ = 0;
    std::optional<MediaTime> before_;
    std::optional<std::string> word_;
    int poll_ = 0;
    QTimer timer_;
};

// Drops the finished run and starts the next waiting one.
void startNext() {
    Queue& runs = queue();
    runs.current.reset();
    if (runs.waiting.empty()) return;
    runs.current = std::move(runs.waiting.front());
    runs.waiting.pop_front();
    runs.current->start();
}

} // namespace

Insert::SavedItems Insert::saveItems() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || data->formats().isEmpty()) return {};
    std::map<std::string, std::string> item;
    for (const QString& type : data->formats()) {
        // Copies the bytes, since the clipboard's data object does not outlast the document
        // replacing it. Null data is skipped, empty data kept.
        const QByteArray bytes = data->data(type);
        if (!bytes.isNull()) item[type.toStdString()] = bytes.toStdString();
    }
    if (item.empty()) return {};
    return {std::move(item)};
}

void Insert::restoreItems(const SavedItems& saved) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    if (saved.empty()) return;
    auto* data = new QMimeData();
    for (const auto& [type, bytes] : saved.front())
        data->setData(QString::fromStdString(type), QByteArray::fromStdString(bytes));
    clipboard->setMimeData(data);
}

std::filesystem::path Insert::helperURL(const std::filesystem::path& resources) {
    // /a/plug/Resources gives /a/Library/Helpers/TarnixInsert; a trailing slash would count as a
    // level of its own.
    return resources.parent_path().parent_path() / "Library" / "Helpers" / "TarnixInsert";
}

Insert::Opener Insert::helperOpener(std::filesystem::path helper) {
    return [helper = std::move(helper)](std::string& failure) {
        QProcess process;
        process.setProgram(QString::fromStdString(helper.string()));
        process.setArguments({});
        process.setStandardOutputFile(QProcess::nullDevice());
        // The helper outlives this QProcess; true says only that it was launched, and its result
        // comes through the pasteboard.
        if (process.startDetached()) return true;
        failure = process.errorString().toStdString();
        return false;
    };
}

void Insert::run(std::string document, bool connect, Playhead playhead, Done done, Opener open) {
    Queue& runs = queue();
    auto next = std::make_unique<InsertRun>(std::move(document), connect, std::move(playhead), std::move(done),
                                            std::move(open));
    if (runs.current) {
        runs.waiting.push_back(std::move(next));
        return;
    }
    runs.current = std::move(next);
    runs.current->start();
}

} // namespace tarnix
