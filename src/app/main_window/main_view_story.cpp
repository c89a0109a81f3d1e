/*
 * Lays the story area over the browse box and swaps the work area between it and the ordinary one.
 * The slot is built on first need, and its content may arrive before or after it. setMode flips
 * the shared storyMode flag, rearranges the controls and opens the drawer, then queues
 * refreshIfNeeded, which compares the index generation with the last sheet read before it asks for
 * another. Content and empty state take turns in the same rectangle, which place works out.
 */
#include "app/main_window/main_view_story.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "app/drawer/coverage_entry.h"
#include "app/drawer/drawer_controller.h"
#include "app/kit/area.h"
#include "app/kit/responder_chain.h"
#include "app/kit/theme.h"
#include "app/link/studio_link.h"
#include "app/main_window/key_view.h"
#include "app/main_window/main_view_drawer.h"
#include "app/main_window/main_view_parts.h"
#include "app/main_window/main_view_projects.h"
#include "app/main_window/main_view_state.h"
#include "app/main_window/work_surface.h"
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
    auto* made = new QWidget(parts_.browseBox);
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
    empty->onDrop = [self = QPointer<KeyView>(&surface_.view())](const QList<QUrl>& urls) {
        if (self && self->onDrop) self->onDrop(urls);
    };

    pinEdges(*made, *parts_.browseBox, {});
    made->raise();
    made->installEventFilter(&surface_.view());
    slot = made;
    // Content given before the slot existed was only remembered, since setContent stops early
    // while slot is null; it is adopted here, once slot, empty and spinner are all set.
    if (content_) setContent(*content_);
    place();
    return *slot;
}

// The view before is hidden, not deleted. Taking a new parent hides a widget in Qt, so visibility
// is set afterwards, and the content stays hidden while the empty state is up.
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
    const int foot = parts_.drawerView->height() + storyFootGap;
    // A slot of 800 by 600 over a drawer 200 high gives a foot of 224 and a sheet of 788 by 376. A
    // drawer taller than the slot gives height 0, not a negative one.
    const QRect sheet(0, 0, std::max(0, slot->width() - 12), std::max(0, slot->height() - foot));
    if (content_) content_->setGeometry(sheet);
    empty->setGeometry(sheet);
    spinner->move(sheet.center() - spinner->rect().center());
}

void MainViewStory::setMode(bool story) {
    if (story == state_.storyMode) return;
    state_.storyMode = story;
    QWidget& slot = ensureSlot();
    if (putMakeInToolbar) putMakeInToolbar(story);
    if (parts_.drawer != nullptr) {
        parts_.drawer->views.exportButton->setHidden(story);
        parts_.drawer->views.coverageEntry->setHidden(story);
    }
    parts_.strip->setHidden(story);
    parts_.queryField->setPlaceholderString(story ? "Search in Cull" : "Search");
    if (!story) {
        slot.hide();
        drawer_.setExpanded(drawerWasExpanded_);
        surface_.setFocus(MainViewState::Focus::grid);
        return;
    }
    surface_.closeCompletions();
    // Read before the drawer is forced open, as leaving puts this value back. The early return
    // above keeps a repeated call from overwriting it with the forced state.
    drawerWasExpanded_ = drawer_.expanded();
    slot.show();
    slot.raise();
    drawer_.setExpanded(true);
    surface_.setFocus(MainViewState::Focus::grid);
    // After the switch itself (toolbar, title, layout) is done.
    QTimer::singleShot(0, &surface_.view(), [this] { refreshIfNeeded(); });
}

void MainViewStory::refreshIfNeeded() {
    if (!state_.storyMode || slot == nullptr) return;
    if (!projects_.current) {
        setEmptyState(EmptyStateView::State(EmptyStateView::FirstRun{}));
        return;
    }
    // The answer comes later, when the mode or the project may have changed, so both are checked
    // again. A sheet read at generation 7 is kept while the answer is 7 and read again at 8.
    studio_.call(
        surface_.view(), [](Studio& service) { return indexGeneration(service); },
        [this, project = projects_.current->id](std::int64_t generation) {
            // A sheet already read for this project at this generation stays.
            if (!state_.storyMode || !projects_.current || projects_.current->id != project) return;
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
