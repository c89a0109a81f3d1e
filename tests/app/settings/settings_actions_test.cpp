/*
 * Runs the application's commands as a menu would: a selector is set on an action, the delegate
 * validates it and then performs it, and the tests look at the windows, the stored telemetry
 * choice, the links and the alerts that follow. The fixture holds a real delegate over a studio on
 * its own thread, with its store in a temporary directory, and hooks record alerts and, unless a
 * test opts out, links. Work done on the studio's thread shows up as events are processed, so
 * tests wait on conditions where a result comes from there. Tests that check which window an alert
 * belongs to first bring the main window to the front.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/launch/app_delegate.h"
#include "app/settings/diagnostics_window.h"
#include "app/settings/settings_window_controller.h"
#include "app/settings/telemetry_views.h"
#include "app/settings/updates.h"
#include "app/studio_on_thread.h"
#include "core/studio/studio.h"
#include "settings_fixture.h"
#include "store/telemetry.h"
#include "support/footage_fixture.h"
#include "support/patience.h"
#include "support/scoped_variable.h"
#include "support/test_adapters.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;

// An updater that counts the checks asked of it.
struct CountingUpdater final : Updater {
    int backgroundChecks = 0;
    void start() override {}
    // With a check possible and no session running, neither answer gives the caller a reason to
    // hold a check back.
    bool canCheckForUpdates() const override { return true; }
    bool sessionInProgress() const override { return false; }
    void checkForUpdates() override {}
    void checkForUpdatesInBackground() override { ++backgroundChecks; }
};

// The delegate as the launch leaves it, on a studio of its own, without a
// server; or, unopened, as it is before the launch completes.
struct Delegate {
    // Without a hook for opening links, the desktop's opener on PATH opens
    // them.
    explicit Delegate(bool open, bool hookOpensLinks = true) : hookOpensLinks(hookOpensLinks) {
        testing::shippedKeymap();
        // Returning here leaves the studio, the link and the main window unset, which is what the
        // actions meet before the launch completes.
        if (!open) return;
        // The studio is built on the thread it will run on. The link needs the studio and the main
        // window needs the link, so the three are made in this order.
        delegate.studio = delegate.studioThread.run(
            [&] { return std::make_unique<Studio>(store, testing::plainAdapters(), delegate.studioThread.queue()); });
        delegate.link = std::make_unique<StudioLink>(*delegate.studio, delegate.studioThread.queue(), gui);
        delegate.windows().main = std::make_unique<MainWindowController>(*delegate.link, std::nullopt);
    }

    // Performs nothing and returns false when validation refuses the item, so asserting on the
    // result also checks that the command was enabled.
    bool perform(const char* selector) {
        QAction item;
        setSelector(item, selector);
        if (!delegate.validate(selector, item)) return false;
        delegate.perform(selector, item);
        return true;
    }
    // The main window, shown and in front once the desktop has made it active.
    QWidget& front() {
        QWidget& window = delegate.windows().main->window();
        window.show();
        window.activateWindow();
        processEventsUntil([&] { return QApplication::activeWindow() == &window; });
        return window;
    }
    // The studio uses the store on its own thread, so the read is made there too, and the caller
    // waits for the value.
    TelemetrySettings stored() {
        return delegate.studioThread.run([&] { return telemetry(*store); });
    }

    bool hookOpensLinks;
    testing::TempDir dir;
    std::shared_ptr<StudioStore> store = std::make_shared<StudioStore>(dir / "Test.tarnixstudio" / "Studio.sqlite");
    QtMainQueue gui;
    std::vector<QUrl> opened;
    // Whether the desktop has an application to open links with.
    bool desktopOpens = true;
    std::vector<Alert> alerts;
    // Comes after the other data members because hooks() runs while it is initialised: it reads
    // hookOpensLinks, and its lambdas reach the lists above through this. It is also the first to
    // be destroyed, while the store and the queue are still there.
    AppDelegate delegate{gui, hooks()};

    AppHooks hooks() {
        AppHooks hooks;
        // The alert is recorded and not shown, so no test waits for a button to be pressed.
        hooks.alert = [this](const Alert& alert) {
            alerts.push_back(alert);
            return -1;
        };
        // Does nothing, so a request to quit cannot end the test process.
        hooks.terminate = [](int) {};
        if (hookOpensLinks)
            hooks.openURL = [this](const QUrl& url) {
                // The link is recorded whatever the answer. desktopOpens is read at the time of
                // the call, so a test can change it after the delegate is built.
                opened.push_back(url);
                return desktopOpens;
            };
        hooks.makeUpdates = [] { return std::make_unique<Updates>(); };
        return hooks;
    }
};

TEST(SettingsActions, WithoutAStudioTheWindowActionsDoNothing) {
    Delegate unopened(false);
    for (const char* selector :
         {"showSettings", "showWhatsSent", "showDiagnostics", "toggleUsageStatistics", "toggleCrashReports"}) {
        QAction item;
        setSelector(item, selector);
        EXPECT_TRUE(unopened.delegate.answers(selector)) << selector;
        EXPECT_FALSE(unopened.delegate.validate(selector, item)) << selector;
        EXPECT_FALSE(item.isChecked()) << selector;
        // Performed although validation refused it, to show that the action itself copes without a
        // studio and does not lean on the disabled menu item.
        unopened.delegate.perform(selector, item);
    }
    // The same actions called directly, past the selectors. None may create a window, and the
    // telemetry choice must not be taken up either, so all four members checked below stay empty.
    unopened.delegate.settingsActions().showSettingsPane();
    unopened.delegate.settingsActions().presentWhatsSent();
    unopened.delegate.settingsActions().showDiagnostics();
    unopened.delegate.settingsActions().applyTelemetryChoice(true, true);
    EXPECT_EQ(unopened.delegate.settingsActions().settings, nullptr);
    EXPECT_EQ(unopened.delegate.settingsActions().whatsSent, nullptr);
    EXPECT_EQ(unopened.delegate.settingsActions().diagnostics, nullptr);
    EXPECT_EQ(unopened.delegate.settingsActions().telemetry.read, std::nullopt);
    EXPECT_TRUE(QApplication::topLevelWidgets().empty() ||
                std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                             [](const QWidget* window) { return window->isVisible(); }));
}

TEST(SettingsActions, TheUsageToggleHidesTheNoticeAndReachesTheOpenSettingsWindow) {
    Delegate open(true);
    AppDelegate& delegate = open.delegate;
    // Put into its row of the main window's column by hand, so that the toggle finds a notice to
    // hide.
    auto* notice = new TelemetryNotice;
    testing::probe(delegate.windows().main->areas()->main)
        .placement()
        .placeInColumn(MainViewController::ColumnRow::telemetryNotice, *notice);
    delegate.windows().main->window().show();
    notice->show();
    // Gives the delegate the stored choice to start from. Usage has to be on, or the toggle below
    // would switch it on instead of off.
    delegate.settingsActions().telemetry.read = open.stored();
    ASSERT_TRUE(delegate.settingsActions().telemetry.read->usage);

    ASSERT_TRUE(open.perform("showSettings"));
    ASSERT_TRUE(processEventsUntil([&] {
        return delegate.settingsActions().settings && delegate.settingsActions().settings->window().isVisible();
    }));
    SettingsWindowController& settings = *delegate.settingsActions().settings;
    EXPECT_TRUE(settings.usage->isChecked());
    EXPECT_TRUE(settings.usage->isEnabled());

    QAction toggle;
    setSelector(toggle, "toggleUsageStatistics");
    ASSERT_TRUE(delegate.validate("toggleUsageStatistics", toggle));
    EXPECT_TRUE(toggle.isChecked());
    delegate.perform("toggleUsageStatistics", toggle);
    // No events have been processed since the toggle, so the notice must be gone at once. The box
    // in the settings window may follow later and is waited for.
    EXPECT_FALSE(notice->isVisible());
    ASSERT_TRUE(processEventsUntil([&] { return !settings.usage->isChecked(); }));
    EXPECT_TRUE(settings.crashes->isChecked());
    EXPECT_FALSE(open.stored().usage);
    // Choosing from the menu also marks the notice as shown, though nobody answered the notice
    // itself.
    EXPECT_TRUE(open.stored().shown);
    // Validation is what sets the check mark on the item, so it runs again before the mark is
    // read.
    delegate.validate("toggleUsageStatistics", toggle);
    EXPECT_FALSE(toggle.isChecked());

    // The window's own box goes the same way.
    settings.panes->select(1);
    // The box has to be on show to take a click, hence the change of pane just before.
    QTest::mouseClick(settings.crashes, Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !open.stored().crashes; }));
    // A wait of its own: the store having the new value does not mean that the delegate's copy has
    // it yet.
    ASSERT_TRUE(processEventsUntil([&] {
        return delegate.settingsActions().telemetry.read && !delegate.settingsActions().telemetry.read->crashes;
    }));
    EXPECT_FALSE(settings.crashes->isChecked());
}

TEST(SettingsActions, FirstConsentAsksTheUpdaterForABackgroundCheck) {
    Delegate open(true);
    AppDelegate& delegate = open.delegate;
    auto counting = std::make_unique<CountingUpdater>();
    // Taken before the pointer is moved away. It stays good as long as the delegate keeps this
    // updater.
    CountingUpdater& updater = *counting;
    delegate.settingsActions().updates().controller = std::move(counting);
    delegate.settingsActions().telemetry.read = open.stored();
    // A first consent needs a choice that was never shown. If the store began with shown set, the
    // count below would prove nothing.
    ASSERT_FALSE(delegate.settingsActions().telemetry.read->shown);

    // The arguments are usage and then crashes. Both stay as they were stored, so what changes is
    // that the choice now counts as shown, and that is what the wait looks for.
    delegate.settingsActions().applyTelemetryChoice(true, true);
    ASSERT_TRUE(processEventsUntil([&] { return delegate.settingsActions().telemetry.read->shown; }));
    EXPECT_EQ(updater.backgroundChecks, 1);
    EXPECT_TRUE(updater.automaticallyChecksForUpdates);

    // Consenting already: no further check.
    delegate.settingsActions().applyTelemetryChoice(true, false);
    // Waiting for the crash choice to change makes sure the second call has taken effect before
    // the count is read again. It must still be 1.
    ASSERT_TRUE(processEventsUntil([&] { return !delegate.settingsActions().telemetry.read->crashes; }));
    EXPECT_EQ(updater.backgroundChecks, 1);
}

TEST(SettingsActions, TheSecondaryWindowsAreMadeOnceAndFilledEachTime) {
    Delegate open(true);
    AppDelegate& delegate = open.delegate;
    ASSERT_TRUE(open.perform("showDiagnostics"));
    ASSERT_TRUE(processEventsUntil([&] { return delegate.settingsActions().diagnostics->report.has_value(); }));
    EXPECT_TRUE(delegate.settingsActions().diagnostics->window().isVisible());
    // Kept for its address alone, to tell whether the second showing uses the same controller.
    const DiagnosticsWindowController* first = delegate.settingsActions().diagnostics.get();
    delegate.settingsActions().diagnostics->window().close();
    ASSERT_TRUE(open.perform("showDiagnostics"));
    EXPECT_EQ(delegate.settingsActions().diagnostics.get(), first);
    // Checked before events are processed: showing the window again drops the old report at once,
    // and a new reading fills it.
    EXPECT_FALSE(delegate.settingsActions().diagnostics->report.has_value());
    ASSERT_TRUE(processEventsUntil([&] { return delegate.settingsActions().diagnostics->report.has_value(); }));

    ASSERT_TRUE(open.perform("showWhatsSent"));
    EXPECT_TRUE(delegate.settingsActions().whatsSent->window().isVisible());
    ASSERT_TRUE(
        processEventsUntil([&] { return !delegate.settingsActions().whatsSent->textView->toPlainText().isEmpty(); }));

    ASSERT_TRUE(open.perform("contactSupport"));
    ASSERT_EQ(open.opened.size(), 1U);
    EXPECT_EQ(open.opened[0].scheme(), "mailto");
    EXPECT_TRUE(open.alerts.empty());
}

TEST(SettingsActions, EscapeClosesTheWindowOfWhatIsSent) {
    Delegate open(true);
    ASSERT_TRUE(open.perform("showWhatsSent"));
    QWidget& window = open.delegate.settingsActions().whatsSent->window();
    // Escape is sent once the window is on screen, so that its being hidden afterwards is the
    // key's doing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, testing::patienceMs));
    // Where the window's keys go: its report.
    QTest::keyClick(open.delegate.settingsActions().whatsSent->textView, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

// A desktop with no browser or mail program: the window in front says
// which, and where to go instead.
TEST(SettingsActions, HelpAndSupportSayWhatTheDesktopCouldNotOpen) {
    Delegate open(true);
    open.desktopOpens = false;
    QWidget& front = open.front();
    // front() returns the window even when its wait runs out, so the state is asserted here. The
    // alerts are compared with this window below.
    ASSERT_EQ(QApplication::activeWindow(), &front);
    struct Case {
        const char* selector;
        QString scheme;
        QString message;
        QString informative;
    };
    const Case cases[] = {
        {"openHelp", "https", "There's no web browser on this computer to open Tarnix Help with.",
         "Tarnix Help is at https://tarnix.app/help."},
        {"contactSupport", "mailto", "There's no mail program on this computer to write to support with.",
         "Write to support@tarnix.app from the mail you use."},
    };
    // Both lists are emptied for each case, so a size of 1 counts that case alone. The link is
    // still tried before the alert is raised.
    for (const Case& each : cases) {
        open.opened.clear();
        open.alerts.clear();
        ASSERT_TRUE(open.perform(each.selector));
        ASSERT_EQ(open.opened.size(), 1U) << each.selector;
        EXPECT_EQ(open.opened[0].scheme(), each.scheme);
        ASSERT_EQ(open.alerts.size(), 1U) << each.selector;
        EXPECT_EQ(open.alerts[0].message, each.message);
        EXPECT_EQ(open.alerts[0].informative, each.informative);
        EXPECT_EQ(open.alerts[0].window, &front);
    }
}

// The desktop's opener is there with nothing behind it: it answers only
// when it has tried, with a line and the status 3, as xdg-open does. The
// alert waits for that answer; an opener that succeeds brings none. Each
// case waits until the opener's end has been heard (the window collects the
// ended process), so a late alert cannot fall into the next case.
TEST(SettingsActions, HelpAndSupportHearTheDesktopOpenersAnswer) {
    const testing::TempDir bin;
    // The script adds a line to asked at each call. fails is a flag, and its mere existence makes
    // the script end with status 3.
    const std::filesystem::path asked = bin / "asked";
    const std::filesystem::path fails = bin / "fails";
    {
        // Decides before it says it was asked, so that the test's next case
        // cannot change its answer.
        std::ofstream opener(bin / "xdg-open");
        // With the flag present the script sets status 3, writes its process number and the link
        // to asked, prints one line to stderr and exits with 3. Without it the same line is
        // written, nothing is printed and the exit status is 0.
        opener << "#!/bin/sh\n"
               << "status=0\n"
               << "[ -e '" << fails.string() << "' ] && status=3\n"
               << "echo \"$$ $1\" >> '" << asked.string() << "'\n"
               << "[ $status = 0 ] || echo \"xdg-open: no method available for opening '$1'\" >&2\n"
               << "exit $status\n";
    }
    // The block has closed the stream by now, so the script is complete on disk, and Linux will
    // not run a file that is still open for writing. A file made by ofstream has no execute
    // permission until it is given here.
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    // The directory goes in front, so this xdg-open is found before one the system may have.
    const testing::ScopedVariable path("PATH", bin.path().string() + ":" + std::getenv("PATH"));
    // The openers asked so far: their process and the link they were given.
    const auto askedLines = [&] {
        std::ifstream in(asked);
        std::vector<std::pair<pid_t, std::string>> lines;
        for (pid_t pid = 0; in >> pid;) {
            std::string link;
            std::getline(in >> std::ws, link);
            lines.emplace_back(pid, link);
        }
        return lines;
    };
    // Gone once collected, which is when the window hears how it ended.
    const auto collected = [](pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; };

    Delegate open(true, false);
    QWidget& front = open.front();
    ASSERT_EQ(QApplication::activeWindow(), &front);
    struct Case {
        const char* selector;
        bool desktopOpens;
        const char* link;
        QString message;
    };
    const Case cases[] = {
        {"openHelp", true, "https://tarnix.app/help", ""},
        {"openHelp", false, "https://tarnix.app/help",
         "There's no web browser on this computer to open Tarnix Help with."},
        {"contactSupport", true, "mailto:support@tarnix.app", ""},
        {"contactSupport", false, "mailto:support@tarnix.app",
         "There's no mail program on this computer to write to support with."},
    };
    // The file grows over all the cases and is not emptied between them, so the third case, for
    // example, waits for three lines.
    std::size_t asks = 0;
    for (const Case& each : cases) {
        const std::string name = std::string(each.selector) + (each.desktopOpens ? " opened" : " not opened");
        open.alerts.clear();
        // The flag is set or removed before the command is performed, because the script looks for
        // it as soon as it starts.
        if (each.desktopOpens)
            std::filesystem::remove(fails);
        else
            testing::writeFile(fails);
        ASSERT_TRUE(open.perform(each.selector)) << name;
        ++asks;
        ASSERT_TRUE(processEventsUntil([&] { return askedLines().size() == asks; })) << name;
        // Named, not bound: a lambda below takes the opener.
        const std::pair<pid_t, std::string> last = askedLines().back();
        const pid_t opener = last.first;
        const std::string& link = last.second;
        // Tests for a prefix: the support mail goes on after the address with its subject and
        // body.
        EXPECT_EQ(link.rfind(each.link, 0), 0U) << name << ": " << link;
        // The alert depends on the exit status, so it is looked for after the process has been
        // collected. This also gives a wrong alert the time to appear in the cases that expect
        // none.
        ASSERT_TRUE(processEventsUntil([&] { return collected(opener); })) << name;
        if (each.desktopOpens) {
            // The streamed part is evaluated when the check fails, and then the list has an entry,
            // so reading the first one is sound.
            EXPECT_TRUE(open.alerts.empty()) << name << ": " << open.alerts[0].message.toStdString();
            continue;
        }
        ASSERT_EQ(open.alerts.size(), 1U) << name;
        EXPECT_EQ(open.alerts[0].message, each.message);
        EXPECT_EQ(open.alerts[0].window, &front);
    }
}

// About is a window of its own, made once: the menu bar and the main window
// stay free while it shows, and Escape closes it.
TEST(SettingsActions, AboutIsAWindowThatEscapeCloses) {
    Delegate open(true);
    ASSERT_TRUE(open.perform("orderFrontStandardAboutPanel"));
    ASSERT_NE(open.delegate.about, nullptr);
    EXPECT_TRUE(open.alerts.empty());
    QWidget& about = open.delegate.about->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about, testing::patienceMs));
    // Asked of the window and then of the whole application, so that a modal window elsewhere
    // would be noticed too.
    EXPECT_FALSE(about.isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Collects the text of every label at any depth, so the test does not depend on how the window
    // is laid out.
    const QStringList texts = [&] {
        QStringList shown;
        for (const QLabel* label : about.findChildren<QLabel*>()) shown << label->text();
        return shown;
    }();
    EXPECT_TRUE(texts.contains("Tarnix"));
    EXPECT_TRUE(texts.contains(AboutWindow::versionLine()));
    EXPECT_TRUE(AboutWindow::versionLine().startsWith("Version "));
    // Wide enough to read at a glance.
    EXPECT_GE(about.width(), 300);

    about.activateWindow();
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());
    // Closing has to hide the window and not delete it: the reference is used again below, and the
    // second showing must give the same address.
    const QWidget* first = &about;
    ASSERT_TRUE(open.perform("orderFrontStandardAboutPanel"));
    EXPECT_EQ(&open.delegate.about->window(), first);
    EXPECT_TRUE(about.isVisible());
}

} // namespace
} // namespace tarnix
