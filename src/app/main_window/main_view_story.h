#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "app/pieces/empty_state_view.h"
#include "domain/projects/project.h"

namespace tarnix {

class MainViewDrawer;
class MainViewProjects;
class MainViewState;
class StudioLink;
class WorkSurface;
struct MainViewParts;

// The work area's side of the story area: the coverage sheet's slot over
// the browse box, with its spinner and empty state, and the drawer open
// below it while the story area shows.
class MainViewStory {
public:
    MainViewStory(StudioLink& studio, MainViewParts& parts, MainViewState& state, const MainViewProjects& projects,
                  MainViewDrawer& drawer, WorkSurface& surface)
        : studio_(studio), parts_(parts), state_(state), projects_(projects), drawer_(drawer), surface_(surface) {}

    // Made when first asked for.
    QWidget* slot = nullptr;
    QWidget* spinner = nullptr;
    EmptyStateView* empty = nullptr;
    // Project and index generation of the last coverage sheet read; the
    // coverage flow writes it.
    std::optional<std::pair<ProjectID, std::int64_t>> coverageRead;
    // Reads the coverage sheet again, and moves the sheet's Make Stacks to
    // the window's toolbar and back; the coverage flow installs them.
    std::function<void()> refreshCoverage;
    std::function<void(bool inToolbar)> putMakeInToolbar;
    // Indexing began or ended; the coverage flow installs it too.
    std::function<void()> indexingChanged;

    // The story area lays the same work area out around the coverage sheet.
    void setMode(bool story);
    QWidget& ensureSlot();
    // Puts the view into the story slot in place of any before it.
    void setContent(QWidget& view);
    void setEmptyState(const std::optional<EmptyStateView::State>& state);
    void refreshIfNeeded();
    // Keeps the sheet's foot clear of the drawer, whatever its height.
    void place();

private:
    StudioLink& studio_;
    MainViewParts& parts_;
    MainViewState& state_;
    const MainViewProjects& projects_;
    MainViewDrawer& drawer_;
    WorkSurface& surface_;
    // The story area's content, the coverage sheet once it is there.
    QPointer<QWidget> content_;
    bool drawerWasExpanded_ = false;
};

} // namespace tarnix
