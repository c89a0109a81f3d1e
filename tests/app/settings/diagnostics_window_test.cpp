/*
 * Drives the diagnostics window from reading to sending and saving: the controller takes a report
 * from a studio on its own thread, posts it to a loopback service and writes it to a file, while
 * the tests watch the status line, the buttons and the requests that came in. Results that cross
 * threads arrive as events are processed, so a test starts an action and then waits on the state
 * it should lead to. The last four tests need no window and check the proposed file name, the log
 * tail, the support mail and the version text.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDate>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/application_identity.h"
#include "app/kit/status_line.h"
#include "app/settings/diagnostics_window.h"
#include "app/settings/updates.h"
#include "app/studio_on_thread.h"
#include "core/diagnostics/diagnostics_sending.h"
#include "core/diagnostics/telemetry_state.h"
#include "core/diagnostics/this_machine.h"
#include "core/studio/studio.h"
#include "platform/platform_adapters.h"
#include "settings_fixture.h"
#include "support/logs.h"
#include "support/loopback_service.h"
#include "support/patience.h"
#include "support/test_adapters.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;
using testing::settle;

// The window over a real studio whose reports go to a service on this
// computer through the application's own poster.
struct DiagnosticsWindow {
    // Passing false leaves the telemetry host unset, which is the state the window reports as
    // sending being off. Otherwise the host is written on the studio's thread, before a test asks
    // for the first reading.
    explicit DiagnosticsWindow(bool withAddress = true) {
        if (withAddress)
            service.thread.run([&] {
                service.studio->telemetry.host = TelemetryHost{reports.url(), "2.1 (57)", "release"};
            });
        controller.window().show();
        controller.window().activateWindow();
        // The window's shortcuts act only while it is the active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&controller.window(), testing::patienceMs));
    }

    // Static because it runs in the initializer of service, before the fixture is complete. One
    // adapter differs from the plain set: the poster is the platform's, so a report travels over
    // real HTTP.
    static StudioAdapters adapters() {
        StudioAdapters adapters = testing::plainAdapters();
        adapters.poster = Platform::reportPoster();
        return adapters;
    }

    // A failed ASSERT here returns from this helper and not from the test, which then goes on to
    // its own checks.
    void reloaded() {
        bool done = false;
        controller.reload([&] { done = true; });
        ASSERT_TRUE(processEventsUntil([&] { return done; }));
    }
    QString status() const { return controller.status->status(); }
    // Sends with Ctrl+Return in the message field and not by a click on the button. A disabled
    // button ignores clicks anyway, so the shortcut is what shows that the controller itself
    // refuses to send.
    void pressSend() { QTest::keyClick(controller.message, Qt::Key_Return, Qt::ControlModifier); }
    std::size_t posts() const { return reports.requests().size(); }

    // The order matters: the controller is built from the link of service, and destruction runs
    // backwards, so the controller goes first, then the studio, and the service that receives the
    // posts goes last.
    testing::LoopbackService reports;
    testing::StudioOnThread service{adapters()};
    DiagnosticsWindowController controller{*service.link};
};

TEST(DiagnosticsWindow, NothingIsSentWhileReading) {
    DiagnosticsWindow window;
    // No waiting here, so the next checks see the state between the start of the reading and its
    // end.
    window.controller.reload();
    EXPECT_EQ(window.status(), "Reading…");
    EXPECT_FALSE(window.controller.send->isEnabled());
    EXPECT_FALSE(window.controller.save->isEnabled());
    // Pressed while there is no report yet. The press has to be dropped, not kept for later, which
    // is why the posts are counted after the report has arrived.
    window.pressSend();
    ASSERT_TRUE(processEventsUntil([&] { return window.controller.report.has_value(); }));
    // Something that must not happen gives no condition to wait for, so a fixed pause gives a late
    // post the time to show itself.
    settle(300);
    EXPECT_EQ(window.posts(), 0U);
    EXPECT_EQ(window.status(), "");
    EXPECT_TRUE(window.controller.send->isEnabled());
    EXPECT_TRUE(window.controller.save->isEnabled());
    EXPECT_TRUE(window.controller.textView->toPlainText().startsWith(
        QString::fromStdString(window.controller.report->text().substr(0, 40))));
}

TEST(DiagnosticsWindow, ASentReportShowsItsReferenceOnce) {
    DiagnosticsWindow window;
    window.reloaded();
    // The answer is set before the press, so it is ready when the post arrives. Its reference is
    // the text that the status line and the clipboard must repeat.
    window.reports.answer(200, R"({"reference":"R-17"})");
    window.pressSend();
    ASSERT_TRUE(processEventsUntil([&] { return window.status() == "Sent. Reference R-17"; }));
    EXPECT_TRUE(window.controller.copyReference->isVisible());
    EXPECT_FALSE(window.controller.send->isEnabled());
    // The space at the end closes the path in the request line, so a longer path or a query would
    // fail the check.
    EXPECT_TRUE(window.reports.requests().front().head.starts_with("POST /api/support/diagnostics "));

    QTest::keyClick(&window.controller.window(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(processEventsUntil([&] { return window.status() == "Copied R-17"; }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "R-17");

    // This report has its reference already, so a second press adds no post and the count stays at
    // 1.
    window.pressSend();
    settle(300);
    EXPECT_EQ(window.posts(), 1U);

    // A new reading is a new report, which may be sent again.
    window.reloaded();
    EXPECT_FALSE(window.controller.copyReference->isVisible());
    EXPECT_TRUE(window.controller.send->isEnabled());
}

TEST(DiagnosticsWindow, ARefusedReportCanBeSentAgain) {
    DiagnosticsWindow window;
    window.reloaded();
    window.reports.answer(429);
    window.pressSend();
    // The expected text comes from the error itself, so the wording can change without touching
    // this test.
    const QString busy = QString::fromStdString(DiagnosticsError::refused(429).what());
    ASSERT_TRUE(processEventsUntil([&] { return window.status() == busy; }));
    EXPECT_TRUE(window.controller.send->isEnabled());
    EXPECT_FALSE(window.controller.copyReference->isVisible());

    window.reports.answer(200, R"({"reference":"R-18"})");
    window.pressSend();
    ASSERT_TRUE(processEventsUntil([&] { return window.status() == "Sent. Reference R-18"; }));
    // The refused post counts as well: one answered with 429, one with 200.
    EXPECT_EQ(window.posts(), 2U);
}

TEST(DiagnosticsWindow, WithoutAnAddressTheReportCanOnlyBeSaved) {
    DiagnosticsWindow window(false);
    window.reloaded();
    EXPECT_EQ(window.status(), "Sending is off in this build. Save the report instead.");
    EXPECT_FALSE(window.controller.send->isEnabled());
    EXPECT_TRUE(window.controller.save->isEnabled());
}

TEST(DiagnosticsWindow, TheMessageIsPostedAsTypedAndSavedOnlyWhenItSaysSomething) {
    DiagnosticsWindow window;
    window.reloaded();
    // Taken before a word is typed, this is the text that both saved files are compared with.
    const std::string report = window.controller.report->text();
    QString proposed;
    std::filesystem::path file = window.service.dir / "saved.txt";
    // Takes the place of the file dialog and answers at once. The path is captured by reference,
    // so assigning to file later sends the next save elsewhere.
    window.controller.chooseSaveFile = [&](QWidget&, const QString& name, auto chosen) {
        proposed = name;
        chosen(QString::fromStdString(file.string()));
    };
    // Opens the file anew at each call, so it can be polled. A file that is not there reads as an
    // empty string.
    const auto saved = [&] {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };

    window.controller.message->setFocus();
    // Two spaces, a line break and one more space make the message "  \n ". Plain Return breaks
    // the line, where Ctrl+Return would send. The saved file leaves such a blank message out,
    // while the post carries it unchanged.
    QTest::keyClicks(window.controller.message, "  ");
    QTest::keyClick(window.controller.message, Qt::Key_Return);
    QTest::keyClicks(window.controller.message, " ");
    QTest::keyClick(&window.controller.window(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] { return window.status() == "Saved."; }));
    EXPECT_EQ(saved(), report);
    EXPECT_EQ(proposed, "Tarnix Diagnostics " + QDate::currentDate().toString("yyyy-MM-dd") + ".txt");

    window.reports.answer(200, R"({"reference":"R-19"})");
    window.pressSend();
    ASSERT_TRUE(processEventsUntil([&] { return window.posts() == 1; }));
    EXPECT_EQ(nlohmann::json::parse(window.reports.requests().front().body).at("message"), "  \n ");

    window.controller.message->setPlainText("\n  The stacks went missing. \n");
    window.controller.saveReport();
    // The file still holds the bare report from the first save, so a change in its text is the
    // sign that the second one was written. The message is trimmed at both ends before it is
    // added.
    ASSERT_TRUE(processEventsUntil([&] { return saved() != report; }));
    EXPECT_EQ(saved(), report + "\nMessage\nThe stacks went missing.\n");

    // A folder that is not there: the status says so, the report stays.
    file = window.service.dir / "gone" / "saved.txt";
    // No events are processed between this call and the checks, so the failure has to be in the
    // status by the time the call returns.
    window.controller.saveReport();
    EXPECT_NE(window.status(), "Saved.");
    EXPECT_FALSE(window.status().isEmpty());
    EXPECT_TRUE(window.controller.report.has_value());
}

TEST(DiagnosticsWindow, TheProposedNameCarriesTheLocalDay) {
    // A month and a day of one digit show that both are padded with a zero.
    EXPECT_EQ(DiagnosticsWindowController::proposedFileName(QDate(2025, 3, 7)), "Tarnix Diagnostics 2025-03-07.txt");
}

TEST(DiagnosticsWindow, TheLastTwoHundredLinesOfOurOwnLog) {
    LogSettings settings;
    settings.toStderr = false;
    settings.toSyslog = false;
    configureLogging(settings);
    const Logger ours("serve", "com.tarnix.Tarnix");
    const Logger core("store");
    const Logger theirs("portal", "org.freedesktop");
    // Even lines go to "serve" and odd ones to "store", and a line of another subsystem follows
    // each. If those counted, 200 entries would hold just 100 of ours.
    for (int line = 0; line < 450; ++line) {
        char text[32];
        std::snprintf(text, sizeof text, "line %04d", line);
        (line % 2 == 0 ? ours : core).info(text);
        theirs.info(std::string("other ") + text);
    }
    const std::vector<DiagnosticsLogEntry> entries = recentLogEntries(200);
    // Comes before the assertions, because a failed ASSERT leaves the test at once and would skip
    // it.
    testing::quietLogs();
    ASSERT_EQ(entries.size(), 200U);
    for (std::size_t index = 0; index < entries.size(); ++index) {
        char text[32];
        std::snprintf(text, sizeof text, "line %04zu", 250 + index);
        EXPECT_EQ(entries[index].message, text);
        EXPECT_EQ(entries[index].category, index % 2 == 0 ? "serve" : "store");
    }
    EXPECT_TRUE(recentLogEntries(0).empty());
}

TEST(DiagnosticsWindow, TheSupportMailNamesTheVersionAndThisComputer) {
    // The mail ends with the third value of the host, or with the fourth when the third is empty.
    struct Case {
        DiagnosticsHost host;
        std::string lastLine;
    };
    for (const Case& test : {Case{{"2.1 (57)", "release", "AMD Ryzen 7", "MS-7C56"}, "AMD Ryzen 7"},
                             Case{{"2.1 (57)", "release", "", "MS-7C56"}, "MS-7C56"}}) {
        const std::optional<QUrl> mail = supportMailURL(test.host);
        ASSERT_TRUE(mail);
        EXPECT_EQ(mail->scheme(), "mailto");
        EXPECT_EQ(mail->path(), "support@tarnix.app");
        const QUrlQuery query(*mail);
        EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "Tarnix support");
        EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded).toStdString(),
                  "\n\nTarnix 2.1 (57), release\n" + operatingSystemVersion() + "\n" + test.lastLine);
    }
}

TEST(DiagnosticsWindow, TheApplicationReportsTheVersionItWasBuiltAs) {
    // The names and the version belong to the whole process, so they are kept here and put back
    // before the first check. A failing assertion then cannot leave them changed for later tests.
    const QString organisation = QCoreApplication::organizationName();
    const QString name = QCoreApplication::applicationName();
    const QString version = QCoreApplication::applicationVersion();
    const QVariant build = QCoreApplication::instance()->property("buildVersion");
    nameApplication();
    const QString running = QCoreApplication::applicationVersion();
    const std::string text = appVersionText();
    const std::optional<QUrl> mail = supportMailURL();
    QCoreApplication::setOrganizationName(organisation);
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(version);
    QCoreApplication::instance()->setProperty("buildVersion", build);

    EXPECT_EQ(running, TARNIX_PROJECT_VERSION);
    EXPECT_TRUE(text.starts_with(TARNIX_PROJECT_VERSION " (")) << text;
    EXPECT_EQ(text.find('?'), std::string::npos) << text;
    ASSERT_TRUE(mail);
    EXPECT_NE(QUrlQuery(*mail).queryItemValue("body", QUrl::FullyDecoded).toStdString().find("Tarnix " + text + ", "),
              std::string::npos);
    // The update check offers only what is later than this build.
    EXPECT_FALSE(FeedUpdater::isNewer(running, running));
    EXPECT_FALSE(FeedUpdater::isNewer("0.0.9", running));
    // One more component makes a version later: with 2.1 running, 2.1.1 would be newer, while an
    // equal version is not.
    EXPECT_TRUE(FeedUpdater::isNewer(running + ".1", running));
}

} // namespace
} // namespace tarnix
