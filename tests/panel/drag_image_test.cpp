/*
 * Checks what is drawn under a drag: the scaled picture once its bytes have arrived, and otherwise
 * a label with the clip's name. A loopback server delivers a JPEG, junk or nothing, and
 * dragImage() is handed the resulting Fetch. The size of the pixmap tells the two outcomes apart.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <string>

#include "panel/panel_web_view.h"
#include "support/loopback_service.h"

namespace tarnix {
namespace {

std::string pictureOf(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    return bytes.toStdString();
}

TEST(DragImage, ShowsThePictureOnceItHasArrived) {
    testing::LoopbackService server;
    // Scaled to a width of 120, the height is 450 * 120 / 800 = 67.5.
    server.answer(200, pictureOf(800, 450));
    auto picture = Fetch::picture(server.url() + "/thumb");
    ASSERT_TRUE(picture->wait());
    // 67.5 rounds half away from zero.
    EXPECT_EQ(PanelWebView::dragImage("Harbour.mov", picture).size(), QSize(120, 68));
}

TEST(DragImage, ShowsTheNameWhileThePictureIsOnItsWayOrIsNoPicture) {
    testing::LoopbackService silent;
    silent.answerNothing();
    const auto waiting = Fetch::picture(silent.url() + "/thumb");
    testing::LoopbackService notAPicture;
    notAPicture.answer(200, "not a picture");
    const auto text = Fetch::picture(notAPicture.url() + "/thumb");
    text->wait();
    // No answer yet, bytes that are no image, and no fetch at all must look the same.
    for (const auto& picture : {waiting, text, std::shared_ptr<Fetch>()}) {
        const QPixmap label = PanelWebView::dragImage("Harbour.mov", picture);
        EXPECT_EQ(label.height(), 24);
        EXPECT_GT(label.width(), 40);
        EXPECT_LT(label.width(), 220);
    }
}

TEST(DragImage, CutsALongNameAtTheEnd) {
    std::string name = "Harbour at dawn, second unit";
    while (name.size() < 300) name += " and more";
    // The loop adds 9 characters at a time to the first 28 and overshoots to 307, so the name is
    // cut to exactly 300.
    name.resize(300);
    EXPECT_EQ(PanelWebView::dragImage(name, nullptr).size(), QSize(220, 24));
    const QString shown = PanelWebView::dragLabel(name);
    EXPECT_TRUE(shown.startsWith("Harbour at dawn")) << shown.toStdString();
    // U+2026 is the single ellipsis character; three full stops would fail.
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LT(shown.size(), 60);
    // A short name is shown whole.
    EXPECT_EQ(PanelWebView::dragLabel("Harbour.mov"), "Harbour.mov");
}

} // namespace
} // namespace tarnix
