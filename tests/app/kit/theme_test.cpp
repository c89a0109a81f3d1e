/*
 * Checks how durations are written, how painted surfaces and named colours answer to Increase
 * Contrast, and how the dark palette shows a disabled menu item. Surfaces and menus are grabbed
 * into images and read pixel by pixel, so what is tested is what gets drawn. The contrast setting
 * is reached through static calls and shared by the whole process, so a test that turns it on
 * turns it off again, or the next one would measure the wrong colours.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "app/kit/theme.h"

namespace tarnix {
namespace {

TEST(Theme, FormatsDurations) {
    struct Case {
        double seconds;
        const char* expected;
    };
    const Case cases[] = {
        {0, "0:00"},
        {59.9, "0:59"},
        {61, "1:01"},
        {3599, "59:59"},
        {3600, "1:00:00"},
        {3725, "1:02:05"},
        {-4, "0:00"},
        {-0.5, "0:00"},
        {std::nan(""), "0:00"},
        {-std::numeric_limits<double>::infinity(), "0:00"},
    };
    // Parts of a second are dropped, not rounded, so 59.9 reads 0:59. Hours appear from 3600 on:
    // 3725 is one hour, two minutes and five seconds, 1:02:05. Negative, NaN and minus infinity
    // all read as zero.
    for (const Case& c : cases) EXPECT_EQ(formatDuration(c.seconds), c.expected) << c.seconds;
}

// A black page with one painted surface inside it, 10 pixels in.
struct Page {
    QWidget page;
    // Owned by the page as its child, so freeing the page frees it too.
    QWidget* surface = new QWidget(&page);

    Page() {
        page.resize(60, 60);
        applySurface(page, Theme::black(), std::nullopt, 0);
        surface->setGeometry(10, 10, 40, 40);
    }

    // The grey level of the surface's top edge.
    int edge() { return qRed(page.grab().toImage().pixel(30, 10)); }
};

TEST(Theme, SurfacesRepaintWhenTheContrastChanges) {
    Page stroked;
    applySurface(*stroked.surface, Theme::black(), Theme::border(), 0);
    Page plain;
    applySurface(*plain.surface, Theme::black(), std::nullopt, 0);

    // The border is white at 0.12 over black, and at 0.34 with Increase
    // Contrast, without the views doing anything.
    EXPECT_NEAR(stroked.edge(), 31, 2);
    Theme::setIncreaseContrast(true);
    // White at 0.12 over black is 0.12 × 255, about 31; at 0.34 it is about 87.
    EXPECT_NEAR(stroked.edge(), 87, 2);
    EXPECT_EQ(plain.edge(), 0);
    Theme::setIncreaseContrast(false);
    EXPECT_NEAR(stroked.edge(), 31, 2);
    EXPECT_EQ(plain.edge(), 0);
}

TEST(Theme, APaintedViewFreedIsForgotten) {
    auto page = std::make_unique<Page>();
    applySurface(*page->surface, Theme::raised(), Theme::hairline(), 4);
    // Both painted widgets are gone before the contrast changes. There is nothing to expect here:
    // the test passes if the two switches don't reach for a freed widget.
    page.reset();
    Theme::setIncreaseContrast(true);
    Theme::setIncreaseContrast(false);
}

TEST(Theme, NamedColoursFollowTheContrast) {
    struct Case {
        const ThemeColor& colour;
        const char* name;
        double normalAlpha;
        double strongAlpha;
    };
    const Case cases[] = {
        {Theme::hairline(), "hairline", 0.07, 0.22},
        {Theme::border(), "border", 0.12, 0.34},
        {Theme::hoverStroke(), "hoverStroke", 0.18, 0.42},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.colour.name(), c.name);
        EXPECT_NEAR(c.colour.resolve().alphaF(), c.normalAlpha, 0.005) << c.name;
        Theme::setIncreaseContrast(true);
        EXPECT_NEAR(c.colour.resolve().alphaF(), c.strongAlpha, 0.005) << c.name;
        Theme::setIncreaseContrast(false);
    }
    // This colour answers with a lighter grey, not with more opacity like the strokes above.
    Theme::setIncreaseContrast(true);
    EXPECT_NEAR(Theme::secondary().resolve().redF(), 0.78, 0.005);
    Theme::setIncreaseContrast(false);
    EXPECT_NEAR(Theme::secondary().resolve().redF(), 0.639, 0.005);
}

// The brightest pixel of a menu item's row.
int brightest(const QImage& picture, const QRect& row) {
    int most = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x) most = std::max(most, qGray(picture.pixel(x, y)));
    return most;
}

TEST(Theme, ADisabledMenuItemReadsDimmerThanAnEnabledOne) {
    // Declared before the menu so that it outlives it: setStyle takes no ownership.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    QMenu menu;
    menu.setStyle(fusion.get());
    menu.setPalette(Theme::darkPalette());
    QAction* enabled = menu.addAction("Import Media…");
    QAction* disabled = menu.addAction("Export Stack…");
    disabled->setEnabled(false);
    menu.adjustSize();
    const QImage picture = menu.grab().toImage();
    EXPECT_LT(brightest(picture, menu.actionGeometry(disabled)), brightest(picture, menu.actionGeometry(enabled)));
}

} // namespace
} // namespace tarnix
