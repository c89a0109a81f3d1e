/*
 * Covers what the user sees and answers about telemetry, and how crash payloads reach the server.
 * The notice and the window showing the next report are worked through their widgets, and the text
 * shown is compared with a report made separately on the studio's thread. The crash tests replace
 * the network with a fake poster that can hold a post back, which makes the order of sending
 * visible. Reloads and posts finish asynchronously, so the tests process events until the expected
 * state appears.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/main_window_controller.h"
#include "app/settings/telemetry_views.h"
#include "app/studio_on_thread.h"
#include "core/diagnostics/telemetry_state.h"
#include "core/diagnostics/usage_sending.h"
#include "core/studio/studio.h"
#include "settings_fixture.h"
#include "store/connection.h"
#include "support/fake_report_poster.h"
#include "support/patience.h"
#include "support/test_adapters.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;

// Both boxes start ticked, so a click turns one off: clicking just the crashes box makes the
// answer (true, false), and clicking both makes it (false, false).
TEST(TelemetryNotice, OKAnswersTheBoxesAsTheyStand) {
    for (const auto& [clickUsage, clickCrashes, answer] : std::vector<std::tuple<bool, bool, std::pair<bool, bool>>>{
             {false, false, {true, true}}, {false, true, {true, false}}, {true, true, {false, false}}}) {
        TelemetryNotice notice;
        std::vector<std::pair<bool, bool>> answers;
        notice.onDone = [&](bool usage, bool crashes) {
            // Already out of the way when the answer is heard.
            EXPECT_FALSE(notice.isVisible());
            answers.emplace_back(usage, crashes);
        };
        // A new notice stays hidden until it is shown explicitly.
        EXPECT_TRUE(notice.isHidden());
        notice.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&notice, testing::patienceMs));
        if (clickUsage) QTest::mouseClick(notice.usage, Qt::LeftButton);
        if (clickCrashes) QTest::mouseClick(notice.crashes, Qt::LeftButton);
        QTest::mouseClick(notice.done, Qt::LeftButton);
        // Comparing the whole list also proves that one press of the button gave exactly one
        // answer.
        EXPECT_EQ(answers, (std::vector<std::pair<bool, bool>>{answer}));
        EXPECT_FALSE(notice.isVisible());
    }
}

// Looking at the report is not an answer: the notice has to remain for the user to decide, here in
// its real place in the main window's column.
TEST(TelemetryNotice, ShowWhatsSentLeavesTheNoticeUp) {
    testing::StudioOnThread service;
    MainWindowController controller(*service.link, std::nullopt);
    auto* notice = new TelemetryNotice;
    MainViewController& main = controller.areas()->main;
    testing::probe(main).placement().placeInColumn(MainViewController::ColumnRow::telemetryNotice, *notice);
    controller.window().resize(1100, 700);
    controller.window().show();
    notice->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&controller.window(), testing::patienceMs));

    WhatsSentWindowController whatsSent(*service.link);
    // The notice merely calls back; opening the window is left to whoever set the callback, so the
    // test supplies that part itself.
    notice->onShowWhatsSent = [&] {
        whatsSent.reload();
        whatsSent.window().show();
    };
    QTest::mouseClick(notice->whatsSent, Qt::LeftButton);
    EXPECT_TRUE(whatsSent.window().isVisible());
    EXPECT_TRUE(notice->isVisible());
    // Nothing of the notice took the keyboard.
    for (QWidget* control : {static_cast<QWidget*>(notice->usage), static_cast<QWidget*>(notice->crashes),
                             static_cast<QWidget*>(notice->whatsSent), static_cast<QWidget*>(notice->done)})
        EXPECT_EQ(control->focusPolicy(), Qt::NoFocus);
}

TEST(WhatsSent, ShowsTheReportTheNextSendWouldPost) {
    testing::StudioOnThread service;
    // The host details are set before the reload, as the version given here has to turn up in the
    // report under "app".
    service.thread.run([&] { service.studio->telemetry.host = TelemetryHost{"", "2.1 (57)", "release"}; });
    WhatsSentWindowController window(*service.link);
    bool done = false;
    window.reload([&] { done = true; });
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    // Built afresh on the studio's thread, where its state may be read, and compared character for
    // character with the window's text.
    const std::string expected = service.thread.run([&] { return nextUsageReport(*service.studio).json(true); });
    EXPECT_EQ(window.textView->toPlainText().toStdString(), expected);
    // Equality alone would also hold if both texts were wrong in the same way, so one known value
    // is looked up in the parsed report.
    EXPECT_EQ(nlohmann::json::parse(expected).at("app"), "2.1 (57)");

    QPushButton* copy = nullptr;
    // The button is found by the label a user sees, which also shows that it is really part of
    // this window.
    for (QPushButton* button : window.window().findChildren<QPushButton*>())
        if (button->text() == "Copy") copy = button;
    ASSERT_NE(copy, nullptr);
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected);
}

// This desktop's fonts are wider than the window was drawn for: it opens
// wide enough for its note, neither cut nor ending in an ellipsis.
TEST(WhatsSent, OpensWithItsNoteWhole) {
    testing::StudioOnThread service;
    WhatsSentWindowController window(*service.link);
    window.window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.window(), testing::patienceMs));
    const QString note = "Turning off usage statistics sends your install ID and app version once.";
    const QLabel* shown = nullptr;
    // The label is found by its tool tip, not its text: if the text were shortened with an
    // ellipsis the label would still be found, and the comparison below would tell what went
    // wrong.
    for (const QLabel* label : window.window().findChildren<QLabel*>())
        if (label->toolTip() == note) shown = label;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), note);
    // The text can be whole and still be cut off when drawn, so its width in the label's own font
    // is measured against the room inside the label.
    EXPECT_LE(shown->fontMetrics().horizontalAdvance(note), shown->contentsRect().width());
    EXPECT_GE(window.window().width(), 560);
}

// When no report can be made, the window shows a sentence in its place, and copying takes what is
// shown.
TEST(WhatsSent, CopyAfterAFailedReloadCopiesTheSentence) {
    testing::StudioOnThread service;
    // Removing a table the report needs makes the reload fail; its callback still has to run, or
    // the wait below would time out.
    service.thread.run([&] { service.store->connection()->run("DROP TABLE timing"); });
    WhatsSentWindowController window(*service.link);
    bool done = false;
    window.reload([&] { done = true; });
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    const QString sentence = window.textView->toPlainText();
    EXPECT_FALSE(sentence.isEmpty());
    // A report is a JSON object and starts with a brace, so this tells the sentence from a report.
    EXPECT_FALSE(sentence.startsWith("{"));
    window.copyReport();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), sentence);
}

// A studio with crash and usage reports on, posting them to a fake.
struct ReportingStudio {
    // Has to be declared before the service: members are initialised in this order, and adapters()
    // reads the poster while the service is being made.
    std::shared_ptr<testing::FakeReportPoster> poster = std::make_shared<testing::FakeReportPoster>();
    testing::StudioOnThread service{adapters()};

    // Reports are turned on once the studio exists, on its own thread, so a test can start sending
    // as soon as it has this object.
    ReportingStudio() {
        service.thread.run([&] {
            service.studio->telemetry.host = TelemetryHost{"https://reports.example", "2.1 (57)", "release"};
            setTelemetry(*service.studio, true, true);
        });
    }

    StudioAdapters adapters() const {
        StudioAdapters chosen = testing::plainAdapters();
        chosen.poster = poster;
        return chosen;
    }
};

// Holding the first post open shows whether the second waits for it or is sent alongside.
TEST(CrashReports, PayloadsArePostedInOrderEachAfterTheLast) {
    ReportingStudio reporting;
    const std::shared_ptr<testing::FakeReportPoster>& poster = reporting.poster;
    testing::StudioOnThread& service = reporting.service;
    poster->hold();
    testing::TempDir crashes;
    CrashReports reports(*service.link, service.gui, {crashes.path()});

    reports.didReceiveDiagnosticPayloads({R"({"crash": "first"})", R"({"crash": "second"})"});
    ASSERT_TRUE(processEventsUntil([&] { return poster->to("api/crash").size() == 1; }));
    // One post is already there; the pause gives a second one time to appear, so that a count
    // still at 1 means it is waiting.
    testing::settle(300);
    EXPECT_EQ(poster->to("api/crash").size(), 1U);
    poster->release();
    ASSERT_TRUE(processEventsUntil([&] { return poster->to("api/crash").size() == 2; }));
    const auto posts = poster->to("api/crash");
    EXPECT_NE(posts[0].json.find("first"), std::string::npos);
    EXPECT_NE(posts[1].json.find("second"), std::string::npos);

    // An empty delivery sends nothing.
    reports.didReceiveDiagnosticPayloads({});
    testing::settle(300);
    EXPECT_EQ(poster->to("api/crash").size(), 2U);
}

// A report left in the folder by an earlier run is posted without any payload being delivered, and
// its file is then removed.
TEST(CrashReports, WhatEarlierRunsLeftIsHandedOver) {
    ReportingStudio reporting;
    const std::shared_ptr<testing::FakeReportPoster>& poster = reporting.poster;
    testing::StudioOnThread& service = reporting.service;
    testing::TempDir crashes;
    // The file is written before CrashReports is made, and the temporary stream closes it at the
    // end of this statement, so the whole text is on disk by then.
    std::ofstream(crashes / "crash-1-2.json") << R"({"signal": "SIGSEGV"})";
    CrashReports reports(*service.link, service.gui, {crashes.path()});
    ASSERT_TRUE(processEventsUntil([&] { return poster->to("api/crash").size() == 1; }));
    EXPECT_NE(poster->to("api/crash")[0].json.find("SIGSEGV"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(crashes / "crash-1-2.json"));
}

} // namespace
} // namespace tarnix
