/*
 * Gives the coverage flow a host made of the main view's parts, and gives the main view hooks that
 * lead back into the flow. Calls from the flow go through the host to the story slot, the
 * projects, the viewer, the drawer or the work surface; calls from the story and the keys go
 * through small lambdas that watch the flow and do nothing once it is gone. The host is built
 * before the flow that refers to it, and the key routing comes last because it depends on having
 * thumbnails.
 */
#include "app/main_window/coverage_host_link.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include "app/coverage/coverage_flow.h"
#include "app/coverage/coverage_host.h"
#include "app/coverage/coverage_view.h"
#include "app/drawer/drawer_controller.h"
#include "app/kit/area.h"
#include "app/link/studio_link.h"
#include "app/main_window/key_view.h"
#include "app/main_window/main_view_flows.h"
#include "app/main_window/main_view_keys.h"
#include "app/main_window/main_view_projects.h"
#include "app/main_window/main_view_story.h"
#include "app/main_window/work_surface.h"
#include "app/search/query_field.h"
#include "app/viewer/viewer_controller.h"

namespace tarnix {

namespace {

// Pointers and hooks are references to the caller's slots, read afresh at each call, so a part
// made later is picked up and an empty slot is skipped. The view state is const here: a change of
// area is asked for through the hook, and a change of focus goes through the surface.
class CoverageHostLink final : public CoverageHost {
public:
    CoverageHostLink(QueryField* const& queryField, ViewerController* const& viewer, DrawerController* const& drawer,
                     const std::function<void(Area)>& onWantsArea,
                     const std::function<void(bool possible)>& onMakeStacksPossible, MainViewProjects& projects,
                     MainViewStory& story, const MainViewState& state, WorkSurface& surface)
        : queryField_(queryField), viewer_(viewer), drawer_(drawer), onWantsArea_(onWantsArea),
          onMakeStacksPossible_(onMakeStacksPossible), projects_(projects), story_(story), state_(state),
          surface_(surface) {}

    std::optional<ProjectID> currentProject() const override {
        if (!projects_.current) return std::nullopt;
        return projects_.current->id;
    }
    void showStatus(const QString& text) override { surface_.showStatus(text); }

    void showSheet(QWidget& sheet) override { story_.setContent(sheet); }
    void showSpinner(bool shown) override {
        // Only showing asks for the slot. Hiding must not bring one about, so without a spinner it
        // ends at the next test.
        if (shown) story_.ensureSlot();
        if (!story_.spinner) return;
        story_.spinner->setVisible(shown);
        // Raised above its sibling widgets, so that a sheet in the same parent does not cover it.
        if (shown) story_.spinner->raise();
    }
    void showEmptyState(const std::optional<EmptyStateView::State>& state) override { story_.setEmptyState(state); }
    std::optional<std::pair<ProjectID, std::int64_t>> sheetRead() const override { return story_.coverageRead; }
    // Project and generation are stored together in the story, since a generation has to be read
    // with the project it belongs to.
    void setSheetRead(ProjectID project, std::int64_t generation) override {
        story_.coverageRead = std::pair(project, generation);
    }

    void openInStory(ProjectID project) override {
        // The story area is asked for from the callback of open, not right away. The host is
        // captured as a bare pointer, so the watched view stands in for it: with the view gone,
        // the test stops before any member is read.
        projects_.open(project, [this, view = QPointer<QWidget>(&surface_.view())] {
            if (view && onWantsArea_) onWantsArea_(Area::story);
        });
    }
    void showStory() override {
        if (!state_.storyMode && onWantsArea_) onWantsArea_(Area::story);
    }
    void showCull() override {
        if (state_.storyMode && onWantsArea_) onWantsArea_(Area::cull);
        // The grid gets the focus even when the cull area was already showing and no switch was
        // asked for.
        surface_.setFocus(MainViewState::Focus::grid);
    }
    void search(const QString& text) override {
        if (queryField_) queryField_->setText(text);
        // The search waits for the next turn of the event loop, after the new text is set and the
        // current handler has returned. With the view as its context, the timer is dropped if the
        // view is destroyed first.
        QTimer::singleShot(0, &surface_.view(), [this] { surface_.runSearch(true); });
    }
    void showPick(const MomentPick& pick) override {
        if (!viewer_) return;
        // The viewer takes search results, so the pick is dressed as one: its range serves as the
        // result's own range and as the range to show, and its reason goes in as a list of one.
        viewer_->showResult(
            ShotResult(pick.shot, pick.clip, 0, pick.range.start, pick.range, {pick.why}, {}, false, {}), pick.range);
        surface_.setFocus(MainViewState::Focus::viewer);
        // The click left the keyboard in the sheet, whose own keys (Space
        // leaves a moment out) would take what is meant for the viewer.
        surface_.view().setFocus(Qt::OtherFocusReason);
        surface_.syncKeyboardFocus();
    }

    // Gives the range to be swapped together with the alternate chosen for it, both as copies, or
    // nothing when there is no viewer, no swap target or no valid choice.
    std::optional<std::pair<RangeID, Alternate>> chosenAlternate() const override {
        const ViewerController* viewer = viewer_;
        if (!viewer || !viewer->state.swapTarget()) return std::nullopt;
        const int at = viewer->state.alternateIndex();
        // The size is cast to int so that a negative index compares as negative. With three
        // alternates, 0 to 2 pass, while -1 and 3 give no choice.
        if (at < 0 || at >= static_cast<int>(viewer->state.alternates().size())) return std::nullopt;
        return std::pair(*viewer->state.swapTarget(), viewer->state.alternates()[static_cast<std::size_t>(at)]);
    }
    void showStack(StackID stack) override {
        if (drawer_) drawer_->reload(stack);
    }
    void makeStacksPossible(bool possible) override {
        if (onMakeStacksPossible_) onMakeStacksPossible_(possible);
    }

private:
    QueryField* const& queryField_;
    ViewerController* const& viewer_;
    DrawerController* const& drawer_;
    const std::function<void(Area)>& onWantsArea_;
    const std::function<void(bool possible)>& onMakeStacksPossible_;
    MainViewProjects& projects_;
    MainViewStory& story_;
    const MainViewState& state_;
    WorkSurface& surface_;
};

} // namespace

void installCoverage(StudioLink& studio, ThumbnailCache* thumbnails, QueryField* const& queryField,
                     ViewerController* const& viewer, DrawerController* const& drawer, MainViewFlows& flows,
                     const std::function<void(Area)>& onWantsArea,
                     const std::function<void(bool possible)>& onMakeStacksPossible, MainViewProjects& projects,
                     MainViewStory& story, MainViewKeys& keys, const MainViewState& state, WorkSurface& surface) {
    flows.coverageHost = std::make_unique<CoverageHostLink>(queryField, viewer, drawer, onWantsArea,
                                                            onMakeStacksPossible, projects, story, state, surface);
    flows.coverageFlow = std::make_unique<CoverageFlow>(*flows.coverageHost, studio);
    if (thumbnails) flows.coverageFlow->wireCoverage(*thumbnails);
    // Each hook below holds its own copy of this guarded pointer, which turns null when the flow
    // is destroyed, so the story and the keys may outlive the flow.
    const QPointer<CoverageFlow> flow(flows.coverageFlow.get());
    story.refreshCoverage = [flow] {
        if (flow) flow->refreshCoverage();
    };
    story.indexingChanged = [flow] {
        if (flow) flow->indexingChanged();
    };
    story.putMakeInToolbar = [flow](bool inToolbar) {
        if (flow) flow->coverage->setMakeInToolbar(inToolbar);
    };
    // The story's hooks are already in place here; without thumbnails only the key routing is left
    // out.
    if (!thumbnails) return;
    // False, as when the flow is gone, leaves the chord unclaimed.
    keys.storyKeys = [flow](const KeyChord& chord) { return flow && flow->storyKey(chord); };
    keys.setActionHandler("alternates.swap", [flow](const KeyChord&, const QKeyEvent&) {
        if (flow) flow->swapAlternate();
        // The key is claimed whenever the flow exists, even if there was no alternate to swap.
        return static_cast<bool>(flow);
    });
}

} // namespace tarnix
