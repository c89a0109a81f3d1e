#include <gtest/gtest.h>

#include <QOpenGLContext>
#include <cstdlib>

#include "app/viewer/mpv_player.h"
#include "app/viewer/picture_renderer.h"
#include "app/viewer/player_view.h"
#include "app/viewer/viewer_controller.h"
#include "viewer_fixture.h"

namespace tarnix {
namespace {

// Without OpenGL contexts shared with the windows (the offscreen platform
// here has none) the player draws in software though OpenGL is preferred,
// and what the view shows is the frame.
TEST(PlayerDrawing, WithoutSharedOpenGLTheViewerDrawsInSoftware) {
    ASSERT_EQ(QOpenGLContext::globalShareContext(), nullptr);
    ::unsetenv("TARNIX_VIEWER_DRAWING");
    testing::ViewerBench bench;
    EXPECT_FALSE(bench.viewer->player->drawing().drawsWithOpenGL());
    ASSERT_TRUE(bench.show(bench.result(1, 1.48)));
    EXPECT_EQ(testing::frameShown(bench.viewer->views.playerView->grab().toImage()), 37);
}

} // namespace
} // namespace tarnix
