#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include "app/areas_toolbar.h"
#include "app/areas_view_controller.h"
#include "app/link/studio_link.h"

namespace tarnix {

// Where a window of the wanted size opens on a screen's available area:
// centred, and no larger than the area unless the minimum is.
QRect openingFrame(QSize wanted, QSize minimum, const QRect& available);

// One main window on the open studio: its areas, its toolbar and its
// title. The application makes the first one at launch without an area.
// Answers the menu bar's items for the window when its content does not.
class MainWindowController : public Responder {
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

    // The project the window shows: in the library the project of the
    // selected row, else the work area's current project.
    std::optional<Project> shownProject() const;

    // "Library" in the library area, else the project's title and subtitle.
    void updateTitle();

    bool answers(std::string_view selector) const override;
    bool validate(std::string_view selector, QAction& item) override;
    void perform(std::string_view selector, QAction& item) override;

private:
    // What answers the selector among the window's content.
    Responder* content(std::string_view selector) const;

    std::unique_ptr<AreasToolbar> areasToolbar_;
    std::unique_ptr<QMainWindow> window_;
    QPointer<AreasViewController> areas_;
    std::pair<QString, QString> projectTitle_;
};

} // namespace tarnix
