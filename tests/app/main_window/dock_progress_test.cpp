/*
 * Checks a progress bar that is drawn on a tile and also announced to the desktop's launcher over
 * D-Bus. The first two tests read the object's own state, the bar's geometry and pixels of the
 * tile. The last one starts a dbus-daemon and a dbus-monitor as child processes, points the
 * progress at that bus and searches the monitor's printed text. Each case builds a fresh
 * DockProgress, so no redraw count or fraction carries over.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/kit/theme.h"
#include "app/main_window/dock_progress.h"
#include "app/studio_on_thread.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;

// A step is measured from the fraction last drawn, not the one last given. 0.103 is 0.003 from
// 0.100 and is skipped, so 0.106 is still measured from 0.100 and its 0.006 draws. Measured from
// 0.103 it would be skipped too, and a slow run of small steps would never move the bar.
TEST(DockProgress, SmallStepsAreNotDrawnAndClearAlwaysLetsTheNextShowDraw) {
    DockProgress dock;
    dock.show(QString("a"), 0.100);
    const std::uint64_t first = dock.redraws();
    dock.show(QString("b"), 0.103);
    EXPECT_EQ(dock.redraws(), first) << "0.003 from the last drawn";
    EXPECT_NEAR(*dock.fraction(), 0.100, 1e-12);
    EXPECT_EQ(dock.line(), QString("b")) << "the line is kept anyway";
    dock.show(QString("c"), 0.106);
    EXPECT_EQ(dock.redraws(), first + 1) << "0.006 from the last drawn";
    EXPECT_NEAR(*dock.fraction(), 0.106, 1e-12);

    dock.clear();
    EXPECT_FALSE(dock.line().has_value());
    EXPECT_FALSE(dock.fraction().has_value());
    EXPECT_FALSE(dock.onTile());
    const std::uint64_t cleared = dock.redraws();
    // The same 0.106 as was last drawn: only a clear that forgets the drawn fraction makes this a
    // redraw.
    dock.show(std::nullopt, 0.106);
    EXPECT_EQ(dock.redraws(), cleared + 1) << "after clear any fraction draws";
    EXPECT_TRUE(dock.onTile());
}

TEST(DockProgress, FractionsAreClampedAndTheBarKeepsItsPlace) {
    // NaN counts as full. It compares false with everything, so a clamp must place it on purpose.
    const struct {
        double given;
        double drawn;
    } cases[] = {{1.7, 1.0}, {-0.2, 0.0}, {std::nan(""), 1.0}, {0.5, 0.5}};
    for (const auto& c : cases) {
        DockProgress dock;
        dock.show(std::nullopt, c.given);
        EXPECT_EQ(*dock.fraction(), c.drawn) << c.given;
    }

    // At 128 the bar takes 0.72 of the width and 0.09 of the height, 0.12 up from the bottom. At
    // 32 the height would be 2.88, so the minimum of 6 applies.
    const QRectF bar = DockTileView::barRect(QSizeF(128, 128));
    EXPECT_NEAR(bar.width(), 92.16, 1e-9);
    EXPECT_NEAR(bar.height(), 11.52, 1e-9);
    EXPECT_NEAR(128 - bar.bottom(), 15.36, 1e-9) << "from the bottom";
    EXPECT_NEAR(DockTileView::barRect(QSizeF(32, 32)).height(), 6, 1e-9) << "never thinner than 6";

    // Full draws the accent to the bar's end; none a dot of the bar's height.
    const QColor accent = Theme::accent().resolve();
    // Each channel may be off by up to 7, so slight differences in rendering don't fail the test.
    const auto isAccent = [&](QRgb pixel) {
        const QColor colour(pixel);
        return std::abs(colour.red() - accent.red()) < 8 && std::abs(colour.green() - accent.green()) < 8 &&
               std::abs(colour.blue() - accent.blue()) < 8;
    };
    const int row = int(bar.center().y());
    DockProgress full;
    full.show(std::nullopt, 1.7);
    EXPECT_TRUE(isAccent(full.tile().pixel(int(bar.right()) - 3, row)));
    DockProgress none;
    none.show(std::nullopt, -0.2);
    EXPECT_TRUE(isAccent(none.tile().pixel(int(bar.left() + bar.height() / 2), row))) << "a dot shows at 0";
    // Two bar heights in, about 23 pixels, is past the dot, which is one height wide.
    EXPECT_FALSE(isAccent(none.tile().pixel(int(bar.left() + bar.height() * 2), row)));
}

// A session bus of the test's own, and dbus-monitor watching the launcher's
// signals on it.
struct PrivateBus {
    // An empty address is how a daemon that didn't start or ended early is told. --nofork keeps it
    // our own child, so that the destructor's kill reaches it.
    PrivateBus() {
        daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        if (!daemon.waitForStarted(5000)) return;
        processEventsUntil([&] { return daemon.canReadLine() || daemon.state() == QProcess::NotRunning; });
        address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        monitor.kill();
        monitor.waitForFinished(2000);
        daemon.kill();
        daemon.waitForFinished(2000);
    }

    // Call this before the signals are sent, as the monitor prints only what passes while it
    // listens.
    bool watch() {
        monitor.start("dbus-monitor",
                      {"--address", address, "type='signal',interface='com.canonical.Unity.LauncherEntry'"});
        if (!monitor.waitForStarted(testing::patienceMs)) return false;
        // Its own name's signals come first once it is listening.
        processEventsUntil([&] {
            seen += QString::fromUtf8(monitor.readAllStandardOutput());
            return seen.contains("NameLost");
        });
        return monitor.state() == QProcess::Running;
    }
    // The monitor prints a signal over several lines, and a read can end
    // inside one: wait for every text asked for.
    bool sees(const QStringList& texts) {
        return processEventsUntil([&] {
            seen += QString::fromUtf8(monitor.readAllStandardOutput());
            return std::all_of(texts.begin(), texts.end(), [&](const QString& text) { return seen.contains(text); });
        });
    }

    QProcess daemon;
    QProcess monitor;
    QString address;
    // Each read empties the process's buffer, so the text is gathered here across calls.
    QString seen;
};

TEST(DockProgress, TheLauncherHearsTheProgressOnTheSessionBus) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon gave no address";
    ASSERT_TRUE(bus.watch()) << bus.seen.toStdString();

    DockProgress dock;
    // Set before the first show, so that its signal goes to the private bus.
    dock.busAddress = bus.address;
    dock.show(QString("Indexing 5 of 10"), 0.5);
    EXPECT_TRUE(bus.sees({"member=Update", "string \"application://tarnix.desktop\"", "double 0.5",
                          "string \"progress-visible\"", "boolean true"}))
        << bus.seen.toStdString();

    dock.clear();
    EXPECT_TRUE(bus.sees({"boolean false"})) << "clear hides the launcher's bar";
}

} // namespace
} // namespace tarnix
