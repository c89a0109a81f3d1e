#include "app/main_window/coverage_host_link.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include "app/coverage/coverage_flow.h"
#include "app/coverage/coverage_host.h"
#include "app/drawer/drawer_controller.h"
#include "app/kit/area.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window/work_area_inside.h"
#include "app/search/query_field.h"
#include "app/viewer/viewer_controller.h"

namespace tarnix {

namespace {

class CoverageHostLink final : public CoverageHost {
public:
    explicit CoverageHostLink(MainViewController& main) : main_(main) {}

    std::optional<ProjectID> currentProject() const override {
        if (!main_.projects.current) return std::nullopt;
        return main_.projects.current->id;
    }
    void showStatus(const QString& text) override { main_.showStatus(text); }

    void showSheet(QWidget& sheet) override { main_.story.setContent(sheet); }
    void showSpinner(bool shown) override {
        if (shown) main_.story.ensureSlot();
        if (!main_.story.spinner) return;
        main_.story.spinner->setVisible(shown);
        if (shown) main_.story.spinner->raise();
    }
    void showEmptyState(const std::optional<EmptyStateView::State>& state) override {
        main_.story.setEmptyState(state);
    }
    std::optional<std::pair<ProjectID, std::int64_t>> sheetRead() const override { return main_.story.coverageRead; }
    void setSheetRead(ProjectID project, std::int64_t generation) override {
        main_.story.coverageRead = std::pair(project, generation);
    }

    void openInStory(ProjectID project) override {
        const QPointer<MainViewController> main(&main_);
        main_.projects.open(project, [main] {
            if (main && WorkAreaInside::hooks(*main).onWantsArea) WorkAreaInside::hooks(*main).onWantsArea(Area::story);
        });
    }
    void showStory() override {
        if (!main_.state().storyMode && WorkAreaInside::hooks(main_).onWantsArea)
            WorkAreaInside::hooks(main_).onWantsArea(Area::story);
    }
    void showCull() override {
        if (main_.state().storyMode && WorkAreaInside::hooks(main_).onWantsArea)
            WorkAreaInside::hooks(main_).onWantsArea(Area::cull);
        main_.setFocus(MainViewController::Focus::grid);
    }
    void search(const QString& text) override {
        if (WorkAreaInside::parts(main_).queryField) WorkAreaInside::parts(main_).queryField->setText(text);
        QTimer::singleShot(0, &main_, [main = &main_] { main->runSearch(true); });
    }

    std::optional<std::pair<RangeID, Alternate>> chosenAlternate() const override {
        const ViewerController* viewer = WorkAreaInside::parts(main_).viewer;
        if (!viewer || !viewer->state.swapTarget()) return std::nullopt;
        const int at = viewer->state.alternateIndex();
        if (at < 0 || at >= static_cast<int>(viewer->state.alternates().size())) return std::nullopt;
        return std::pair(*viewer->state.swapTarget(), viewer->state.alternates()[static_cast<std::size_t>(at)]);
    }
    void showStack(StackID stack) override {
        if (WorkAreaInside::parts(main_).drawer) WorkAreaInside::parts(main_).drawer->reload(stack);
    }

private:
    MainViewController& main_;
};

} // namespace

std::unique_ptr<CoverageHost> makeCoverageHost(MainViewController& main) {
    return std::make_unique<CoverageHostLink>(main);
}

void installCoverage(MainViewController& main) {
    WorkAreaInside::flows(main).coverageHost = makeCoverageHost(main);
    WorkAreaInside::flows(main).coverageFlow =
        std::make_unique<CoverageFlow>(*WorkAreaInside::flows(main).coverageHost, main.studio);
    if (WorkAreaInside::parts(main).thumbnails)
        WorkAreaInside::flows(main).coverageFlow->wireCoverage(*WorkAreaInside::parts(main).thumbnails);
    const QPointer<CoverageFlow> flow(WorkAreaInside::flows(main).coverageFlow.get());
    main.story.refreshCoverage = [flow] {
        if (flow) flow->refreshCoverage();
    };
    if (!WorkAreaInside::parts(main).thumbnails) return;
    main.keys.storyKeys = [flow](const KeyChord& chord) { return flow && flow->storyKey(chord); };
    main.keys.setActionHandler("alternates.swap", [flow](const KeyChord&, const QKeyEvent&) {
        if (flow) flow->swapAlternate();
        return static_cast<bool>(flow);
    });
}

} // namespace tarnix
