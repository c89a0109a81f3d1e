/*
 * Pictures the settings panes, the diagnostics window, the list of what is sent and the telemetry
 * notice, each filled from a studio on its own thread. The controllers load asynchronously: a test
 * passes a callback that sets a flag, and turns the event loop until the flag is set before it
 * shows the window. The tests about reports share a studio whose reports go to a loopback service,
 * so a send runs its whole course and gets an answer the test has chosen.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/kit/user_defaults.h"
#include "app/main_window_controller.h"
#include "app/settings/diagnostics_window.h"
#include "app/settings/settings_window_controller.h"
#include "app/settings/telemetry_views.h"
#include "app/studio_on_thread.h"
#include "core/diagnostics/telemetry_state.h"
#include "core/footage/add_media.h"
#include "core/studio/studio.h"
#include "look_windows.h"
#include "media/composite_media_source.h"
#include "platform/platform_adapters.h"
#include "store/projects.h"
#include "store/usage.h"
#include "support/loopback_service.h"
#include "support/test_adapters.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::processEventsUntil;
using testing::saveScreen;

// A studio with a real clip in a project, whose reports go to a service on
// this computer.
struct ReportingStudio {
    // Failures are noted with EXPECT because googletest's ASSERT returns from the function, which
    // a constructor does not allow.
    ReportingStudio() {
        const std::filesystem::path clip = service.dir / "Harbour.mp4";
        EXPECT_TRUE(testing::writeTestClip(clip));
        // The store and the studio are touched through the studio's thread; run also hands back
        // what its function returns, as the clip count below shows.
        service.thread.run([&] {
            const ProjectID project = createProject(*service.store, "Harbour", {}, true).id;
            addMedia(*service.studio, {clip}, project);
            // The address comes from the loopback service, which is already built by now, being
            // the earlier member.
            service.studio->telemetry.host = TelemetryHost{reports.url(), "2.1 (57)", "release"};
            service.studio->telemetry.diagnosticsHost =
                DiagnosticsHost{"2.1 (57)", "release", "Look CPU", "Look Board"};
        });
        // The clip is in the studio once its file has been read.
        EXPECT_TRUE(
            processEventsUntil([&] { return service.thread.run([&] { return footage(*service.store).clips; }) > 0; }));
    }
    // Static because it is called while the members are still being initialised. It starts from
    // the plain test adapters and replaces just the poster and the media source with the
    // platform's, so that reports are really posted and the clip really read.
    static StudioAdapters adapters() {
        StudioAdapters adapters = testing::plainAdapters();
        adapters.poster = Platform::reportPoster();
        adapters.media = std::make_shared<CompositeMediaSource>(Platform::mediaSource());
        return adapters;
    }

    // Declared before the studio, so it is built first and destroyed last: the studio never
    // outlives the service it posts to.
    testing::LoopbackService reports;
    testing::StudioOnThread service{adapters()};
};

TEST(Look, TheSettingsPanes) {
    testing::StudioOnThread service;
    // Cleared here and again at the end, so the pane clicked below does not decide what a later
    // window opens on.
    userDefaults()->remove("SettingsPane");
    SettingsWindowController settings(*service.link);
    bool done = false;
    settings.refresh(TelemetrySettings{"install", true, false, true, std::nullopt}, [&] { done = true; });
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    testing::showWindow(settings.window(), QRect(QPoint(60, 60), settings.window().size()));
    QImage screen = saveScreen("settings-general");
    EXPECT_GT(colours(screen, onScreen(settings.window())), 4U);
    EXPECT_EQ(settings.keymapName->text(), "Tarnix preset");

    QToolBar& toolbar = *settings.panes->toolbar;
    // A click on the second button itself, so the change of pane goes through the toolbar as it
    // would for a user.
    QTest::mouseClick(toolbar.widgetForAction(toolbar.actions()[1]), Qt::LeftButton);
    screen = saveScreen("settings-privacy");
    // Checked after the change of pane: the width belongs to the privacy pane as well.
    EXPECT_EQ(settings.window().width(), 360);
    EXPECT_GT(colours(screen, onScreen(*settings.crashes)), 2U);
    userDefaults()->remove("SettingsPane");
}

TEST(Look, TheDiagnosticsWindowBeforeAndAfterASend) {
    ReportingStudio studio;
    DiagnosticsWindowController diagnostics(*studio.service.link);
    bool done = false;
    diagnostics.reload([&] { done = true; });
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    testing::showWindow(diagnostics.window(), QRect(QPoint(60, 60), diagnostics.window().size()));
    QTest::keyClicks(diagnostics.message, "The stacks of Tuesday went missing after the import.");
    QImage screen = saveScreen("diagnostics-report");
    EXPECT_GT(colours(screen, onScreen(*diagnostics.textView)), 2U);

    // The answer is set before the report goes out, so the service has it ready when the request
    // arrives. The reference in it is what the wait below looks for.
    studio.reports.answer(200, R"({"reference":"R-17"})");
    diagnostics.sendReport();
    ASSERT_TRUE(processEventsUntil([&] { return diagnostics.reference.has_value(); }));
    screen = saveScreen("diagnostics-sent");
    // The button to copy a reference is of use only once there is one, hence the check after the
    // send.
    EXPECT_TRUE(diagnostics.copyReference->isVisible());
}

TEST(Look, WhatsSent) {
    ReportingStudio studio;
    WhatsSentWindowController whatsSent(*studio.service.link);
    bool done = false;
    whatsSent.reload([&] { done = true; });
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    testing::showWindow(whatsSent.window(), QRect(QPoint(60, 60), whatsSent.window().size()));
    const QImage screen = saveScreen("whats-sent");
    EXPECT_GT(colours(screen, onScreen(*whatsSent.textView)), 2U);
}

TEST(Look, TheNoticeInTheMainWindow) {
    ReportingStudio studio;
    testing::LookMainWindow shown(*studio.service.link);
    auto* notice = new TelemetryNotice;
    // Put into its row before the window is shown, so the layout on screen already has room for
    // it.
    testing::probe(shown.main).placement().placeInColumn(MainViewController::ColumnRow::telemetryNotice, *notice);
    notice->show();
    shown.show(QRect(40, 40, 1200, 760));
    const QImage screen = saveScreen("telemetry-notice");
    EXPECT_GT(colours(screen, onScreen(*notice)), 4U);
}

} // namespace
} // namespace tarnix
