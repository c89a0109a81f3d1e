/*
 * Drives Insert::run with a helper played by the test and checks what a run leaves behind: the
 * failure given to the completion callback, the log line and the user's clipboard. InsertRun
 * supplies the callbacks. The run calls its opener, which notes the clipboard and the mode and
 * then runs the test's helper; the helper answers by writing a word to the named pasteboard and,
 * where the case calls for it, by moving the playhead. The count of playhead reads tells at which
 * poll a run ended. Results arrive through the event loop, so a test calls start() and then
 * finish() before it looks at them.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTimer>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "insert/insert_exchange.h"
#include "insert/named_pasteboard.h"
#include "page_script.h"
#include "panel/final_cut_document_types.h"
#include "panel/insert.h"
#include "support/logs.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

using Items = std::map<std::string, std::string>;

// What the clipboard holds now: each type and its bytes.
Items clipboardNow() {
    Items items;
    // mimeData() may be null. The map then stays empty, the same as for a clipboard without
    // formats.
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
        for (const QString& type : data->formats()) items[type.toStdString()] = data->data(type).toStdString();
    return items;
}

// The user's clipboard: the text "before" and a picture.
Items usersClipboard() {
    QImage picture(16, 9, QImage::Format_RGB32);
    picture.fill(QColor(200, 80, 40));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    auto* data = new QMimeData();
    data->setText("before");
    data->setData("image/png", png);
    // The clipboard takes ownership of data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    // Read back from the clipboard instead of built from the values above, so that later
    // comparisons set one reading against another, with whatever formats the platform lists.
    return clipboardNow();
}

void writeOutcome(const std::string& word) {
    NamedPasteboard pasteboard(InsertExchange::pasteboardName);
    // Clearing comes first and moves the change count; the word follows as a second step. A run
    // can poll between the two when they are done apart, as one test below does.
    pasteboard.clearContents();
    pasteboard.setString(word, InsertExchange::outcomeType);
}

// One Insert::run with a helper played by the test: `helper` runs when the
// run opens it, `atPoll` each time the run reads the playhead (0 before it
// opens the helper, then once a poll that gets that far).
struct InsertRun {
    bool connect = false;
    // A value over a timescale: 6000 / 600 is 10 seconds. nullopt plays a playhead that cannot be
    // read.
    std::optional<MediaTime> playhead = MediaTime::make(10 * 600, 600);
    std::function<void()> helper;
    std::function<void(int read)> atPoll;

    int reads = 0;
    // The outer optional tells whether the run has ended, the inner one how: nullopt inside is a
    // success, a string is the sentence for the user. A plain optional could not tell a success
    // from a run still going.
    std::optional<std::optional<std::string>> failure;
    Items clipboardForHelper;
    std::optional<std::string> modeForHelper;

    // The callbacks hold this, so the InsertRun must stay alive and must not be moved until the
    // run has ended.
    void start(const std::string& document = "<fcpxml version=\"1.11\"/>") {
        Insert::run(
            document, connect,
            [this]() -> std::optional<MediaTime> {
                // atPoll gets the count before this read, so the first read is number 0. A
                // playhead that atPoll changes is already what this same read returns.
                if (atPoll) atPoll(reads);
                ++reads;
                return playhead;
            },
            [this](std::optional<std::string> failed) { failure = std::move(failed); },
            [this](std::string&) {
                clipboardForHelper = clipboardNow();
                // Noted before helper runs, because writeOutcome clears this same pasteboard and
                // the mode would go with it.
                modeForHelper = NamedPasteboard(InsertExchange::pasteboardName).stringForType(InsertExchange::modeType);
                if (helper) helper();
                return true;
            });
    }
    // False when patience runs out first. The tests assert on it before they dereference failure,
    // which is still empty in that case.
    bool finish() {
        return testing::processUntil([&] { return failure.has_value(); });
    }
};

TEST(InsertRun, ConnectsWhenTheHelperSaysSoAndThePlayheadMoves) {
    const Items before = usersClipboard();
    InsertRun run;
    run.connect = true;
    run.helper = [&] {
        // The answer comes 120 ms after the opener has returned, so the run has to wait for it.
        // Word and playhead change in one event, with no other event handled between them.
        QTimer::singleShot(120, [&] {
            writeOutcome("connected");
            // 25 * 300 = 7500, and 7500 / 600 = 12.5 seconds, the second figure in the log line
            // expected below.
            run.playhead = MediaTime::make(25 * 300, 600);
        });
    };
    run.start("<fcpxml>connect me</fcpxml>");
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(*run.failure, std::nullopt);
    EXPECT_TRUE(testing::logged("insert: connected, playhead 10.000000 -> 12.500000"));
    // The helper found the document under both types and the mode.
    Items offered;
    for (const std::string& type : finalCutDocumentTypes()) offered[type] = "<fcpxml>connect me</fcpxml>";
    // Comparing the whole maps also proves that the user's text and picture were off the clipboard
    // while the helper worked.
    EXPECT_EQ(run.clipboardForHelper, offered);
    EXPECT_EQ(run.modeForHelper, "connect");
    // And the user's clipboard is back, byte for byte.
    EXPECT_EQ(clipboardNow(), before);
}

TEST(InsertRun, FailsWithTheSentenceOfTheHelpersWord) {
    struct Case {
        bool connect;
        std::string word;
        bool playheadMoves;
        std::string failure;
    };
    // The word has to fit the mode, and a moved playhead does not make up for a wrong one:
    // "inserted" fails a connect although the playhead goes from 10 to 11 seconds. A word the run
    // does not know, such as "surprise", ends in the general sentence.
    const Case cases[] = {
        {false, "no-paste", false, "Open a project in Final Cut's timeline first."},
        {true, "inserted", true, "Final Cut inserted it instead of connecting it."},
        {false, "connected", true, "Final Cut connected it instead of inserting it."},
        {false, "not-allowed", false,
         "Turn on the desktop's assistive technologies in its Accessibility settings, then try again."},
        {true, "final-cut-not-open", false, "Final Cut Pro is not open."},
        {false, "surprise", true, "Final Cut did not insert it. Open a project in the timeline and try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const Items before = usersClipboard();
        InsertRun run;
        run.connect = c.connect;
        run.helper = [&] {
            // Written inside the opener, so the word is there before the first poll.
            writeOutcome(c.word);
            if (c.playheadMoves) run.playhead = MediaTime::make(11 * 600, 600);
        };
        run.start();
        ASSERT_TRUE(run.finish());
        EXPECT_EQ(*run.failure, c.failure);
        // Ended at the first poll, which read the word: before any later
        // poll read the playhead.
        EXPECT_EQ(run.reads, 1);
        EXPECT_EQ(clipboardNow(), before);
    }
}

TEST(InsertRun, WaitsEightyPollsForAPlayheadThatCannotBeRead) {
    QGuiApplication::clipboard()->clear();
    InsertRun run;
    run.playhead = std::nullopt;
    // The word fits the mode, so it does not end the run by itself; the run goes on waiting for a
    // playhead that moves, and nullopt never counts as moved.
    run.helper = [] { writeOutcome("inserted"); };
    run.start();
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(*run.failure, "Final Cut did not insert it. Open a project in the timeline and try again.");
    // One read before the helper opens and one in each poll.
    EXPECT_EQ(run.reads, 1 + Insert::polls);
    EXPECT_TRUE(testing::logged("insert: playhead did not move; helper said inserted"));
    // An empty clipboard stays empty.
    EXPECT_TRUE(clipboardNow().empty());
}

TEST(InsertRun, ReadsAClearedButUnwrittenOutcomeAtTheNextPoll) {
    InsertRun run;
    // The helper has cleared the pasteboard: the change count has moved
    // but there is no word yet, until after the third poll.
    run.helper = [] { NamedPasteboard(InsertExchange::pasteboardName).clearContents(); };
    run.atPoll = [](int read) {
        if (read == 3)
            NamedPasteboard(InsertExchange::pasteboardName).setString("no-paste", InsertExchange::outcomeType);
    };
    run.start();
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(*run.failure, "Open a project in Final Cut's timeline first.");
    // Read 0 comes before the helper opens, and reads 1 to 3 belong to the first three polls. The
    // word is written during read 3, so the fourth poll finds it and ends the run without a fifth
    // read.
    EXPECT_EQ(run.reads, 4);
}

TEST(InsertRun, SaysReinstallWhenTheHelperDoesNotOpen) {
    const Items before = usersClipboard();
    // The folder is new and empty, so the opener made from the path below finds no helper there,
    // while InsertRun's own opener reports success.
    const testing::TempDir nowhere;
    std::optional<std::optional<std::string>> failure;
    Insert::run(
        "<fcpxml/>", false, [] { return std::optional(MediaTime::make(1, 1)); },
        [&](std::optional<std::string> failed) { failure = std::move(failed); },
        Insert::helperOpener(nowhere / "Library" / "Helpers" / "TarnixInsert"));
    ASSERT_TRUE(testing::processUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, "Tarnix Insert did not open. Reinstall Tarnix.");
    EXPECT_TRUE(testing::loggedStartingWith("insert: helper did not open: "));
    EXPECT_EQ(clipboardNow(), before);
}

TEST(InsertRun, TwoInsertsRunOneAfterTheOtherAndTheUsersClipboardComesBack) {
    const Items before = usersClipboard();
    InsertRun first;
    InsertRun second;
    second.connect = true;
    bool firstDoneWhenSecondOpened = false;
    first.helper = [&] {
        QTimer::singleShot(100, [&] {
            writeOutcome("inserted");
            first.playhead = MediaTime::make(12 * 600, 600);
        });
    };
    second.helper = [&] {
        // Noted while the second helper is being opened: it is true if the first run's callback
        // had come by then.
        firstDoneWhenSecondOpened = first.failure.has_value();
        writeOutcome("connected");
        second.playhead = MediaTime::make(13 * 600, 600);
    };
    first.start("<fcpxml>first</fcpxml>");
    // Asked for before the event loop has run, so the first run is still waiting for its helper's
    // answer.
    second.start("<fcpxml>second</fcpxml>");
    ASSERT_TRUE(first.finish());
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(*first.failure, std::nullopt);
    EXPECT_EQ(*second.failure, std::nullopt);
    EXPECT_TRUE(firstDoneWhenSecondOpened);
    // Each helper saw its own document and mode.
    EXPECT_EQ(first.clipboardForHelper.at(finalCutDocumentTypes()[0]), "<fcpxml>first</fcpxml>");
    EXPECT_EQ(first.modeForHelper, "insert");
    EXPECT_EQ(second.clipboardForHelper.at(finalCutDocumentTypes()[0]), "<fcpxml>second</fcpxml>");
    EXPECT_EQ(second.modeForHelper, "connect");
    // Had the second run saved the clipboard while the first document was on it, that document
    // would come back here instead of the user's content.
    EXPECT_EQ(clipboardNow(), before);
}

} // namespace
} // namespace tarnix
