#include "look.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/theme.h"
#include "support/logs.h"
#include "support/temp_dir.h"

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

// A real X display, the application's style and palette, and user defaults
// and resources of the run's own.
int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
        return 1;
    }
    const tarnix::testing::TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    ::setenv("TARNIX_RESOURCES", TARNIX_SOURCE_RESOURCES, 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    tarnix::testing::quietLogs();
    QApplication application(argc, argv);
    QApplication::setStyle("Fusion");
    QApplication::setPalette(tarnix::Theme::darkPalette());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
