/*
 * Carries out the drawer's commands on stacks and their selects, from naming and switching to
 * reordering, trimming and previewing. An edit copies the ids it needs out of state, hands the
 * work to studio_.call and comes back in a callback, usually through a reload that then shows an
 * item. Changes to the view alone, such as the mode or a preview, update state first and then call
 * refreshChrome, which reads it. The menu built by selectsMenu leads mostly back into these
 * methods.
 */
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <algorithm>
#include <filesystem>

#include "app/drawer/drawer_controller.h"
#include "app/drawer/drawer_host.h"
#include "app/drawer/stack_list.h"
#include "app/drawer/stack_progress_view.h"
#include "app/keys/bound_chord.h"
#include "app/kit/block_action.h"
#include "app/kit/segmented_control.h"
#include "app/kit/theme.h"
#include "app/link/studio_link.h"
#include "core/stacks/range_arrangement.h"
#include "core/stacks/stack_commands.h"

namespace tarnix {

namespace {

std::vector<RangeID> rangeIDsOf(const std::vector<StackItem>& selects) {
    std::vector<RangeID> ids;
    for (const StackItem& select : selects) ids.push_back(select.range.id);
    return ids;
}

} // namespace

void DrawerController::modeChanged(int segment) {
    // Segment 0 is equal, and whatever other number arrives counts as proportional. The mode is
    // stored first because refreshChrome passes it on to the blocks.
    state.setMode(segment == 0 ? Mode::equal : Mode::proportional);
    refreshChrome();
}

// A clicked row wins over the table's selection; without one, the first selected row is used. A
// row outside the stack list, or no row at all, ends here without an edit.
void DrawerController::renameSelected(std::optional<int> clickedRow) {
    std::optional<int> row = clickedRow;
    if (!row) {
        const std::vector<int> chosen = views.table->selectedRows();
        if (!chosen.empty()) row = chosen.front();
    }
    if (row && *row >= 0 && *row < int(state.stacks().size())) beginRename(*row);
}

void DrawerController::newStack() {
    if (!state.project()) return;
    // The number is the stack count plus one: with three stacks the new one is called "Stack 4".
    const std::string name = "Stack " + std::to_string(state.stacks().size() + 1);
    studio_.call(
        *this, [project = *state.project(), name](Studio& service) { return createStack(service, project, name); },
        [this](Stack created) {
            // Indices selected in the old stack would point at other items in the new one, so they
            // go before the reload. Renaming waits for the reload's callback, since
            // renameCurrentStack looks the stack up in state.
            state.clearSelection();
            reload(created.id, [this] { renameCurrentStack(); });
        },
        [](const QString&) {});
}

void DrawerController::renameCurrentStack() {
    if (!state.currentStack()) return;
    const auto found =
        std::ranges::find_if(state.stacks(), [&](const Stack& stack) { return stack.id == state.currentStack()->id; });
    if (found == state.stacks().end()) return;
    const int row = int(found - state.stacks().begin());
    if (!state.isExpanded()) host_.toggleExpanded();
    beginRename(row);
}

// Opens the name field in the table for one stack. A row number indexes both the table and
// state.stacks(), so a table whose row count differs is reloaded before the row is checked.
void DrawerController::beginRename(int row) {
    if (views.table->rows->rowCount() != int(state.stacks().size())) reloadTable();
    if (row < 0 || row >= views.table->rows->rowCount()) return;
    const QModelIndex index = views.table->rows->index(row);
    views.table->scrollTo(index);
    // Marked before the field opens: refreshSummaries leaves the table alone during a rename, as a
    // reload would take the field away. onEndEditing clears the mark and refreshes the chrome,
    // which lets the table reload again.
    state.startRenaming(state.stacks()[std::size_t(row)].id);
    const QPointer<DrawerController> self(this);
    views.table->cellDelegate->onEndEditing = [self] {
        if (!self) return;
        self->state.stopRenaming();
        self->refreshChrome();
    };
    views.table->edit(index);
    if (auto* field = qobject_cast<QLineEdit*>(views.table->indexWidget(index))) {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    }
}

// Switches stacks while keeping a selection per stack. The order matters: the old selection is
// remembered while its stack is still current, then cleared, and the target's own is restored once
// its items are loaded. Choosing the current stack again returns early and leaves the selection as
// it is.
void DrawerController::selectStack(int index) {
    if (index < 0 || index >= int(state.stacks().size())) return;
    const Stack target = state.stacks()[std::size_t(index)];
    if (state.currentStack()) {
        if (target.id == state.currentStack()->id) return;
        state.rememberSelection();
    }
    state.clearSelection();
    reload(target.id, [this, id = target.id] {
        if (!state.restoreSelection(id)) return;
        refreshBlocks();
        showSelectedItem();
    });
}

void DrawerController::selectAndShow(std::optional<int> lead) {
    // Clamps the old position to the reloaded list. If the lead was 4 and three items remain,
    // min(4, 2) selects 2, the new last one; the inner max keeps the bound from falling to -1 on
    // an empty list.
    if (lead) select(std::min(*lead, std::max(int(state.items().size()) - 1, 0)));
    showSelectedItem();
}

void DrawerController::moveSelectedItems(int offset) {
    // Without a target from state nothing is sent. On success the reload comes before
    // showSelectedItem, so the item shown is read from the fresh list.
    const std::optional<int> target = state.reorderTarget(offset);
    if (!target) return;
    const std::vector<RangeID> ids = rangeIDsOf(state.selectedItems());
    studio_.call(
        *this,
        [ids, stack = state.currentStack()->id, target = *target](Studio& service) {
            reorderRanges(service, ids, stack, target);
        },
        [this] { reload(std::nullopt, [this] { showSelectedItem(); }); },
        [this](const QString& sentence) { status(sentence); });
}

void DrawerController::removeSelectedItems() {
    if (state.selectedIndices().empty()) return;
    // Read before the call, because the reload that follows replaces the items this position
    // refers to. The same follow-up runs on success and on failure, and a failure puts out no
    // message.
    const std::optional<int> lead = state.selectedIndices().front();
    const std::vector<RangeID> ids = rangeIDsOf(state.selectedItems());
    const auto after = [this, lead] { reload(std::nullopt, [this, lead] { selectAndShow(lead); }); };
    studio_.call(
        *this, [ids](Studio& service) { removeRanges(service, ids); }, after, [after](const QString&) { after(); });
}

void DrawerController::claimSelectedItems() {
    std::vector<RangeID> candidates;
    // Selects whose range has no moment are left out of the request and of the count: five
    // selected, two of them with a moment, report "2 made yours".
    for (const Item& select : state.selectedItems())
        if (select.range.moment) candidates.push_back(select.range.id);
    if (candidates.empty()) return status("already yours");
    studio_.call(
        *this, [candidates](Studio& service) { claimRanges(service, candidates); },
        [this, count = candidates.size()] {
            reload();
            status(count == 1 ? QString("made yours") : QString("%1 made yours").arg(count));
        },
        [this](const QString& sentence) { status(sentence); });
}

void DrawerController::moveToStack(int index) {
    const std::vector<RangeID> ids = rangeIDsOf(state.selectedItems());
    // The empty check has to come before front() below, which needs at least one selected index.
    // The index is checked again here because a menu entry carries the one from when the menu was
    // built.
    if (ids.empty() || !state.currentStack() || index < 0 || index >= int(state.stacks().size())) return;
    const Stack target = state.stacks()[std::size_t(index)];
    if (target.id == state.currentStack()->id) return;
    const std::optional<int> lead = state.selectedIndices().front();
    studio_.call(
        *this, [ids, to = target.id](Studio& service) { moveRanges(service, ids, to, std::nullopt); },
        [this, lead, count = ids.size(), name = QString::fromStdString(target.name)] {
            reload(std::nullopt, [this, lead] { selectAndShow(lead); });
            status(count == 1 ? "moved to " + name : QString("moved %1 to %2").arg(count).arg(name));
        },
        [this](const QString& sentence) { status(sentence); });
}

void DrawerController::previewFromSelection(int index, bool fromSelection) {
    if (state.items().empty()) return;
    // The index argument counts just when fromSelection is false. Otherwise the preview starts at
    // the selected item, or at the first when none is selected.
    const int start = fromSelection ? state.selectedIndex().value_or(0) : index;
    // State goes first so that refreshChrome already draws the blocks in proportion to time. The
    // mode control stays disabled until endPreview.
    state.startPreviewing();
    views.modeControl->setEnabled(false);
    refreshChrome();
    host_.preview(state.items(), start);
}

void DrawerController::goToSourceShot() {
    if (const std::optional<Item> shown = state.selectedItem()) host_.revealSource(*shown);
}

void DrawerController::trim(bool out, bool later, const std::optional<StepSize>& step) {
    // One frame, else the large step: its frames at each select's rate, or
    // its seconds.
    std::vector<RangeChange> changes = state.trims(out, later, [&step](double frame) {
        // Without a step the edge moves by one frame. A step of 10 frames where a frame lasts 0.04
        // seconds gives 0.4 seconds; a step in seconds is used as given, whatever the rate.
        if (!step) return frame;
        if (const auto* frames = std::get_if<StepSize::Frames>(&step->value)) return double(frames->count) * frame;
        return std::get<StepSize::Seconds>(step->value).value;
    });
    if (changes.empty()) return;
    storeTrims(std::move(changes));
}

void DrawerController::storeTrims(std::vector<RangeChange> changes) {
    // Runs after a failure too, so that the view is loaded afresh whether or not the change was
    // stored.
    const auto after = [this] { reload(std::nullopt, [this] { showSelectedItem(); }); };
    studio_.call(
        *this, [changes = std::move(changes)](Studio& service) { setRanges(service, changes); }, after,
        [this, after](const QString& sentence) {
            status(sentence);
            after();
        });
}

void DrawerController::setPreviewElapsed(double seconds, int itemIndex) {
    views.progress->elapsed = seconds;
    views.progress->update();
    views.blocks->setPlayhead(seconds);
    views.timeLabel->setText(drawerTimeText(seconds, views.progress->total, true));
    // Selecting rebuilds the lanes through refreshBlocks, so it is done when playback enters
    // another item and not on each time update.
    if (!state.selectedIndex() || *state.selectedIndex() != itemIndex) select(itemIndex);
}

void DrawerController::endPreview() {
    // Stopping first lets refreshChrome put the blocks back into the chosen mode. The elapsed time
    // is also cleared before that call, because the time label is written from it.
    state.stopPreviewing();
    views.modeControl->setEnabled(true);
    views.blocks->setPlayhead(std::nullopt);
    views.progress->elapsed = 0;
    views.progress->update();
    refreshChrome();
}

// Builds the menu for the selected items and hands its ownership to the caller. With nothing
// selected it returns null, which the caller has to expect.
std::unique_ptr<QMenu> DrawerController::selectsMenu() {
    const std::vector<Item> chosen = state.selectedItems();
    if (chosen.empty()) return nullptr;
    const bool one = chosen.size() == 1;
    const QString count = QString::number(chosen.size());
    // One select is named by its file without the extension, so "shot12.mov" gives "shot12";
    // several are named by their number.
    const QString label =
        one ? QString::fromStdString(std::filesystem::path(chosen.front().clip.filename).stem().string())
            : count + " selects";
    auto menu = std::make_unique<QMenu>();
    // Entries hold a guarded pointer, so one triggered after the controller is gone does nothing.
    const QPointer<DrawerController> self(this);
    const auto add = [&](QMenu& into, const QString& title, std::function<void(DrawerController&)> run,
                         const char* action) {
        QAction* entry = into.addAction(title);
        auto* block = new BlockAction(*entry, [self, run = std::move(run)] {
            if (self) run(*self);
        });
        entry->setData(QVariant::fromValue(static_cast<QObject*>(block)));
        // A null action, as for the stacks in the submenu, gets no shortcut. Neither does an
        // action without a chord, or one whose chord has no menu form.
        if (action != nullptr)
            if (const std::optional<KeyChord> chord = boundChord(action, KeyContext::stack))
                if (const std::optional<QKeySequence> keys = chord->menuKeyEquivalent()) entry->setShortcut(*keys);
        return entry;
    };
    if (one) {
        add(
            *menu, "Preview from Here", [](DrawerController& d) { d.previewFromSelection(0, true); }, "stack.preview");
        add(
            *menu, "Open Source Shot", [](DrawerController& d) { d.goToSourceShot(); }, "stack.revealSource");
        // This entry carries the shot from when the menu was built, while the two above read the
        // selection when they run.
        add(
            *menu, "More Like This", [shot = chosen.front().shot](DrawerController& d) { d.host_.searchLike(shot); },
            "shot.moreLike");
        menu->addSeparator();
    }
    if (state.currentStack() &&
        std::ranges::any_of(state.stacks(), [&](const Stack& s) { return s.id != state.currentStack()->id; })) {
        QMenu* move = menu->addMenu(one ? QString("Move to Stack") : "Move " + count + " to Stack");
        // Numbers follow the place in the full list, so skipping the current stack leaves a gap:
        // with three stacks and the second current, the entries read 1 and 3.
        for (std::size_t index = 0; index < state.stacks().size(); ++index) {
            if (state.stacks()[index].id == state.currentStack()->id) continue;
            add(
                *move, QString("%1  %2").arg(index + 1).arg(QString::fromStdString(state.stacks()[index].name)),
                [index](DrawerController& d) { d.moveToStack(int(index)); }, nullptr);
        }
    }
    add(
        *menu, "Show in File Manager", [](DrawerController& d) { d.host_.revealInFileManager(); }, "clip.reveal");
    // One select with a moment is enough for the entry to appear, since claimSelectedItems passes
    // over the others.
    if (std::ranges::any_of(chosen, [](const Item& select) { return select.range.moment.has_value(); }))
        add(
            *menu, one ? QString("Make Mine") : "Make " + count + " Mine",
            [](DrawerController& d) { d.claimSelectedItems(); }, "stack.claim");
    menu->addSeparator();
    add(
        *menu, "Remove " + label, [](DrawerController& d) { d.removeSelectedItems(); }, "stack.remove");
    return menu;
}

} // namespace tarnix
