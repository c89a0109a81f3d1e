/*
 * Checks the split view's divider and the flag that marks a user's drag, then that a control's
 * signal reaches an ActionProxy's callback. The split tests share one fixture, a shown 600 × 300
 * split with two plain panes. They read its geometry, its painted pixels, and the flag as it
 * stands during signals and resize events.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPushButton>
#include <QSplitterHandle>
#include <QTest>
#include <QWidget>

#include "app/kit/action_proxy.h"
#include "app/kit/hairline_split_view.h"
#include "app/kit/theme.h"
#include "support/patience.h"

namespace tarnix {
namespace {

// The splitter takes ownership of both panes when they are added, so the fixture never deletes
// them. It waits for exposure because the tests read sizes and pixels that need a finished layout.
struct Split {
    HairlineSplitView split{Qt::Horizontal};
    QWidget* grid = new QWidget;
    QWidget* viewer = new QWidget;

    Split() {
        split.addWidget(grid);
        split.addWidget(viewer);
        // Dark, as the window around it is.
        QPalette dark = split.palette();
        dark.setColor(QPalette::Window, Qt::black);
        split.setPalette(dark);
        split.setAutoFillBackground(true);
        split.resize(600, 300);
        split.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&split, testing::patienceMs));
    }
};

TEST(HairlineSplitView, AHiddenPaneTakesTheDividerAway) {
    Split view;
    EXPECT_EQ(view.split.dividerThickness(), 12);
    EXPECT_EQ(view.split.handle(1)->width(), 12);
    view.viewer->hide();
    EXPECT_EQ(view.split.dividerThickness(), 0);
    EXPECT_EQ(view.split.handleWidth(), 0);
    EXPECT_EQ(view.grid->width(), 600);
    view.viewer->show();
    // Showing a pane again posts a layout request, and the handle gets its width back once that is
    // handled.
    QApplication::processEvents();
    EXPECT_EQ(view.split.handleWidth(), 12);
    EXPECT_EQ(view.split.handle(1)->width(), 12);
}

TEST(HairlineSplitView, TheDividerIsAHairlineInItsMiddle) {
    Split view;
    const QImage picture = view.split.grab().toImage();
    const QRect handle = view.split.handle(1)->geometry();
    ASSERT_EQ(handle.width(), 12);
    // One column of the 12 is painted, in the middle.
    std::vector<int> painted;
    // The handle's left column serves as the ground. The hairline must not lie there, or the other
    // columns would count as painted.
    const QColor ground = picture.pixelColor(handle.left(), 150);
    for (int x = handle.left(); x <= handle.right(); ++x)
        if (picture.pixelColor(x, 150) != ground) painted.push_back(x - handle.left());
    ASSERT_EQ(painted.size(), 1U);
    // Twelve columns have no single middle one, so either of the two central ones will do.
    EXPECT_TRUE(painted[0] == 5 || painted[0] == 6) << painted[0];
    // White at 7 % on black.
    EXPECT_NEAR(picture.pixelColor(handle.left() + painted[0], 150).red(), 18, 1);
}

// Records the split's flag whenever the pane is resized, as the viewer
// reads it.
struct ResizeWatch final : QObject {
    // The flag is read inside the event, because by the time the release returns it is false
    // again. Returning false from the filter lets the pane handle its resize as usual.
    explicit ResizeWatch(HairlineSplitView& split) : split(split) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) seen.push_back(split.isDraggingDivider);
        return false;
    }
    HairlineSplitView& split;
    std::vector<bool> seen;
};

TEST(HairlineSplitView, ItTellsTheUsersDragFromOtherResizes) {
    Split view;
    std::vector<bool> moved;
    QObject::connect(&view.split, &QSplitter::splitterMoved,
                     [&](int, int) { moved.push_back(view.split.isDraggingDivider); });
    ResizeWatch resizes(view.split);
    view.grid->installEventFilter(&resizes);

    QSplitterHandle* handle = view.split.handle(1);
    const QPoint middle = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, middle);
    EXPECT_TRUE(view.split.isDraggingDivider);
    const QPointF to(middle + QPoint(-60, 0));
    // A splitter handle moves only while the left button is among the held buttons, so the move
    // event is built by hand to carry it.
    QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, to.toPoint());
    EXPECT_FALSE(view.split.isDraggingDivider);
    EXPECT_EQ(moved, std::vector<bool>{true});
    EXPECT_EQ(resizes.seen, std::vector<bool>{true});

    // The two sizes and the 12 of the divider add up to the full 600. This call and the resize
    // below each resize the grid once, outside a drag, hence the two false entries.
    view.split.setSizes({300, 288});
    view.split.resize(700, 300);
    EXPECT_EQ(resizes.seen, (std::vector<bool>{true, false, false}));
}

TEST(ActionProxy, AControlFiresTheCallback) {
    int fired = 0;
    ActionProxy proxy([&] { ++fired; });
    QPushButton button("Format");
    QObject::connect(&button, &QPushButton::clicked, &proxy, &ActionProxy::fire);
    button.click();
    EXPECT_EQ(fired, 1);
}

} // namespace
} // namespace tarnix
