// The work area's side of the story area (the coverage sheet's slot over
// the browse box, the drawer open below it), the drawer's opening, and the
// keyboard's hand-off between the query field and the panels.

#include <QApplication>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "app/drawer/coverage_entry.h"
#include "app/drawer/drawer_controller.h"
#include "app/kit/area.h"
#include "app/kit/responder_chain.h"
#include "app/kit/theme.h"
#include "app/main_window/main_view_controller.h"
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

// Sees every mouse press of the application and lets it go on.
class ClickMonitor final : public QObject {
public:
    explicit ClickMonitor(MainViewController& main) : QObject(&main), main_(&main) {
        QApplication::instance()->installEventFilter(this);
    }

    // Taken where the press reaches its window, before a widget that takes
    // focus on a click has taken the keyboard from the query field.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress || !main_ || !watched->isWindowType()) return false;
        const auto* press = static_cast<const QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton)
            main_->closeCompletionsOnOutsideClick(static_cast<QWindow*>(watched), press->position().toPoint());
        return false;
    }

private:
    QPointer<MainViewController> main_;
};

bool inside(const QWidget* view, const QWidget* container) {
    return container != nullptr && (view == container || container->isAncestorOf(view));
}

} // namespace

QWidget& MainViewController::ensureStorySlot() {
    if (storySlot != nullptr) return *storySlot;
    auto* slot = new QWidget(browseBox);
    slot->setObjectName("storySlot");
    applySurface(*slot, Theme::background(), std::nullopt, 0);
    slot->hide();

    auto* spinner = new QProgressBar(slot);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(120, 6);
    spinner->setAccessibleName("Reading Coverage");
    spinner->hide();
    storySpinner = spinner;

    storyEmpty = new EmptyStateView(slot);
    storyEmpty->hide();
    storyEmpty->onChooseFolder = [] { ResponderChain::sendAction("addMedia"); };
    storyEmpty->onDrop = [self = QPointer(this)](const QList<QUrl>& urls) {
        if (self && self->onDrop) self->onDrop(urls);
    };

    pinEdges(*slot, *browseBox, {});
    slot->raise();
    slot->installEventFilter(this);
    storySlot = slot;
    if (storyContent) setStoryContent(*storyContent);
    placeStory();
    return *slot;
}

void MainViewController::setStoryContent(QWidget& view) {
    if (storyContent && storyContent != &view) storyContent->hide();
    storyContent = &view;
    if (storySlot == nullptr) return;
    view.setParent(storySlot);
    view.setVisible(storyEmpty->isHidden());
    storyEmpty->raise();
    storySpinner->raise();
    placeStory();
}

void MainViewController::placeStory() {
    if (storySlot == nullptr) return;
    // The sheet's foot stays clear of the drawer, whatever its height.
    const int foot = drawerView->height() + storyFootGap;
    const QRect sheet(0, 0, std::max(0, storySlot->width() - 12), std::max(0, storySlot->height() - foot));
    if (storyContent) storyContent->setGeometry(sheet);
    storyEmpty->setGeometry(sheet);
    storySpinner->move(sheet.center() - storySpinner->rect().center());
}

void MainViewController::setStoryMode(bool story) {
    if (story == state_.storyMode) return;
    state_.storyMode = story;
    QWidget& slot = ensureStorySlot();
    if (drawer != nullptr) {
        drawer->views.exportButton->setHidden(story);
        drawer->views.coverageEntry->setHidden(story);
    }
    strip->setHidden(story);
    queryField->setPlaceholderString(story ? "Search in Cull" : "Search");
    if (!story) {
        slot.hide();
        setDrawerExpanded(drawerWasExpanded);
        setFocus(Focus::grid);
        return;
    }
    closeCompletions();
    drawerWasExpanded = drawerExpanded();
    slot.show();
    slot.raise();
    setDrawerExpanded(true);
    setFocus(Focus::grid);
    // After the switch itself (toolbar, title, layout) is done.
    QTimer::singleShot(0, this, [self = QPointer(this)] {
        if (self) self->refreshStoryIfNeeded();
    });
}

void MainViewController::refreshStoryIfNeeded() {
    if (!state_.storyMode || storySlot == nullptr) return;
    if (!currentProject) {
        setStoryEmptyState(EmptyStateView::State(EmptyStateView::FirstRun{}));
        return;
    }
    studio.call(
        *this, [](Studio& service) { return indexGeneration(service); },
        [this, project = currentProject->id](std::int64_t generation) {
            // A sheet already read for this project at this generation stays.
            if (!state_.storyMode || !currentProject || currentProject->id != project) return;
            if (coverageRead && coverageRead->first == project && coverageRead->second == generation) return;
            if (refreshCoverage) refreshCoverage();
        });
}

void MainViewController::setStoryEmptyState(const std::optional<EmptyStateView::State>& state) {
    ensureStorySlot();
    if (!state) {
        storyEmpty->hide();
        if (storyContent) storyContent->show();
        return;
    }
    storyEmpty->setState(*state);
    storyEmpty->show();
    storyEmpty->raise();
    if (storyContent) storyContent->hide();
    storySpinner->hide();
}

void MainViewController::setDrawerExpanded(bool expanded) {
    if (drawer == nullptr || drawer->state.isExpanded == expanded) return;
    drawer->applyExpanded(expanded);
    // A stack preview ends with the drawer that shows it.
    if (!expanded && viewer != nullptr) viewer->endStackPreview();
    syncKeyboardFocus();
}

void MainViewController::toggleDrawer() { setDrawerExpanded(!drawerExpanded()); }

void MainViewController::closeCompletions() {
    if (completionList != nullptr) completionList->clear();
}

void MainViewController::closeCompletionsOnOutsideClick(const QWindow* clickedWindow, QPoint at) {
    QWidget* top = window();
    if (top == nullptr || top->windowHandle() != clickedWindow) return;
    if (queryField == nullptr || !queryField->textView->hasFocus()) return;
    const QWidget* clicked = top->childAt(at);
    if (clicked == nullptr || inside(clicked, queryField) || inside(clicked, completionList)) return;
    closeCompletions();
    // The next keys go to the panels' routing, not the query.
    QWidget::setFocus(Qt::MouseFocusReason);
    syncKeyboardFocus();
}

void MainViewController::installClickMonitor() {
    if (clickMonitor_ == nullptr) clickMonitor_ = new ClickMonitor(*this);
}

void MainViewController::wireChildren() {
    // A grid selection ends a stack preview before it shows the result.
    grid->onSelect = [self = QPointer(this)](const std::optional<ShotResult>& result) {
        if (!self || self->viewer == nullptr) return;
        self->viewer->endStackPreview();
        self->viewer->showResult(result);
    };
    if (drawer != nullptr)
        drawer->hooks.onToggleExpanded = [self = QPointer(this)] {
            if (self) self->toggleDrawer();
        };
}

bool MainViewController::moveInList(const KeyChord& chord) {
    const std::string& key = chord.key;
    const bool vertical = key == "up" || key == "down";
    if (!vertical && key != "left" && key != "right") return false;
    const bool stackHasKeys = state_.focus == Focus::stack && drawerExpanded();
    int offset = key == "left" ? -1 : key == "right" ? 1 : 0;
    if (vertical) offset = (key == "up" ? -1 : 1) * (stackHasKeys ? 1 : 3);
    if (state_.focus == Focus::viewer) {
        if (!vertical) return false;
        setFocus(Focus::grid);
        grid->moveSelection(offset);
        return true;
    }
    if (stackHasKeys) {
        if (vertical)
            drawer->switchLane(offset);
        else
            drawer->moveSelection(offset, false);
        return true;
    }
    grid->moveSelection(offset);
    return true;
}

void MainViewController::wireKeys() {
    // In place of the drawer's own: the arrows move in whichever panel has
    // the keys.
    setActionHandler("list.move", [this](const KeyChord& chord, const QKeyEvent&) { return moveInList(chord); });
    setActionHandler("drawer.toggle", [this](const KeyChord&, const QKeyEvent&) {
        toggleDrawer();
        return true;
    });
    setActionHandler("scope.widen", [this](const KeyChord&, const QKeyEvent&) {
        widenScope();
        return true;
    });
    setActionHandler("scope.toggle", [this](const KeyChord&, const QKeyEvent&) {
        if (onWantsLibrary) onWantsLibrary(LibraryDestination::projects());
        return true;
    });
}

} // namespace tarnix
