#include "look.h"

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/studio_on_thread.h"
#include "support/patience.h"

namespace tarnix::testing {

namespace {

// Whether an animation in a shown window is on its way to its end; one that
// runs until stopped never ends, and does not hold a picture back.
bool animating() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        for (const QAbstractAnimation* animation : window->findChildren<QAbstractAnimation*>())
            if (animation->state() == QAbstractAnimation::Running && animation->totalDuration() >= 0) return true;
    }
    return false;
}

} // namespace

QImage saveScreen(const std::string& name) {
    EXPECT_TRUE(processEventsUntil([] { return !animating(); })) << name << ": an animation never ended";
    // What is due to be drawn is drawn now, and the X server has it before
    // the picture is taken: it answers this connection's requests in order.
    QGuiApplication::sync();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) window->repaint();
    QGuiApplication::sync();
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
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window, testing::patienceMs));
    QApplication::processEvents();
}

} // namespace tarnix::testing
