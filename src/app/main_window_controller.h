#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include "app/areas_toolbar.h"
#include "app/areas_view_controller.h"
#include "app/studio_link.h"

namespace tarnix {

// One main window on the open studio: its areas, its toolbar and its
// title. The application makes the first one at launch without an area.
class MainWindowController {
public:
    // Without an area the window starts in the cull area.
    MainWindowController(StudioLink& studio, std::optional<Area> area);
    MainWindowController(const MainWindowController&) = delete;
    MainWindowController& operator=(const MainWindowController&) = delete;
    ~MainWindowController();

    StudioLink& studio;

    QMainWindow& window() const { return *window_; }
    AreasViewController* areas() const { return areas_; }
    AreasToolbar* areasToolbar() const { return areasToolbar_.get(); }
    // The last title and subtitle the main view reported.
    const std::pair<QString, QString>& projectTitle() const { return projectTitle_; }

    // "Library" in the library area, else the project's title and subtitle.
    void updateTitle();

private:
    std::unique_ptr<AreasToolbar> areasToolbar_;
    std::unique_ptr<QMainWindow> window_;
    QPointer<AreasViewController> areas_;
    std::pair<QString, QString> projectTitle_;
};

} // namespace tarnix
