/*
 * Checks what the viewer shows for sound, a photo or an offline clip. The first test works on the
 * waveform alone: levels and progress go in as plain fields, and bars() turns them into the
 * rectangles that are drawn. The second drives one backdrop through its show calls in turn, so
 * each state must also clear what the one before it left. The last lays the backdrop over a button
 * and clicks through it.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/kit/theme.h"
#include "app/viewer/media_backdrop.h"
#include "support/patience.h"

namespace tarnix {
namespace {

TEST(WaveformView, BarsFillTheirSlotsAndColourWithProgress) {
    WaveformView waveform;
    waveform.resize(400, 120);
    waveform.levels.assign(100, 0.5f);
    waveform.levels[7] = 0;
    waveform.progress = 0.5;
    const std::vector<WaveformView::Bar> bars = waveform.bars();
    ASSERT_EQ(bars.size(), 100U);
    // 100 levels across 400 pixels give slots of 4. A bar takes 2.8 of its slot with 0.6 free on
    // either side, so bar 10 runs from 40.6 to 43.4. At progress 0.5 bars 0 to 49 count as played.
    for (std::size_t index = 0; index < bars.size(); ++index) {
        EXPECT_NEAR(bars[index].rect.width(), 2.8, 1e-9) << index;
        EXPECT_NEAR(bars[index].rect.left(), 4.0 * double(index) + 0.6, 1e-9) << index;
        EXPECT_EQ(bars[index].played, index < 50) << index;
        EXPECT_NEAR(bars[index].rect.center().y(), 60, 1e-9);
    }
    // A level of 0 still gets a bar 2 high; level 0.5 takes half of the 120.
    EXPECT_DOUBLE_EQ(bars[7].rect.height(), 2);
    EXPECT_DOUBLE_EQ(bars[8].rect.height(), 60);

    // Drawn: the middle of a bar before the play position in the accent,
    // after it in "secondary".
    const QImage picture = waveform.grab().toImage();
    // x is 42 here, inside bar 10, and 322 below, inside bar 80, so neither pixel falls in a gap
    // between bars.
    EXPECT_EQ(picture.pixelColor(4 * 10 + 2, 60).rgb(), Theme::accent().resolve().rgb());
    EXPECT_EQ(picture.pixelColor(4 * 80 + 2, 60).rgb(), Theme::secondary().resolve().rgb());
}

TEST(MediaBackdrop, EachStateShowsOnlyItsPieces) {
    MediaBackdrop backdrop;
    backdrop.resize(640, 360);
    EXPECT_FALSE(backdrop.isVisible());

    backdrop.showAudio({}, "A001");
    EXPECT_TRUE(backdrop.isVisible());
    EXPECT_EQ(backdrop.caption->text(), "A001 · audio");
    // A child counts as visible only while its parent is, so the backdrop must have shown itself
    // by now.
    EXPECT_TRUE(backdrop.waveform->isVisible());
    EXPECT_TRUE(backdrop.waveform->bars().empty());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&backdrop)->role(), QAccessible::Graphic);
    EXPECT_EQ(backdrop.accessibleName(), "A001, audio only, waveform");
    backdrop.showAudio({0.2f, 0.9f}, "A001");
    EXPECT_EQ(backdrop.caption->text(), "A001 · audio only");
    // 24 free on either side of 640 leaves 592; the height is a third of 360, starting a third of
    // the way down.
    EXPECT_EQ(backdrop.waveform->geometry(), QRect(24, 120, 592, 120));

    QImage photo(32, 18, QImage::Format_RGB32);
    photo.fill(Qt::red);
    backdrop.showPhoto(photo);
    EXPECT_EQ(backdrop.accessibleName(), "Photo");
    EXPECT_FALSE(backdrop.image->pixmap().isNull());
    EXPECT_FALSE(backdrop.waveform->isVisible());
    EXPECT_FALSE(backdrop.caption->isVisible());

    backdrop.showOffline("B002");
    EXPECT_EQ(backdrop.accessibleName(), "B002, offline, no preview");
    // The photo is dropped, not just hidden, and so are the levels below.
    EXPECT_TRUE(backdrop.image->pixmap().isNull());
    EXPECT_FALSE(backdrop.image->isVisible());
    EXPECT_FALSE(backdrop.waveform->isVisible());
    EXPECT_TRUE(backdrop.waveform->levels.empty());
    EXPECT_TRUE(backdrop.missing->isVisible());
    EXPECT_EQ(backdrop.missingLine->text(), "Offline, no preview");

    backdrop.hideBackdrop();
    EXPECT_FALSE(backdrop.isVisible());
    EXPECT_FALSE(backdrop.missing->isVisible());
}

TEST(MediaBackdrop, ClicksReachTheWidgetBeneath) {
    QWidget stage;
    stage.resize(400, 300);
    auto* player = new QPushButton("Player", &stage);
    player->setGeometry(stage.rect());
    int clicks = 0;
    QObject::connect(player, &QPushButton::clicked, [&] { ++clicks; });
    auto* backdrop = new MediaBackdrop(&stage);
    backdrop->setGeometry(stage.rect());
    stage.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage, testing::patienceMs));
    for (int state = 0; state < 3; ++state) {
        if (state == 0) backdrop->showAudio({0.5f}, "A001");
        if (state == 1) backdrop->showOffline("A001");
        if (state == 2) backdrop->showPhoto(QImage(8, 8, QImage::Format_RGB32));
        backdrop->raise();
        // childAt passes over widgets that are transparent to the mouse, so it finds the button
        // although the backdrop was just raised above it.
        EXPECT_EQ(stage.childAt(200, 150), player) << state;
        QWidget* window = stage.window();
        const QPoint at = stage.mapTo(window, QPoint(200, 150));
        // Sent to the window, so that Qt picks the receiver as it does for a real click. Sent
        // straight to the button, it would arrive whatever lay on top.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    }
    EXPECT_EQ(clicks, 3);
}

} // namespace
} // namespace tarnix
