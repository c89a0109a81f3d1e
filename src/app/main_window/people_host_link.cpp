#include "app/main_window/people_host_link.h"

#include <QWidget>

#include "app/kit/area.h"
#include "app/main_window/key_view.h"
#include "app/main_window/main_view_flows.h"
#include "app/main_window/main_view_parts.h"
#include "app/main_window/main_view_projects.h"
#include "app/main_window/work_surface.h"
#include "app/people/people_host.h"
#include "app/search/query_field.h"
#include "app/search/search_flow.h"
#include "app/viewer/viewer_controller.h"
#include "core/stacks/stack_item.h"

namespace tarnix {

namespace {

class PeopleHostLink final : public PeopleHost {
public:
    PeopleHostLink(MainViewParts& parts, MainViewFlows& flows, MainViewHooks& hooks, const MainViewProjects& projects,
                   WorkSurface& surface)
        : parts_(parts), flows_(flows), hooks_(hooks), projects_(projects), surface_(surface) {}

    const std::optional<Project>& currentProject() const override { return projects_.current; }
    QWidget* questionWindow() const override {
        QWidget* window = surface_.view().window();
        return window != nullptr && window->isVisible() ? window : nullptr;
    }
    void showStatus(const QString& text) override { surface_.showStatus(text); }
    void tagsChanged() override {
        if (parts_.viewer != nullptr) parts_.viewer->reloadShownTags();
    }
    void searchAgain() override {
        if (flows_.search) flows_.search->runSearch(true);
    }
    void searchInCull(const std::function<std::string(const std::string& typed)>& rewrite) override {
        if (hooks_.onWantsArea) hooks_.onWantsArea(Area::cull);
        QueryField* field = parts_.queryField;
        if (field == nullptr) return;
        field->setText(QString::fromStdString(rewrite(field->text().toStdString())));
        field->textView->setFocus(Qt::OtherFocusReason);
        field->resetScroll();
        searchAgain();
    }

private:
    MainViewParts& parts_;
    MainViewFlows& flows_;
    MainViewHooks& hooks_;
    const MainViewProjects& projects_;
    WorkSurface& surface_;
};

} // namespace

std::unique_ptr<PeopleHost> makePeopleHost(MainViewParts& parts, MainViewFlows& flows, MainViewHooks& hooks,
                                           const MainViewProjects& projects, WorkSurface& surface) {
    return std::make_unique<PeopleHostLink>(parts, flows, hooks, projects, surface);
}

} // namespace tarnix
