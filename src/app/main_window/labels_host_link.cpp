#include "app/main_window/labels_host_link.h"

#include "app/kit/area.h"
#include "app/labels/labels_host.h"
#include "app/main_window/main_view_controller.h"
#include "app/search/query_field.h"
#include "app/search/search_flow.h"

namespace tarnix {

namespace {

class LabelsHostLink final : public LabelsHost {
public:
    explicit LabelsHostLink(MainViewController& main) : main_(main) {}

    const std::optional<Project>& currentProject() const override { return main_.projects.current; }
    SearchScope searchScope() const override {
        if (main_.flows.search) return main_.flows.search->scope();
        const std::optional<Project>& current = main_.projects.current;
        return SearchScope::focused(main_.searchScope.focus,
                                    current ? std::optional<ProjectID>(current->id) : std::nullopt);
    }
    void showStatus(const QString& text) override { main_.showStatus(text); }
    void showLabelsInLibrary() override {
        if (main_.hooks.onWantsLibrary) main_.hooks.onWantsLibrary(LibraryDestination::labels());
    }
    void searchAgain() override {
        if (main_.flows.search) main_.flows.search->runSearch(true);
    }
    void showShotsLike(ShotID shot) override {
        if (main_.parts.queryField) main_.parts.queryField->setText("like:" + QString::number(shot.raw));
        if (main_.hooks.onWantsArea) main_.hooks.onWantsArea(Area::cull);
        searchAgain();
    }

private:
    MainViewController& main_;
};

} // namespace

std::unique_ptr<LabelsHost> makeLabelsHost(MainViewController& main) { return std::make_unique<LabelsHostLink>(main); }

} // namespace tarnix
