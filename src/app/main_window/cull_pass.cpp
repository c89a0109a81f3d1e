/*
 * Walks the user through the grid's results one shot at a time, with the viewer filling the window
 * and each shot looping. Starting picks the first shot, saves the layout and fills the optional
 * pass, whose presence is what marks a pass as running. Each answer changes the grid and the
 * counts at once and goes to the studio afterwards, whose reply settles the search's reject marks
 * or shows an error. Looping is put off to the next event turn, and further until the shot is
 * ready if it is still being staged. Ending clears the pass first, then restores looping, layout
 * and focus.
 */
#include "app/main_window/cull_pass.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "app/browse/explore_flow.h"
#include "app/browse/explore_strips.h"
#include "app/browse/groups_view.h"
#include "app/drawer/drawer_controller.h"
#include "app/drawer/selects_filmstrip.h"
#include "app/keys/bound_chord.h"
#include "app/kit/area.h"
#include "app/kit/locale_text.h"
#include "app/link/studio_link.h"
#include "app/main_window/key_view.h"
#include "app/main_window/main_view_keys.h"
#include "app/main_window/main_view_maximize.h"
#include "app/main_window/work_surface.h"
#include "app/search/result_actions.h"
#include "app/search/results_grid_controller.h"
#include "app/search/search_flow.h"
#include "app/viewer/viewer_controller.h"
#include "app/viewer/viewer_controls.h"
#include "core/search/reject_commands.h"

namespace tarnix {

namespace {

// Without digit grouping, unlike localeCount, which the bar uses for its place and total.
QString plain(std::int64_t number) { return QString::number(number); }

} // namespace

CullPassFlow::CullPassFlow(StudioLink& studio, ResultsGridController* const& grid, ViewerController* const& viewer,
                           DrawerController* const& drawer, QWidget* const& browseBox,
                           const std::unique_ptr<SearchFlow>& search, const std::unique_ptr<ResultActions>& actions,
                           const std::unique_ptr<ExploreFlow>& explore, const std::function<void(Area)>& onWantsArea,
                           const MainViewState& state, MainViewKeys& keys, MainViewMaximize& maximize,
                           WorkSurface& surface)
    : studio_(studio), grid_(grid), viewer_(viewer), drawer_(drawer), browseBox_(browseBox), search_(search),
      actions_(actions), explore_(explore), onWantsArea_(onWantsArea), state_(state), maximize_(maximize),
      surface_(surface) {
    // The bar is looked up while constructing, so the explore flow must already be in its slot for
    // the done button to be hooked up.
    if (CullPassBar* passBar = bar()) passBar->onDone = [this] { endCullPass(); };
    keys.setActionHandler("cull.start", [this](const KeyChord&, const QKeyEvent&) {
        startCullPass();
        return true;
    });
    // In words mode the key acts on the viewer's shot, elsewhere on the grid's selection. It is
    // claimed in both cases, even with nothing to reject.
    keys.setActionHandler("shot.reject", [this](const KeyChord&, const QKeyEvent&) {
        if (state_.browse == Browse::words)
            toggleRejectShown();
        else if (actions_)
            actions_->rejectSelected();
        return true;
    });
}

CullPassFlow::~CullPassFlow() = default;

// An empty wait differs from every shot, so only the awaited one gets through. The wait is cleared
// before the loop is toggled, otherwise a second report of the same shot would toggle it again.
void CullPassFlow::shotReady(ShotID shot) {
    if (!cullPass || waitingToPlay_ != shot || viewer_ == nullptr) return;
    waitingToPlay_.reset();
    viewer_->marks.toggleLoop();
}

// Null while there is no explore flow, so callers test the result.
CullPassBar* CullPassFlow::bar() const { return explore_ ? explore_->explore.passBar : nullptr; }

QString CullPassFlow::keepNeedsStack() const {
    return "Keeping needs a stack: press " + boundChordText("stack.new", KeyContext::grid, "Ctrl+N") + " to make one.";
}

void CullPassFlow::startCullPass() {
    // The same command ends a running pass, which is why this test comes before any change of area
    // or mode.
    if (cullPass) return endCullPass();
    if (state_.storyMode && onWantsArea_) onWantsArea_(Area::cull);
    // A selected group is opened, and words mode left, before the results are read, so that the
    // pass covers what these steps leave in the grid.
    if (explore_ && state_.browse == Browse::groups && !explore_->explore.openGroup)
        if (const std::optional<LookAlikeGroup> group = explore_->explore.groups->selectedGroup())
            explore_->openGroup(*group);
    if (state_.browse == Browse::words) surface_.setBrowse(Browse::results);

    ResultsGridController& grid = *grid_;
    // Leaves before the layout is touched and before a pass exists, so there is nothing to
    // restore.
    if (grid.results().empty()) return surface_.showStatus("Nothing to cull here.");
    if (!grid.selectedIndex()) grid.moveSelection(0);

    const std::vector<ShotResult>& results = grid.results();
    const auto count = std::int64_t(results.size());
    const auto seen = std::int64_t(std::ranges::count_if(results, [](const ShotResult& r) { return r.seen; }));
    const bool allSeen = seen == count;
    int chosen = grid.selectedIndex().value_or(0);
    if (results[std::size_t(chosen)].seen && !allSeen) {
        // Looks for the first unseen shot after the selected one, wrapping past the end. With five
        // results, index 3 selected and only index 1 unseen, it tries 4, 0 and 1, then moves the
        // selection by 1 - 3 = -2.
        for (int step = 1; step < int(count); ++step) {
            const int index = (chosen + step) % int(count);
            if (!results[std::size_t(index)].seen) {
                grid.moveSelection(index - chosen);
                chosen = index;
                break;
            }
        }
    }
    // The pass still starts when every shot was seen; it then covers all of them again.
    if (allSeen) surface_.showStatus("Every shot here has been culled. Select one to go through them again.");
    DrawerController* drawer = drawer_;
    // Only a notice: without a stack the pass still runs, and shots can be rejected or skipped.
    if (drawer != nullptr && !drawer->state.currentStack()) surface_.showStatus(keepNeedsStack());

    // The viewer fills the window; the drawer shuts to its strip.
    if (maximize_.panel) maximize_.restore();
    // The drawer's state is saved after any earlier maximising was undone and before the drawer is
    // shut. In another order, the shut drawer would be what comes back at the end.
    if (drawer != nullptr) {
        maximize_.restoreDrawerExpanded = drawer->state.isExpanded();
        maximize_.restoreDrawerHeight = drawer->heights.drawer;
        if (drawer->state.isExpanded()) drawer->applyExpanded(false);
        drawer->invalidateLayout();
    }
    browseBox_->hide();
    maximize_.panel = MainViewMaximize::Panel::viewer;

    const std::vector<ShotResult>& now = grid.results();
    const int selected = grid.selectedIndex().value_or(0);
    const auto unseenBefore =
        std::int64_t(std::count_if(now.begin(), now.begin() + selected, [](const ShotResult& r) { return !r.seen; }));
    CullPass pass;
    // With ten results, four of them seen, and three unseen ones before the selected shot, the
    // pass reads total 6, at 4 and seenBefore 4. When all ten were seen it reads total 10, at 1
    // and seenBefore 0, wherever the selection stands.
    pass.total = allSeen ? count : count - seen;
    pass.at = 1 + unseenBefore;
    pass.seenBefore = allSeen ? 0 : seen;
    pass.wasLooping = viewer_ != nullptr && viewer_->state.isLooping();
    // Set before the bar is refreshed, since the refresh returns at once without a pass.
    cullPass = pass;

    if (CullPassBar* passBar = bar()) passBar->show();
    refreshCullPassBar();
    surface_.setFocus(MainViewState::Focus::viewer);
    surface_.view().setFocus(Qt::OtherFocusReason);
    surface_.syncKeyboardFocus();
    playCullShotSoon();
}

// False hands the key back to its usual handling. That covers every key outside a pass, and within
// one any action not listed, such as a list move with a key other than up or down.
bool CullPassFlow::handleCullPassAction(std::string_view action, std::string_view key) {
    if (!cullPass) return false;
    if (action == "stack.add") {
        answerCullShot(CullDecision::keep);
    } else if (action == "shot.reject") {
        answerCullShot(CullDecision::reject);
    } else if (action == "list.move" && key == "down") {
        answerCullShot(CullDecision::skip);
    } else if (action == "list.move" && key == "up") {
        goBackOne();
    } else if (action == "general.back") {
        endCullPass();
    } else {
        return false;
    }
    return true;
}

// Steps to the row just before, seen or not, whereas going forward looks for an unseen one. The
// place stays at 1 or above, and the counts keep the earlier answer. A pass must be running, which
// the caller has checked.
void CullPassFlow::goBackOne() {
    grid_->moveSelection(-1);
    cullPass->at = std::max<std::int64_t>(cullPass->at - 1, 1);
    refreshCullPassBar();
    playCullShotSoon();
}

void CullPassFlow::answerCullShot(CullDecision decision) {
    ViewerController* viewer = viewer_;
    if (!cullPass || viewer == nullptr || !viewer->state.current()) return;
    // A copy, because moving the grid's selection below can put another shot in the viewer while
    // this one is still needed for the command.
    const ShotResult shown = *viewer->state.current();
    DrawerController* drawer = drawer_;
    const std::optional<Stack> stack = drawer != nullptr ? drawer->state.currentStack() : std::nullopt;
    std::optional<TimeRange> range;
    if (decision == CullDecision::keep) {
        // Returns before anything is counted or moved, so the pass stays on this shot until a
        // stack exists or another answer is given.
        if (!stack) return surface_.showStatus(keepNeedsStack());
        range = viewer->state.markedRange();
    }

    ResultsGridController& grid = *grid_;
    // Gathered before the grid changes, as a reject takes the result and its takes out of the
    // list. A shot not found among the results goes on without takes.
    std::vector<ShotID> takes;
    const std::vector<ShotResult>& results = grid.results();
    if (const auto found =
            std::ranges::find_if(results, [&](const ShotResult& r) { return r.shot.id == shown.shot.id; });
        found != results.end())
        for (const ShotResult& take : found->takes) takes.push_back(take.shot.id);
    const int chosen = grid.selectedIndex().value_or(0);
    // Worked out before a reject shortens the list: with four results, only index 3 is the last.
    const bool atLast = chosen >= int(results.size()) - 1;

    std::vector<ShotID> answered{shown.shot.id};
    answered.insert(answered.end(), takes.begin(), takes.end());
    if (decision == CullDecision::reject) {
        // Marked in the search before the command is sent; the reply later confirms or undoes the
        // mark with the same list of shots.
        search_->rejectSent(answered);
        grid.removeShots({answered.begin(), answered.end()}, true);
    } else if (!atLast) {
        // Goes to the next unseen shot without wrapping. From index 2, with 3 and 4 seen and 5
        // unseen, the offset is 3; if none ahead is unseen it stays 1, the next row.
        int offset = 1;
        for (int index = chosen + 1; index < int(results.size()); ++index)
            if (!results[std::size_t(index)].seen) {
                offset = index - chosen;
                break;
            }
        grid.moveSelection(offset);
    }
    if (decision == CullDecision::keep) ++cullPass->kept;
    if (decision == CullDecision::reject) ++cullPass->rejected;
    // A skip moves the place on too, though it adds to neither count.
    ++cullPass->at;
    refreshCullPassBar();

    const QPointer<DrawerController> alive(drawer);
    // The command holds copies of all it needs, so it does not depend on the grid or the viewer
    // still showing this shot. The replies use the flow itself and are tied to the receiver, a
    // member that goes with it.
    studio_.call(
        receiver_,
        [shot = shown.shot.id, decision, stack = stack ? std::optional<StackID>(stack->id) : std::nullopt, range,
         takes](Studio& studio) { cullShot(studio, shot, decision, stack, range, takes); },
        [this, decision, answered, alive] {
            if (decision == CullDecision::keep && alive) {
                // The drawer is watched through both waits, for the reply and for the reload, as
                // it may be gone after either. The strip is tested for emptiness because back()
                // needs at least one cell; the last cell is the one that flashes.
                alive->reload(std::nullopt, [alive] {
                    if (alive && !alive->views.filmstrip->cells.empty())
                        flashBorder(*alive->views.filmstrip->cells.back());
                });
            } else if (decision == CullDecision::reject) {
                search_->rejectStored(answered);
            }
        },
        [this, decision, answered](const QString& sentence) {
            // Only a reject left marks in the search to undo; a failed keep or skip just shows the
            // sentence.
            if (decision == CullDecision::reject) search_->rejectFailed(answered);
            surface_.showStatus(sentence);
        });

    // Comes after the command is sent, so the last answer is stored too. Reaching the last row
    // ends the pass even if unseen shots remain above the place where it began.
    if (atLast || grid.results().empty())
        endCullPass();
    else
        playCullShotSoon();
}

void CullPassFlow::endCullPass() {
    if (!cullPass) return;
    // The pass is copied and cleared before anything else, so whatever the calls below set off
    // finds no pass running. A loop still waiting for its shot is dropped by the same test.
    const CullPass pass = *cullPass;
    cullPass.reset();
    // Looping is flipped only if it differs from how the pass found it.
    if (ViewerController* viewer = viewer_; viewer != nullptr && viewer->state.isLooping() != pass.wasLooping) {
        viewer->marks.flipLooping();
    }
    if (CullPassBar* passBar = bar()) passBar->hide();
    maximize_.restore();
    // Skipped shots are left out: three kept, two rejected and four skipped read as "Culled 5 · 3
    // kept · 2 rejected".
    surface_.showStatus("Culled " + plain(pass.kept + pass.rejected) + " · " + plain(pass.kept) + " kept · " +
                        plain(pass.rejected) + " rejected");
    surface_.setFocus(MainViewState::Focus::grid);
    surface_.view().setFocus(Qt::OtherFocusReason);
    surface_.syncKeyboardFocus();
}

void CullPassFlow::refreshCullPassBar() {
    CullPassBar* passBar = bar();
    if (!cullPass || passBar == nullptr) return;
    const CullPass& pass = *cullPass;
    // The place can run past the total, as each answer adds one: after the sixth answer of six it
    // is 7, and the bar still reads "6 of 6".
    QString progress = localeCount(std::min(pass.at, pass.total)) + " of " + localeCount(pass.total) + " · " +
                       plain(pass.kept) + " kept · " + plain(pass.rejected) + " rejected";
    if (pass.seenBefore > 0) progress += " · " + localeCount(pass.seenBefore) + " culled before";
    passBar->progress->setText(progress);
    passBar->keys->setText(cullPassHint());
}

// Asks for the keys of the grid's context although the viewer has the focus during a pass. The
// stack is named only when there is one.
QString CullPassFlow::cullPassHint() const {
    QString hint = boundChordText("stack.add", KeyContext::grid, "E") + " keep";
    if (drawer_ != nullptr && drawer_->state.currentStack())
        hint += " to " + QString::fromStdString(drawer_->state.currentStack()->name);
    return hint + " · " + boundChordText("shot.reject", KeyContext::grid, "X") + " reject · ↓ skip · ↑ back";
}

void CullPassFlow::playCullShotSoon() {
    // On the next turn, once the grid's choice has reached the viewer; a
    // shot still being staged loops when the viewer has it.
    QTimer::singleShot(0, &receiver_, [this] {
        ViewerController* viewer = viewer_;
        // An earlier wait is dropped first, so that a shot already passed by does not start
        // looping when it becomes ready. The pass is tested again as it may have ended since the
        // timer was set.
        waitingToPlay_.reset();
        if (!cullPass || viewer == nullptr || !viewer->state.current()) return;
        if (viewer->state.staged().readyShot == viewer->state.current()->shot.id)
            viewer->marks.toggleLoop();
        else
            waitingToPlay_ = viewer->state.current()->shot.id;
    });
}

// Sends the opposite of the shot's present reject state, for this shot without its takes. It
// touches neither the pass nor its counts; the explore views are reloaded once the change is
// stored.
void CullPassFlow::toggleRejectShown() {
    ViewerController* viewer = viewer_;
    if (viewer == nullptr || !viewer->state.current()) return;
    const Shot shot = viewer->state.current()->shot;
    studio_.call(
        receiver_, [id = shot.id, reject = !shot.rejected](Studio& studio) { rejectShots(studio, {id}, reject); },
        [this] {
            if (explore_) explore_->reloadExplore(false);
        },
        [this](const QString& sentence) { surface_.showStatus(sentence); });
}

// Must name the same selectors as perform, which ignores others.
bool CullPassFlow::answers(std::string_view selector) const { return selector == "startCullPass"; }

void CullPassFlow::perform(std::string_view selector, QAction&) {
    if (selector == "startCullPass") startCullPass();
}

} // namespace tarnix
