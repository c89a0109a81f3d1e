#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "accessibility_ready.h"
#include "insert/insert_exchange.h"
#include "insert/named_pasteboard.h"
#include "page_script.h"
#include "panel/insert.h"
#include "support/patience.h"
#include "support/stand_in_editor.h"

namespace tarnix {
namespace {

using testing::processUntil;
using testing::StandInEditor;

// Switches the desktop's accessibility as the user would.
void setAccessibility(bool enabled) {
    // Set takes its value as a D-Bus variant, so the bool is wrapped in QDBusVariant; a bare bool
    // would go out with another signature.
    QDBusMessage set =
        QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set");
    set << QString("org.a11y.Status") << QString("IsEnabled") << QVariant::fromValue(QDBusVariant(enabled));
    QDBusConnection::sessionBus().call(set);
    // The wait turns the event loop, so that this process can take in the change before the helper
    // starts.
    QTest::qWait(200);
}

void askFor(const std::optional<std::string>& mode) {
    NamedPasteboard pasteboard(InsertExchange::pasteboardName);
    // Clearing first removes the outcome of an earlier run, which could otherwise pass for the new
    // one. With no mode the pasteboard stays empty, the case the helper logs as "asked: nothing".
    pasteboard.clearContents();
    if (mode) pasteboard.setString(*mode, InsertExchange::modeType);
}

// A status of -1 stands for a helper that crashed, so it can't be confused with the codes 0 and 1
// the tests expect.
struct HelperRun {
    int status = -1;
    std::string log;
    std::optional<std::string> outcome;
    std::vector<std::string> types;
};

// Runs TarnixInsert as the panel would, the editor answering meanwhile.
HelperRun runHelper(const QStringList& arguments = {}) {
    QProcess helper;
    helper.setProgram(TARNIX_INSERT_HELPER);
    helper.setArguments(arguments);
    helper.start();
    // Waiting with QProcess's own blocking call would stop this thread's event loop, and with it
    // the editor the helper is asking.
    EXPECT_TRUE(processUntil([&] { return helper.state() == QProcess::NotRunning; }));
    HelperRun run;
    run.status = helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
    run.log = helper.readAllStandardError().toStdString();
    EXPECT_TRUE(helper.readAllStandardOutput().isEmpty());
    // Read after the helper has ended, so nothing it does can still change the outcome or the
    // types.
    const NamedPasteboard pasteboard(InsertExchange::pasteboardName);
    run.outcome = pasteboard.stringForType(InsertExchange::outcomeType);
    run.types = pasteboard.types();
    return run;
}

// A new editor for each test, shown and visible to accessibility but not yet served. The checks
// are EXPECT because gtest's ASSERT can't be used in a constructor.
class TarnixInsert : public ::testing::Test {
protected:
    TarnixInsert() {
        editor.resize(900, 600);
        editor.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&editor, testing::patienceMs));
        EXPECT_TRUE(testing::waitUntilAccessible());
    }
    StandInEditor editor;
};

TEST_F(TarnixInsert, FindsNoEditorBeforeAskingAboutAccessibility) {
    // Accessibility off as well: the missing editor is what it reports.
    setAccessibility(false);
    askFor("insert");
    const HelperRun run = runHelper();
    // Restored before the checks, since the next test's fixture waits for accessibility to be
    // there.
    setAccessibility(true);
    EXPECT_EQ(run.outcome, "final-cut-not-open");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.types, std::vector<std::string>{InsertExchange::outcomeType});
    EXPECT_NE(run.log.find("finished: final-cut-not-open"), std::string::npos) << run.log;
}

TEST_F(TarnixInsert, IsNotAllowedWhileAccessibilityIsOff) {
    ASSERT_TRUE(editor.serve());
    setAccessibility(false);
    askFor("insert");
    const HelperRun run = runHelper();
    setAccessibility(true);
    EXPECT_EQ(run.outcome, "not-allowed");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(editor.pressed().empty());
}

TEST_F(TarnixInsert, PressesTheTimelineThenThePasteOfTheMode) {
    ASSERT_TRUE(editor.serve());
    struct Case {
        std::optional<std::string> mode;
        QStringList arguments;
        std::vector<std::string> pressed;
        std::string outcome;
        std::string logged;
    };
    const Case cases[] = {
        {"insert", {}, {"Ctrl+2", "Ctrl+V"}, "inserted", "arguments: ; asked: insert"},
        {"connect", {}, {"Ctrl+2", "Alt+V"}, "connected", "arguments: ; asked: connect"},
        // The argument wins over the pasteboard.
        {"insert", {"connect"}, {"Ctrl+2", "Alt+V"}, "connected", "arguments: connect; asked: insert"},
        // Only "connect" exactly connects.
        {"Connect", {}, {"Ctrl+2", "Ctrl+V"}, "inserted", "arguments: ; asked: Connect"},
        {std::nullopt, {}, {"Ctrl+2", "Ctrl+V"}, "inserted", "arguments: ; asked: nothing"},
    };
    // The cases share one editor, whose list of presses keeps growing. With two presses a case,
    // the second case starts at before = 2 and compares only entries 2 and 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        const std::size_t before = editor.pressed().size();
        askFor(c.mode);
        const HelperRun run = runHelper(c.arguments);
        EXPECT_EQ(run.outcome, c.outcome);
        EXPECT_EQ(run.status, 0);
        const std::vector<std::string> pressed = editor.pressed();
        EXPECT_EQ(std::vector<std::string>(pressed.begin() + static_cast<long>(before), pressed.end()), c.pressed);
        EXPECT_NE(run.log.find(c.logged), std::string::npos) << run.log;
        // The mode is gone; only the outcome is left.
        EXPECT_EQ(run.types, std::vector<std::string>{InsertExchange::outcomeType});
    }
}

TEST_F(TarnixInsert, FindsNoPasteWhenOnlyPasteEffectsHasTheKey) {
    ASSERT_TRUE(editor.serve());
    // Ctrl+Alt+V shares its letter with connect's Alt+V but not the mask, 2 against 10, so the
    // helper must not settle for it.
    editor.keepMenuItems({"Ctrl+Alt+V"});
    askFor("connect");
    const HelperRun run = runHelper();
    EXPECT_EQ(run.outcome, "no-paste");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(editor.pressed().empty());
    EXPECT_EQ(run.types, std::vector<std::string>{InsertExchange::outcomeType});
}

TEST_F(TarnixInsert, GivesUpInsideThePanelsWaitOnASlowEditorAndNeverPastesLate) {
    ASSERT_TRUE(editor.serve());
    editor.fillMenus(3, 6);
    // The editor's every answer waits behind 200 ms of other work, as a
    // busy editor's does.
    QTimer busy;
    QObject::connect(&busy, &QTimer::timeout, [] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
    // An interval of 0 fires whenever the event loop turns, so the sleep holds up this thread, the
    // one the editor answers from, again and again.
    busy.start(0);
    askFor("insert");
    const auto started = std::chrono::steady_clock::now();
    const HelperRun run = runHelper();
    // Taken before the long wait below, which is not part of the helper's time.
    const auto took = std::chrono::steady_clock::now() - started;
    // Whatever the editor still had to answer, it answers now.
    QTest::qWait(3000);
    busy.stop();

    EXPECT_LT(took, Insert::polls * Insert::pollInterval);
    EXPECT_EQ(run.outcome, "no-paste");
    // The outcome is the same as for a menu without the paste; the log tells the two apart.
    EXPECT_NE(run.log.find("the editor did not answer in time"), std::string::npos) << run.log;
    const std::vector<std::string> pressed = editor.pressed();
    // Only the paste is ruled out: the timeline's Ctrl+2 may have been pressed before the time ran
    // out.
    EXPECT_EQ(std::find(pressed.begin(), pressed.end(), "Ctrl+V"), pressed.end());
    EXPECT_TRUE(editor.clips().empty());
}

} // namespace
} // namespace tarnix
