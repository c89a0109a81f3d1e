/*
 * Carries what the people pages ask for over to the main view's own pieces. It holds references to
 * the owner's pointers and hook rather than copies, so each call sees whatever they hold at that
 * moment, and tests for null where a piece may not be there. A rewritten query goes through
 * searchAgain, the same path as a plain repeat of the search.
 */
#include "app/main_window/people_host_link.h"

#include <QWidget>

#include "app/browse/explore_flow.h"
#include "app/kit/area.h"
#include "app/main_window/key_view.h"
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
    PeopleHostLink(ViewerController* const& viewer, QueryField* const& queryField,
                   const std::unique_ptr<SearchFlow>& search, const std::unique_ptr<ExploreFlow>& explore,
                   const std::function<void(Area)>& onWantsArea, const MainViewProjects& projects, WorkSurface& surface)
        : viewer_(viewer), queryField_(queryField), search_(search), explore_(explore), onWantsArea_(onWantsArea),
          projects_(projects), surface_(surface) {}

    const std::optional<Project>& currentProject() const override { return projects_.current; }
    // A hidden window counts as none, so callers must be ready for null.
    QWidget* questionWindow() const override {
        QWidget* window = surface_.view().window();
        return window != nullptr && window->isVisible() ? window : nullptr;
    }
    void showStatus(const QString& text) override { surface_.showStatus(text); }
    void holdStatus(const QString& text) override { surface_.holdStatus(text, commandStatusHold); }
    void tagsChanged() override {
        if (viewer_ != nullptr) viewer_->reloadShownTags();
    }
    // Without a search flow the callback runs at once, before this returns, so a caller waiting on
    // it is not left hanging.
    void searchAgain(std::function<void()> answered) override {
        if (search_)
            search_->runSearch(true, std::move(answered));
        else if (answered)
            answered();
        // The search fills the grid under the people strip, not the strip.
        if (explore_) explore_->peopleChanged();
    }
    void searchInCull(const std::function<std::string(const std::string& typed)>& rewrite) override {
        if (onWantsArea_) onWantsArea_(Area::cull);
        // Read after the area hook has run, so a field put in the slot by that hook is found.
        // Without a field the area has still been changed, but nothing is searched.
        QueryField* field = queryField_;
        if (field == nullptr) return;
        field->setText(QString::fromStdString(rewrite(field->text().toStdString())));
        field->textView->setFocus(Qt::OtherFocusReason);
        field->resetScroll();
        searchAgain({});
    }

private:
    ViewerController* const& viewer_;
    QueryField* const& queryField_;
    const std::unique_ptr<SearchFlow>& search_;
    const std::unique_ptr<ExploreFlow>& explore_;
    const std::function<void(Area)>& onWantsArea_;
    const MainViewProjects& projects_;
    WorkSurface& surface_;
};

} // namespace

// The arguments must be the owner's lasting members, not temporaries or local copies: the host
// keeps references to them, and they have to outlive it.
std::unique_ptr<PeopleHost> makePeopleHost(ViewerController* const& viewer, QueryField* const& queryField,
                                           const std::unique_ptr<SearchFlow>& search,
                                           const std::unique_ptr<ExploreFlow>& explore,
                                           const std::function<void(Area)>& onWantsArea,
                                           const MainViewProjects& projects, WorkSurface& surface) {
    return std::make_unique<PeopleHostLink>(viewer, queryField, search, explore, onWantsArea, projects, surface);
}

} // namespace tarnix
