#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>
#include <QScrollBar>
#include <algorithm>

#include "app/kit/edge_fade_scroll_view.h"

namespace tarnix {
namespace {

// A white document in a scroll view 200 × 100 that lies on black.
struct FadeBench {
    EdgeFadeScrollView view;
    QWidget* document = new QWidget;

    explicit FadeBench(int documentHeight) {
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.fadeColour = Qt::black;
        QPalette white;
        white.setColor(QPalette::Window, Qt::white);
        document->setPalette(white);
        document->setAutoFillBackground(true);
        document->resize(200, documentHeight);
        view.setWidget(document);
        view.resize(200, 100);
        view.show();
    }

    int greyAt(int y) { return qRed(view.grab().toImage().pixel(100, y)); }
};

TEST(EdgeFadeScrollView, AnEdgeFadesWhileMoreLiesBeyondIt) {
    struct Case {
        int documentHeight;
        int top;
        bool topFades;
        bool bottomFades;
    };
    const Case cases[] = {
        {80, 0, false, false}, // shorter than the view
        {100, 0, false, false}, // exactly as tall
        {400, 0, false, true}, // at the top
        {400, 150, true, true}, // in the middle
        {400, 300, true, false}, // at the bottom
    };
    for (const Case& row : cases) {
        FadeBench bench(row.documentHeight);
        bench.view.verticalScrollBar()->setValue(row.top);
        EXPECT_EQ(bench.view.edges(), (EdgeFadeScrollView::Edges{row.topFades, row.bottomFades, 0.2}))
            << row.documentHeight << " at " << row.top;
        EXPECT_EQ(bench.view.fade->geometry(), bench.view.viewport()->geometry());
        // What a person sees: a faded edge is dark, the middle white.
        const int bottom = std::min(99, row.documentHeight - 1);
        EXPECT_EQ(bench.greyAt(50), 255);
        EXPECT_EQ(bench.greyAt(0) < 60, row.topFades) << bench.greyAt(0);
        EXPECT_EQ(bench.greyAt(bottom) < 60, row.bottomFades) << bench.greyAt(bottom);
        EXPECT_GT(bench.greyAt(25), 240) << "20 pixels deep";
    }
}

TEST(EdgeFadeScrollView, TheFadeFollowsResizesOfTheViewAndTheDocument) {
    FadeBench bench(90);
    EXPECT_FALSE(bench.view.edges().bottom);
    bench.document->resize(200, 300);
    EXPECT_TRUE(bench.view.edges().bottom);
    bench.view.resize(200, 400);
    EXPECT_FALSE(bench.view.edges().bottom);
    EXPECT_DOUBLE_EQ(bench.view.edges().band, 0.05);
    // A cover hides the whole view in the colour it lies on.
    bench.view.setCover(1);
    EXPECT_LT(bench.greyAt(200), 10);
}

TEST(EdgeFadeScrollView, TheBandIsTwentyPixelsAndAtMostFortyPercent) {
    struct Case {
        double visible;
        double band;
    };
    const Case cases[] = {{0, 0.4}, {1, 0.4}, {30, 0.4}, {50, 0.4}, {100, 0.2}, {400, 0.05}};
    for (const Case& row : cases)
        EXPECT_DOUBLE_EQ(EdgeFadeScrollView::edgesOf(10, row.visible, 1000).band, row.band) << row.visible;
    // Half a pixel from either end still counts as at that end.
    EXPECT_EQ(EdgeFadeScrollView::edgesOf(0.4, 100, 100.6), (EdgeFadeScrollView::Edges{false, false, 0.2}));
}

} // namespace
} // namespace tarnix
