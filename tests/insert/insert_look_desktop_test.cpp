/*
 * Saves pictures of what the user sees as PNG files, with a few rough checks on size and colour.
 * One test inserts a clip through the page and grabs the screen; the other calls
 * PanelWebView::dragImage directly, with a fetched picture and without one. The files go to the
 * TARNIX_LOOKS folder under fixed names, so a new run overwrites the last.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <filesystem>
#include <set>
#include <string>

#include "panel/panel_web_view.h"
#include "panel_in_editor.h"
#include "support/loopback_service.h"

namespace tarnix {
namespace {

using testing::processUntil;

void save(const QImage& image, const std::string& name) {
    std::filesystem::create_directories(TARNIX_LOOKS);
    EXPECT_TRUE(image.save(QString::fromStdString(std::string(TARNIX_LOOKS) + "/" + name + ".png")));
}

// Samples every second pixel in both directions: a 900 by 600 area is read at 450 by 300 points.
// That tells drawn content from a flat fill, but a line one pixel wide can be missed.
std::size_t colours(const QImage& image, const QRect& area) {
    std::set<QRgb> seen;
    for (int y = area.top(); y < area.bottom(); y += 2)
        for (int x = area.left(); x < area.right(); x += 2) seen.insert(image.pixel(x, y));
    return seen.size();
}

TEST(InsertLook, TheStandInEditorAfterAnInsert) {
    testing::PanelInEditor panel;
    ASSERT_TRUE(panel.ready);
    QGuiApplication::clipboard()->setText("before");
    testing::evaluateIn(*panel.page, "document.querySelectorAll('.result .actions button')[1].click()");
    ASSERT_TRUE(processUntil([&] { return panel.status() == "Inserted into the timeline."; })) << panel.status();
    // What the editor holds now is on the screen.
    panel.editor.repaint();
    // The X server may not have handled the repaint yet; sync() waits for it, and without that the
    // grab could show the window from before the insert.
    QGuiApplication::sync();
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    save(screen, "insert-stand-in-after-insert");
    // The timeline shows the clip as a coloured block.
    QWidget* timeline = panel.editor.timelineView();
    const QRect area(timeline->mapToGlobal(QPoint(0, 0)), timeline->size());
    EXPECT_GT(colours(screen, area), 4U);
}

TEST(InsertLook, TheTwoDragImages) {
    QImage picture(800, 450, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 450);
    sky.setColorAt(0, QColor(60, 110, 180));
    sky.setColorAt(1, QColor(240, 170, 90));
    painter.fillRect(picture.rect(), sky);
    painter.fillRect(QRect(0, 320, 800, 130), QColor(30, 60, 70));
    painter.setBrush(QColor(250, 230, 160));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(600, 200), 60, 60);
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    testing::LoopbackService server;
    server.answer(200, jpeg.toStdString());
    const auto fetched = Fetch::picture(server.url() + "/thumb");
    // dragImage is to get a fetch that has already ended, so the picture is there when the image
    // is drawn.
    ASSERT_TRUE(fetched->wait());

    const QImage withPicture = PanelWebView::dragImage("Harbour.mov", fetched).toImage();
    // The 800 by 450 picture brought to a width of 120 is 67.5 high, rounded to 68.
    EXPECT_EQ(withPicture.size(), QSize(120, 68));
    save(withPicture, "insert-drag-image-picture");

    std::string name = "Harbour at dawn from the pier, second unit, take ";
    while (name.size() < 300) name += "and again ";
    // The loop adds ten characters at a time and can overshoot, so the name is cut to exactly 300.
    // The label must still be 220 by 24 and not grow with the name.
    name.resize(300);
    const QImage label = PanelWebView::dragImage(name, nullptr).toImage();
    EXPECT_EQ(label.size(), QSize(220, 24));
    save(label, "insert-drag-image-label");
}

} // namespace
} // namespace tarnix
