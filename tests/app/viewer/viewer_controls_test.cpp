/*
 * Drives the viewer's volume, click and loop controls through widgets and checks what reaches the
 * player, the host and the stored settings. The symbol test and the click catcher test need no
 * viewer. The others build a bench with a real player. Volume and mute live in the user defaults,
 * which outlast a bench, so the test that sets them also removes them. Clicks on the picture count
 * only after a result has been shown and has settled.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "app/kit/theme.h"
#include "app/kit/user_defaults.h"
#include "app/viewer/viewer_controls.h"
#include "viewer_fixture.h"

namespace tarnix {
namespace {

using testing::ViewerBench;

TEST(VolumeControl, TheSpeakerFollowsTheLevel) {
    struct Case {
        float volume;
        bool muted;
        const char* symbol;
    };
    // Mute wins over the level, and level 0 shows the slash unmuted. The waves step up between 0.2
    // and 0.4, and again between 0.4 and 0.75.
    const Case cases[] = {{0, false, "speaker.slash.fill"},     {0.2f, false, "speaker.wave.1.fill"},
                          {0.4f, false, "speaker.wave.2.fill"}, {0.75f, false, "speaker.wave.3.fill"},
                          {1, false, "speaker.wave.3.fill"},    {0.5f, true, "speaker.slash.fill"}};
    for (const Case& row : cases) EXPECT_EQ(speakerSymbol(row.volume, row.muted), row.symbol) << row.volume;
}

TEST(VolumeControl, TheStoredLevelComesBackAndTheSliderAtZeroIsNotMute) {
    // Stored before the bench is built, because the level is checked right after construction.
    userDefaults()->setValue("playerVolume", 0.3);
    userDefaults()->setValue("playerMuted", false);
    {
        ViewerBench bench;
        VolumeControl& control = *bench.viewer->views.volumeControl;
        EXPECT_FLOAT_EQ(bench.viewer->player->volume(), 0.3f);
        EXPECT_FLOAT_EQ(control.volume, 0.3f);
        // The slider counts in thousandths: 0.3 is 300, and 500 below is 0.5.
        EXPECT_EQ(control.slider->value(), 300);
        EXPECT_EQ(control.shownSymbol(), "speaker.wave.1.fill");

        control.slider->setValue(0);
        EXPECT_EQ(control.shownSymbol(), "speaker.slash.fill");
        EXPECT_FALSE(control.muted);
        EXPECT_FALSE(bench.viewer->player->muted());
        // The slash is already showing at level 0, so only the flag can tell that this click
        // muted.
        control.button->click();
        EXPECT_TRUE(control.muted);
        // Moving up from 0 while muted unmutes.
        control.slider->setValue(500);
        EXPECT_FALSE(control.muted);
        EXPECT_EQ(control.shownSymbol(), "speaker.wave.2.fill");
        // Muting leaves the level at 0.5, so the two settings are stored independently and the
        // next bench starts muted at 0.5.
        control.button->click();
        EXPECT_EQ(control.shownSymbol(), "speaker.slash.fill");
    }
    EXPECT_DOUBLE_EQ(userDefaults()->value("playerVolume").toDouble(), 0.5);
    EXPECT_TRUE(userDefaults()->value("playerMuted").toBool());
    ViewerBench again;
    EXPECT_TRUE(again.viewer->player->muted());
    EXPECT_FLOAT_EQ(again.viewer->views.volumeControl->volume, 0.5f);
    // Left in place, these would start later viewers in this process muted.
    userDefaults()->remove("playerVolume");
    userDefaults()->remove("playerMuted");
}

TEST(ClickCatcher, AShortMoveIsAClickAndALongOneADragOnlyWithAShot) {
    ClickCatcher catcher;
    catcher.resize(200, 100);
    catcher.show();
    int clicks = 0;
    int asked = 0;
    catcher.onClick = [&] { ++clicks; };
    catcher.dragOut = [&]() -> std::optional<DragItem> {
        ++asked;
        return std::nullopt;
    };
    const auto gesture = [&](QPoint to) {
        QTest::mousePress(&catcher, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        // A move reports no button of its own; the held left button goes in the buttons argument.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), catcher.mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&catcher, &move);
        QTest::mouseRelease(&catcher, Qt::LeftButton, Qt::NoModifier, to);
    };
    // 3 px of travel never asks for a drag, while the 10 px below asks once.
    gesture(QPoint(53, 50));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(asked, 0);
    // Nothing to drag: still a click.
    gesture(QPoint(60, 50));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(asked, 1);
}

TEST(ViewerControls, AClickOnThePictureFocusesAndPlaysOnlyOnceAShotIsShown) {
    ViewerBench bench;
    ViewerController& viewer = *bench.viewer;
    const int& focused = bench.host.focused;
    // The placeholder takes the click and starts nothing.
    QTest::mouseClick(viewer.views.placeholder, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_EQ(focused, 0);
    ASSERT_TRUE(bench.show(bench.result(1, 1.5)));
    // Asks the stage which child lies at the point, since a click sent straight to the catcher
    // would pass even if covered.
    QWidget* under = viewer.views.stage->childAt(QPoint(100, 100));
    ASSERT_EQ(under, viewer.views.clickCatcher) << "the backdrop lets clicks through";
    QTest::mouseClick(viewer.views.clickCatcher, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_EQ(focused, 1);
    EXPECT_EQ(viewer.player->rate(), 1);
    QTest::mouseClick(viewer.views.clickCatcher, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_EQ(viewer.player->rate(), 0);

    viewer.views.loopToggle->button->click();
    EXPECT_TRUE(viewer.state.isLooping());
    EXPECT_EQ(viewer.views.loopToggle->shownTint(), Theme::accent().resolve());
}

} // namespace
} // namespace tarnix
