#include "look.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace tarnix::testing {

QImage saveScreen(const std::string& name) {
    QApplication::processEvents();
    QTest::qWait(150);
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    std::filesystem::create_directories(TARNIX_LOOKS);
    EXPECT_TRUE(image.save(QString::fromStdString(std::string(TARNIX_LOOKS) + "/" + name + ".png")));
    return image;
}

std::size_t colours(const QImage& image, const QRect& area) {
    std::set<QRgb> seen;
    for (int y = area.top(); y < area.bottom(); y += 3)
        for (int x = area.left(); x < area.right(); x += 3) seen.insert(image.pixel(x, y));
    return seen.size();
}

std::vector<QImage> testStills(const std::filesystem::path& folder) {
    std::vector<QImage> pictures;
    for (const char* source : {"testsrc2", "smptehdbars", "mandelbrot", "rgbtestsrc", "testsrc", "cellauto"}) {
        const std::string file = (folder / (std::string(source) + ".png")).string();
        const std::string command =
            "ffmpeg -loglevel error -y -f lavfi -i " + std::string(source) + "=size=320x180 -frames:v 1 '" + file + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << source;
        pictures.emplace_back(QString::fromStdString(file));
    }
    return pictures;
}

QRect onScreen(const QWidget& widget) { return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size()); }

void showWindow(QWidget& window, const QRect& where) {
    window.move(where.topLeft());
    window.resize(where.size());
    window.show();
    window.raise();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    QApplication::processEvents();
}

} // namespace tarnix::testing
