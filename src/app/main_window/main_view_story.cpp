#include "app/main_window/main_view_story.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "app/drawer/coverage_entry.h"
#include "app/drawer/drawer_controller.h"
#include "app/kit/area.h"
#include "app/kit/responder_chain.h"
#include "app/kit/theme.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window/work_area_inside.h"
#include "app/search/completion_list.h"
#include "app/search/query_field.h"
#include "app/search/results_grid_controller.h"
#include "app/search/search_flow.h"
#include "app/search/steering_strip.h"
#include "app/viewer/viewer_controller.h"
#include "core/studio/index_invalidation.h"

namespace tarnix {

namespace {

// Room between the coverage sheet and the drawer's top.
constexpr int storyFootGap = 24;

} // namespace

QWidget& MainViewStory::ensureSlot() {
    if (slot != nullptr) return *slot;
    auto* made = new QWidget(WorkAreaInside::parts(main_).browseBox);
    made->setObjectName("storySlot");
    applySurface(*made, Theme::background(), std::nullopt, 0);
    made->hide();

    auto* bar = new QProgressBar(made);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(120, 6);
    bar->setAccessibleName("Reading Coverage");
    bar->hide();
    spinner = bar;

    empty = new EmptyStateView(made);
    empty->hide();
    empty->onChooseFolder = [] { ResponderChain::sendAction("addMedia"); };
    empty->onDrop = [self = QPointer(&main_)](const QList<QUrl>& urls) {
        if (self && self->onDrop) self->onDrop(urls);
    };

    pinEdges(*made, *WorkAreaInside::parts(main_).browseBox, {});
    made->raise();
    made->installEventFilter(&main_);
    slot = made;
    if (content_) setContent(*content_);
    place();
    return *slot;
}

void MainViewStory::setContent(QWidget& view) {
    if (content_ && content_ != &view) content_->hide();
    content_ = &view;
    if (slot == nullptr) return;
    view.setParent(slot);
    view.setVisible(empty->isHidden());
    empty->raise();
    spinner->raise();
    place();
}

void MainViewStory::place() {
    if (slot == nullptr) return;
    // The sheet's foot stays clear of the drawer, whatever its height.
    const int foot = WorkAreaInside::parts(main_).drawerView->height() + storyFootGap;
    const QRect sheet(0, 0, std::max(0, slot->width() - 12), std::max(0, slot->height() - foot));
    if (content_) content_->setGeometry(sheet);
    empty->setGeometry(sheet);
    spinner->move(sheet.center() - spinner->rect().center());
}

void MainViewStory::setMode(bool story) {
    if (story == main_.state().storyMode) return;
    main_.state().storyMode = story;
    QWidget& slot = ensureSlot();
    if (WorkAreaInside::parts(main_).drawer != nullptr) {
        WorkAreaInside::parts(main_).drawer->views.exportButton->setHidden(story);
        WorkAreaInside::parts(main_).drawer->views.coverageEntry->setHidden(story);
    }
    WorkAreaInside::parts(main_).strip->setHidden(story);
    WorkAreaInside::parts(main_).queryField->setPlaceholderString(story ? "Search in Cull" : "Search");
    if (!story) {
        slot.hide();
        main_.drawerPane.setExpanded(drawerWasExpanded_);
        main_.setFocus(MainViewController::Focus::grid);
        return;
    }
    main_.closeCompletions();
    drawerWasExpanded_ = main_.drawerPane.expanded();
    slot.show();
    slot.raise();
    main_.drawerPane.setExpanded(true);
    main_.setFocus(MainViewController::Focus::grid);
    // After the switch itself (toolbar, title, layout) is done.
    QTimer::singleShot(0, &main_, [self = QPointer(&main_)] {
        if (self) self->story.refreshIfNeeded();
    });
}

void MainViewStory::refreshIfNeeded() {
    if (!main_.state().storyMode || slot == nullptr) return;
    if (!main_.projects.current) {
        setEmptyState(EmptyStateView::State(EmptyStateView::FirstRun{}));
        return;
    }
    main_.studio.call(
        main_, [](Studio& service) { return indexGeneration(service); },
        [this, project = main_.projects.current->id](std::int64_t generation) {
            // A sheet already read for this project at this generation stays.
            if (!main_.state().storyMode || !main_.projects.current || main_.projects.current->id != project) return;
            if (coverageRead && coverageRead->first == project && coverageRead->second == generation) return;
            if (refreshCoverage) refreshCoverage();
        });
}

void MainViewStory::setEmptyState(const std::optional<EmptyStateView::State>& state) {
    ensureSlot();
    if (!state) {
        empty->hide();
        if (content_) content_->show();
        return;
    }
    empty->setState(*state);
    empty->show();
    empty->raise();
    if (content_) content_->hide();
    spinner->hide();
}

} // namespace tarnix
