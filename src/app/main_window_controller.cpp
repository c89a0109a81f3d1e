#include "app/main_window_controller.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

#include "app/theme.h"

namespace tarnix {

MainWindowController::MainWindowController(Studio& studio, std::optional<Area> area)
    : studio(studio), window_(std::make_unique<QMainWindow>()) {
    QMainWindow& window = *window_;
    window.setWindowTitle("Tarnix");
    window.resize(1440, 860);
    window.setMinimumSize(960, 600);
    // Dark whatever the desktop's own appearance.
    window.setPalette(Theme::darkPalette());
    window.setAutoFillBackground(true);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(), screen->availableGeometry()));

    auto* content = new AreasViewController(studio, &window);
    areasToolbar_ = std::make_unique<AreasToolbar>(*content);
    window.addToolBar(Qt::TopToolBarArea, areasToolbar_->toolbar);
    window.setUnifiedTitleAndToolBarOnMac(true);
    window.setCentralWidget(content);
    areas_ = content;

    content->main.onTitle = [this, alive = QPointer(content)](const QString& title, const QString& subtitle) {
        if (!alive) return;
        projectTitle_ = {title, subtitle};
        updateTitle();
    };
    content->onAreaChanged = [this, alive = QPointer(content)](Area shown) {
        if (!alive) return;
        areasToolbar_->areaChanged(shown);
        updateTitle();
    };
    if (area) content->setArea(*area);
}

MainWindowController::~MainWindowController() = default;

void MainWindowController::updateTitle() {
    if (areas_ && areas_->area() == Area::library) {
        window_->setWindowTitle("Library");
        return;
    }
    const auto& [title, subtitle] = projectTitle_;
    // A title bar here has one line, which carries both.
    window_->setWindowTitle(subtitle.isEmpty() ? title : title + " — " + subtitle);
}

} // namespace tarnix
