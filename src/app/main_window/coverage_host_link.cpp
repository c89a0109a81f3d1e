#include "app/main_window/coverage_host_link.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include "app/coverage/coverage_flow.h"
#include "app/coverage/coverage_host.h"
#include "app/drawer/drawer_controller.h"
#include "app/kit/area.h"
#include "app/main_window/main_view_controller.h"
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
            if (main && main->hooks.onWantsArea) main->hooks.onWantsArea(Area::story);
        });
    }
    void showStory() override {
        if (!main_.state().storyMode && main_.hooks.onWantsArea) main_.hooks.onWantsArea(Area::story);
    }
    void showCull() override {
        if (main_.state().storyMode && main_.hooks.onWantsArea) main_.hooks.onWantsArea(Area::cull);
        main_.setFocus(MainViewController::Focus::grid);
    }
    void search(const QString& text) override {
        if (main_.parts.queryField) main_.parts.queryField->setText(text);
        QTimer::singleShot(0, &main_, [main = &main_] { main->runSearch(true); });
    }

    std::optional<std::pair<RangeID, Alternate>> chosenAlternate() const override {
        const ViewerController* viewer = main_.parts.viewer;
        if (!viewer || !viewer->state.swapTarget()) return std::nullopt;
        const int at = viewer->state.alternateIndex();
        if (at < 0 || at >= static_cast<int>(viewer->state.alternates().size())) return std::nullopt;
        return std::pair(*viewer->state.swapTarget(), viewer->state.alternates()[static_cast<std::size_t>(at)]);
    }
    void showStack(StackID stack) override {
        if (main_.parts.drawer) main_.parts.drawer->reload(stack);
    }

private:
    MainViewController& main_;
};

} // namespace

std::unique_ptr<CoverageHost> makeCoverageHost(MainViewController& main) {
    return std::make_unique<CoverageHostLink>(main);
}

void installCoverage(MainViewController& main) {
    main.flows.coverageHost = makeCoverageHost(main);
    main.flows.coverageFlow = std::make_unique<CoverageFlow>(*main.flows.coverageHost, main.studio);
    if (main.parts.thumbnails) main.flows.coverageFlow->wireCoverage(*main.parts.thumbnails);
    const QPointer<CoverageFlow> flow(main.flows.coverageFlow.get());
    main.story.refreshCoverage = [flow] {
        if (flow) flow->refreshCoverage();
    };
    if (!main.parts.thumbnails) return;
    main.keys.storyKeys = [flow](const KeyChord& chord) { return flow && flow->storyKey(chord); };
    main.keys.setActionHandler("alternates.swap", [flow](const KeyChord&, const QKeyEvent&) {
        if (flow) flow->swapAlternate();
        return static_cast<bool>(flow);
    });
}

} // namespace tarnix
