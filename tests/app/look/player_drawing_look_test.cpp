#include <gtest/gtest.h>

#include <QOpenGLContext>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "../viewer/viewer_fixture.h"
#include "app/main_window/main_view_controller.h"
#include "app/search/results_grid_controller.h"
#include "app/viewer/mpv_player.h"
#include "app/viewer/picture_renderer.h"
#include "app/viewer/player_view.h"
#include "app/viewer/video_geometry.h"
#include "app/viewer/viewer_controller.h"
#include "look.h"
#include "look_windows.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::onScreen;
using testing::saveScreen;

struct Drawing {
    const char* name;
    // What TARNIX_VIEWER_DRAWING says: under Xvfb OpenGL is drawn on the
    // processor, which the player takes only when asked by name.
    std::optional<std::string> asked;
    bool openGL;
};

void PrintTo(const Drawing& drawing, std::ostream* out) { *out << drawing.name; }

const Drawing drawings[] = {
    {"opengl", "opengl", true}, {"software", "software", false}, {"chosen", std::nullopt, false}};

// The drawing asked for, for the players made while it lives.
struct AskedDrawing {
    explicit AskedDrawing(const Drawing& drawing) {
        if (drawing.asked)
            ::setenv("TARNIX_VIEWER_DRAWING", drawing.asked->c_str(), 1);
        else
            ::unsetenv("TARNIX_VIEWER_DRAWING");
    }
    ~AskedDrawing() { ::unsetenv("TARNIX_VIEWER_DRAWING"); }
    AskedDrawing(const AskedDrawing&) = delete;
    AskedDrawing& operator=(const AskedDrawing&) = delete;
};

// 160 × 90, its left half red and its right half blue, stored a quarter
// turn from upright. Made once a run.
const std::filesystem::path& turnedClip() {
    static const testing::TempDir folder;
    static const std::filesystem::path file = [] {
        const std::filesystem::path plain = folder / "plain.mp4";
        const std::filesystem::path made = folder / "turned.mp4";
        testing::run("ffmpeg -nostdin -y -f lavfi -i \"color=c=red:s=80x90:r=25:d=1,pad=160:90:0:0:blue,"
                     "format=yuv420p\" -c:v libx264 '" +
                     plain.string() + "'");
        testing::run("ffmpeg -nostdin -y -i '" + plain.string() + "' -c copy -metadata:s:v rotate=90 '" +
                     made.string() + "'");
        return made;
    }();
    return file;
}

class PlayerDrawingLook : public ::testing::TestWithParam<Drawing> {};

INSTANTIATE_TEST_SUITE_P(Drawings, PlayerDrawingLook, ::testing::ValuesIn(drawings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(PlayerDrawingLook, TheViewerShowsTheFrameThroughTheDrawingChosen) {
    ASSERT_NE(QOpenGLContext::globalShareContext(), nullptr) << "the X server gives no OpenGL";
    const AskedDrawing asked(GetParam());
    testing::LumaStudio studio;
    testing::LookMainWindow shown{*studio.service.link};
    shown.showWorkArea(QPoint(20, 20), QSize(1440, 860));
    ViewerController& viewer = *testing::probe(shown.main).viewer();
    EXPECT_EQ(viewer.player->drawing().drawsWithOpenGL(), GetParam().openGL);
    // The shot shown is the test's: the window's first search, answering
    // late on a loaded machine, would select its own first result.
    testing::probe(shown.main).grid()->onSelect = {};

    ASSERT_TRUE(testing::showAndSettle(viewer, studio.result(1, 1.48)));
    viewer.transport.stepFrames(11);
    ASSERT_TRUE(testing::settlesOn(viewer, 48));
    const QImage screen = saveScreen(std::string("viewer-drawn-") + GetParam().name);
    // The grey of frame 48 where the person looks, and black bars beside it.
    const QRect picture = onScreen(*viewer.views.playerView);
    EXPECT_EQ(testing::frameShown(screen.copy(picture)), 48);
    EXPECT_EQ(testing::frameShown(viewer.views.playerView->grab().toImage()), 48);
}

TEST_P(PlayerDrawingLook, AStoredSidewaysPictureShowsUprightAndFitted) {
    const AskedDrawing asked(GetParam());
    MpvPlayer::audioOutputs = "null";
    QWidget window;
    MpvPlayer player;
    ASSERT_EQ(player.drawing().drawsWithOpenGL(), GetParam().openGL);
    PlayerView view(player, &window);
    testing::showWindow(window, QRect(40, 40, 300, 300));
    view.setGeometry(0, 0, 300, 300);
    view.setVideoTransform(videoGeometry(turnedClip()).videoTransform);
    bool ready = false;
    player.replaceItem(turnedClip(), 0, [&] { ready = true; });
    ASSERT_TRUE(testing::processEventsUntil([&] { return ready && !player.picture().isNull(); }));
    const QImage screen = saveScreen(std::string("player-turned-") + GetParam().name);

    // Upright the picture is 90 wide and 160 high: about 169 × 300 in the
    // view, its halves one above the other, and black beside it.
    const QRect area = onScreen(view);
    const QRgb top = screen.pixel(area.left() + 150, area.top() + 60);
    const QRgb bottom = screen.pixel(area.left() + 150, area.top() + 240);
    const QRgb side = screen.pixel(area.left() + 30, area.top() + 150);
    EXPECT_LT(qRed(side) + qGreen(side) + qBlue(side), 24);
    // The way up of the stored picture turned by the clip's transform.
    QImage stored(160, 90, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    QPainter(&stored).fillRect(0, 0, 80, 90, Qt::red);
    const QImage upright = stored.transformed(view.videoTransform());
    ASSERT_EQ(upright.size(), QSize(90, 160));
    const QRgb wantedTop = upright.pixel(45, 30);
    const QRgb wantedBottom = upright.pixel(45, 130);
    EXPECT_NE(qRed(wantedTop), qRed(wantedBottom));
    for (const auto& [shown, wanted] : {std::pair{top, wantedTop}, std::pair{bottom, wantedBottom}}) {
        EXPECT_EQ(qRed(shown) > 128, qRed(wanted) > 128);
        EXPECT_EQ(qBlue(shown) > 128, qBlue(wanted) > 128);
    }
}

} // namespace
} // namespace tarnix
