#include <gtest/gtest.h>

#include <QKeyEvent>

#include "app/keys/key_chord.h"
#include "app/main_window/main_view_controller.h"
#include "app/viewer/transport_keys.h"
#include "app/viewer/viewer_fixture.h"
#include "app/viewer/volume_watch.h"

namespace tarnix {
namespace {

// The viewer in the main view's slot, reached by the window's keys and by
// the notice of volumes about to be unmounted.
struct MainViewer : testing::LumaStudio {
    MainViewController main{*service.link};
    ViewerController& viewer = *main.parts.viewer;

    MainViewer() {
        main.resize(1440, 860);
        main.show();
        QTest::qWait(50);
        // The keys come from the work area, not from typing a query.
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    }

    bool perform(const std::string& action, bool release = false) {
        const KeyChord chord = *KeyChord::parse("k");
        const QKeyEvent event(release ? QEvent::KeyRelease : QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k");
        return main.keys.performAction(action, chord, event);
    }
};

TEST(ViewerInTheMainView, TransportKeysTakeTheFocusToTheShownResult) {
    MainViewer bench;
    ASSERT_TRUE(bench.viewer.isVisibleTo(&bench.main));
    ASSERT_EQ(bench.main.state().focus, MainViewController::Focus::grid);
    ASSERT_TRUE(testing::showAndSettle(bench.viewer, bench.result(1, 1.2)));
    EXPECT_TRUE(bench.perform("transport.stepForward"));
    EXPECT_EQ(bench.main.state().focus, MainViewController::Focus::viewer);
    EXPECT_TRUE(bench.viewer.views.rangeBar->hasKeyboard());
    EXPECT_TRUE(testing::settlesOn(bench.viewer, 31));
    EXPECT_TRUE(bench.perform("mark.in"));
    EXPECT_NEAR(bench.viewer.state.inPoint.value_or(-1), 1.24, 1e-9);

    // Stop is a held key: the press holds it until the release.
    EXPECT_TRUE(bench.perform("transport.stop"));
    EXPECT_TRUE(bench.main.flows.transportKeys->stopHeld);
    EXPECT_TRUE(bench.main.keys.releaseHeldKey(QKeyEvent(QEvent::KeyRelease, Qt::Key_K, Qt::NoModifier)));
    EXPECT_FALSE(bench.main.flows.transportKeys->stopHeld);
}

TEST(ViewerInTheMainView, TheNoticeOfAnUnmountReachesTheViewer) {
    MainViewer bench;
    ASSERT_TRUE(testing::showAndSettle(bench.viewer, bench.result(1, 1.2)));
    VolumeWatch::postWillUnmount(bench.card);
    EXPECT_EQ(bench.viewer.state.ejecting, std::vector<std::filesystem::path>{bench.card});
    EXPECT_FALSE(bench.viewer.state.staged.source) << "the clip's file is let go before the drive goes";
}

} // namespace
} // namespace tarnix
