/*
 * Drives the banner shown after an export with real mouse clicks and a clock moved by hand, so its
 * 12 seconds pass without waiting. The fixture's callbacks count how often the open and reveal
 * actions ran, and the tests compare those counts with the banner's visibility and its hide task.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/main_window/export_banner.h"

namespace tarnix {
namespace {

// The window owns the banner as its child. The clock is declared before the window and so
// destroyed after both, and the banner never outlives the clock it was given.
struct BannerOnAWindow {
    ManualClock clock;
    QWidget window;
    ExportBanner* banner = new ExportBanner(clock, &window);
    int opened = 0;
    int revealed = 0;

    BannerOnAWindow() {
        window.resize(600, 200);
        banner->setGeometry(20, 20, 560, 40);
        window.show();
    }

    void showAgain(const QString& title = "Exported Wedding.xml") {
        banner->showExport(
            title, QString("Open in Resolve"), [this] { ++opened; }, [this] { ++revealed; });
    }
};

TEST(ExportBanner, ItHides12SecondsAfterItWasLastShown) {
    BannerOnAWindow view;
    EXPECT_FALSE(view.banner->isVisible());
    view.showAgain("Exported A.xml");
    EXPECT_TRUE(view.banner->isVisible());
    // The second show at 8 s starts the 12 seconds anew, so the banner goes at 20 s and not at 12
    // s.
    view.clock.advance(8);
    view.showAgain("Exported B.xml");
    EXPECT_EQ(view.banner->title->text(), "Exported B.xml");
    view.clock.advance(11.9);
    EXPECT_TRUE(view.banner->isVisible()) << "at 19.9 s";
    view.clock.advance(0.1);
    EXPECT_FALSE(view.banner->isVisible()) << "at 20 s";
    EXPECT_EQ(view.opened + view.revealed, 0);
}

TEST(ExportBanner, ShowInFileManagerRevealsOnceAndHidesAtOnce) {
    BannerOnAWindow view;
    view.showAgain();
    EXPECT_EQ(view.banner->revealButton->text(), "Show in File Manager");
    EXPECT_EQ(view.banner->revealButton->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(view.banner->revealButton, Qt::LeftButton);
    EXPECT_EQ(view.revealed, 1);
    EXPECT_EQ(view.opened, 0);
    EXPECT_FALSE(view.banner->isVisible());
    EXPECT_FALSE(view.banner->hideTask.running());
    // No later timer shows or hides anything.
    view.banner->show();
    // 30 s is well past the 12, so a hide task left over from the click would have hidden the
    // banner by now.
    view.clock.advance(30);
    EXPECT_TRUE(view.banner->isVisible());
}

TEST(ExportBanner, WithoutAnApplicationOnlyRevealIsOffered) {
    BannerOnAWindow view;
    view.banner->showExport("Exported C.xml", std::nullopt, {}, {});
    EXPECT_FALSE(view.banner->openButton->isVisible());
    EXPECT_TRUE(view.banner->revealButton->isVisible());
    // Without callbacks the buttons only hide it.
    QTest::mouseClick(view.banner->revealButton, Qt::LeftButton);
    EXPECT_FALSE(view.banner->isVisible());
}

TEST(ExportBanner, BackDismissesOnlyAShownBanner) {
    BannerOnAWindow view;
    // The result tells whether there was a shown banner to hide.
    EXPECT_FALSE(view.banner->dismiss());
    view.showAgain();
    QTest::mouseClick(view.banner->openButton, Qt::LeftButton);
    EXPECT_EQ(view.opened, 1);
    view.showAgain();
    EXPECT_TRUE(view.banner->dismiss());
    EXPECT_FALSE(view.banner->isVisible());
    EXPECT_FALSE(view.banner->hideTask.running());
}

} // namespace
} // namespace tarnix
