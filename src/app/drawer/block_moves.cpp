/*
 * Carries out the drawer's changes to stacks: moving blocks within or between lanes, dropping a
 * shot into a lane, and editing the target length. Each change is a call to the studio, and its
 * completion reloads the drawer before the selection is set, because places are only valid in the
 * order the reload brings. The view's hooks lead to moveBlocks and dropShot, while the target
 * field leads to commitTarget or cancelTargetEdit. Stacks and ids are captured by value, so a
 * callback does not depend on what the state holds by then.
 */
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <functional>

#include "app/drawer/drawer_controller.h"
#include "app/drawer/drawer_host.h"
#include "app/drawer/selects_filmstrip.h"
#include "app/kit/key_root.h"
#include "app/kit/theme.h"
#include "app/kit/when_edited.h"
#include "app/link/studio_link.h"
#include "core/stacks/range_arrangement.h"
#include "core/stacks/range_commands.h"
#include "core/stacks/stack_commands.h"
#include "domain/base/text.h"

namespace tarnix {

namespace {

// Return in the target field stores it, Escape puts the shown target back.
// Both are taken here: the line edit would pass them on to the work area,
// where Return keeps a shot and Escape means "back".
class TargetKeys final : public QObject {
public:
    // The field is the filter's parent, so it goes when the field goes and needs no other owner.
    TargetKeys(QLineEdit& field, std::function<void()> commit, std::function<void()> cancel)
        : QObject(&field), commit_(std::move(commit)), cancel_(std::move(cancel)) {}

protected:
    // One press arrives twice, first as a shortcut override and then as a key press. The first is
    // only claimed, which keeps window shortcuts from taking the key, and the second runs the
    // callback. Returning true hides both from the line edit; other keys pass through untouched.
    bool eventFilter(QObject*, QEvent* event) override {
        const bool override = event->type() == QEvent::ShortcutOverride;
        if (!override && event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool escape = key == Qt::Key_Escape;
        if (!escape && key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        event->accept();
        if (override) return true;
        if (escape)
            cancel_();
        else
            commit_();
        return true;
    }

private:
    std::function<void()> commit_;
    std::function<void()> cancel_;
};

} // namespace

// What this writes, typedTarget can read back: it drops the word "Target" before it looks for
// numbers. Without a stack or a target the field is empty.
QString shownTarget(const std::optional<Stack>& stack) {
    if (!stack || !stack->targetSeconds) return {};
    return QString("Target ") + formatDuration(*stack->targetSeconds).c_str();
}

// Reads one to three numbers between colons as seconds, minutes and seconds, or hours, minutes and
// seconds. "Target 1:30" gives 90 and "1:02:03" gives 3600 + 120 + 3 = 3723. Empty parts are
// skipped, so ":30" is 30 seconds. Text without a number returns a default TypedTarget, while a
// refused one is marked, so that commitTarget does not store it.
TypedTarget typedTarget(const QString& text) {
    QString rest = text;
    rest.remove("target", Qt::CaseInsensitive);
    const std::string trimmed(trimmedSpacesAndTabs(rest.toStdString()));
    std::vector<double> numbers;
    for (const QString& part : QString::fromStdString(trimmed).split(':', Qt::SkipEmptyParts)) {
        const std::optional<double> number = numberFromText(part.toStdString());
        if (!number) continue;
        // "inf" or a negative length would be stored as a target no stack
        // can meet.
        if (!std::isfinite(*number) || *number < 0) return {true, std::nullopt};
        numbers.push_back(*number);
    }
    double seconds = 0;
    switch (numbers.size()) {
    case 0:
        return {};
    case 1:
        seconds = numbers[0];
        break;
    case 2:
        seconds = numbers[0] * 60 + numbers[1];
        break;
    case 3:
        seconds = numbers[0] * 3600 + numbers[1] * 60 + numbers[2];
        break;
    default:
        seconds = numbers[0];
        break;
    }
    // Finite parts can still overflow when multiplied: 1e308 minutes in seconds is infinite.
    if (!std::isfinite(seconds)) return {true, std::nullopt};
    return {false, seconds};
}

void DrawerController::wireBlockMoves() {
    // The hooks belong to the view and hold only this guarded pointer, so a call after the
    // controller is gone does nothing.
    const QPointer<DrawerController> self(this);
    views.blocks->hooks.onMove = [self](StackBlocksView::Position from, StackBlocksView::Position to, int slot) {
        if (self) self->moveBlocks(from, to, slot);
    };
    views.blocks->hooks.onDropShot = [self](int lane, int slot, ShotID shot, double in, double out) {
        if (!self || lane < 0 || lane >= int(self->state.laneStacks().size())) return;
        const Stack stack = self->state.laneStacks()[std::size_t(lane)];
        const auto found = self->state.laneItems().find(stack.id);
        // The number of selects before the drop, which lets dropShot tell whether the slot is the
        // lane's end. A lane without listed items counts as 0.
        const int count = found != self->state.laneItems().end() ? int(found->second.size()) : 0;
        self->dropShot(stack, shot, in, out, slot, count);
    };
    whenEdited(*views.targetField, [this] { commitTarget(); });
    views.targetField->installEventFilter(new TargetKeys(
        *views.targetField, [this] { commitTarget(); }, [this] { cancelTargetEdit(); }));
}

// Moves the dragged block, or the whole selection when the block is part of it. Positions outside
// the lanes or the source's items are ignored. Within one stack the selects are reordered to the
// slot; between stacks they go to the index in the target position and the slot plays no part.
void DrawerController::moveBlocks(StackBlocksView::Position from, StackBlocksView::Position to, int slot) {
    const int lanes = int(state.laneStacks().size());
    if (from.lane < 0 || from.lane >= lanes || to.lane < 0 || to.lane >= lanes) return;
    const Stack source = state.laneStacks()[std::size_t(from.lane)];
    const Stack target = state.laneStacks()[std::size_t(to.lane)];
    const auto sourceItems = state.laneItems().find(source.id);
    if (sourceItems == state.laneItems().end() || from.index < 0 || from.index >= int(sourceItems->second.size()))
        return;

    // Selected indices belong to the current stack, so the same index in another lane must not
    // count as selected.
    const bool movesSelection = state.currentStack() && state.currentStack()->id == source.id &&
                                std::ranges::find(state.selectedIndices(), from.index) != state.selectedIndices().end();
    std::vector<RangeID> ids;
    if (movesSelection)
        for (const Item& select : state.selectedItems()) ids.push_back(select.range.id);
    else
        ids.push_back(sourceItems->second[std::size_t(from.index)].range.id);
    const int n = int(ids.size());

    // Runs last on both paths, once the reload is done and the selection is set, so the host hears
    // of the stack as it now stands.
    const auto announce = [this] {
        host_.stackChosen(state.currentStack());
        showSelectedItem();
    };
    const auto failed = [this](const QString& sentence) { status(sentence); };

    if (source.id == target.id) {
        const std::vector<int> counted = movesSelection ? state.selectedIndices() : std::vector<int>{from.index};
        // The slot counts gaps with the moved blocks still in place, while the new position counts
        // without them, so those before the slot are taken off. With A B C D E, moving B and D to
        // slot 4 gives 4 - 2 = 2, and the order becomes A C B D E.
        const int before = int(std::ranges::count_if(counted, [slot](int index) { return index < slot; }));
        const int position = std::max(slot - before, 0);
        studio_.call(
            *this,
            [ids, stack = source.id, position](Studio& service) { reorderRanges(service, ids, stack, position); },
            [this, position, n, stack = source.id, announce] {
                reload(std::nullopt, [this, position, n, stack, announce] {
                    // Another stack may have become current before the reload ended; selecting
                    // these places there would pick the wrong blocks.
                    if (state.currentStack() && state.currentStack()->id == stack && !state.items().empty()) {
                        // The moved selects now stand side by side, even if they were apart
                        // before, so a run of n from the new position covers them.
                        state.selectRun(position, n);
                        refreshBlocks();
                    }
                    announce();
                });
            },
            failed);
        return;
    }

    studio_.call(
        *this, [ids, to = target.id, at = to.index](Studio& service) { moveRanges(service, ids, to, at); },
        [this, target, at = to.index, n, announce] {
            state.expectStack(target);
            state.selectMoved(at, n);
            status(n == 1 ? "moved to " + QString::fromStdString(target.name)
                          : QString("moved %1 to %2").arg(n).arg(QString::fromStdString(target.name)));
            reload(std::nullopt, [this, target, at, n, announce] {
                // The reload finds the selection by the ids the source stack
                // had at these places; the moved selects are what is meant.
                if (state.currentStack() && state.currentStack()->id == target.id) {
                    state.selectMoved(at, n);
                    refreshBlocks();
                }
                announce();
            });
        },
        failed);
}

// Adds the shot's range to the stack and, if it was dropped before the end, moves it to its slot
// with a second call. Either way the drawer reloads once, after the last step.
void DrawerController::dropShot(const Stack& stack, ShotID shot, double in, double out, int slot, int count) {
    const auto land = [this, stack, slot] {
        state.expectStack(stack);
        reload(stack.id, [this, slot] {
            selectAndShow(slot);
            if (!views.filmstrip->cells.empty()) flashBorder(*views.filmstrip->cells.back());
        });
    };
    const auto failed = [this](const QString& sentence) { status(sentence); };
    studio_.call(
        *this,
        [id = stack.id, shot, in, out](Studio& service) { return addRange(service, id, shot, in, out, std::nullopt); },
        [this, stack, slot, count, land, failed](Range added) {
            // A new range goes to the end, so a drop there is finished: in a lane of four that is
            // slot 4. For slot 1 the range is moved, and the slot needs no correction because the
            // range comes from behind it.
            if (slot >= count) return land();
            studio_.call(
                *this,
                [range = added.id, id = stack.id, slot](Studio& service) { reorderRanges(service, {range}, id, slot); },
                land, failed);
        },
        failed);
}

// Stores the target only if the text was edited, was not refused and differs from what is stored.
// A target of 90.7 seconds shows as "Target 1:30", so Return without an edit would otherwise store
// 90. Clearing the field gives no seconds and so takes the target away.
void DrawerController::commitTarget() {
    if (!state.currentStack()) return;
    const TypedTarget typed = typedTarget(views.targetField->text());
    // Left as shown, the text rounds the stored target down to whole
    // seconds: it must not store the rounded value. The field shows the
    // target again, as a reload while it was typed in may have changed it.
    if (views.targetField->isModified() && !typed.refused && typed.seconds != state.currentStack()->targetSeconds)
        setTarget(*state.currentStack(), typed.seconds);
    else
        views.targetField->setText(shownTarget(state.currentStack()));
    // Ended by a click elsewhere, the editing leaves the keyboard where the
    // click put it.
    if (!views.targetField->hasFocus()) return;
    // Giving the keyboard back ends the editing a second time.
    const QSignalBlocker quiet(views.targetField);
    refocusContent(*views.targetField);
}

void DrawerController::cancelTargetEdit() {
    // Giving the keyboard back ends the editing, and that signal would run commitTarget; it is
    // held back so that Escape never stores.
    const QSignalBlocker quiet(views.targetField);
    views.targetField->setText(shownTarget(state.currentStack()));
    refocusContent(*views.targetField);
}

// Reloads on failure as well, so the field returns to the target that is really stored instead of
// keeping the typed one.
void DrawerController::setTarget(const Stack& stack, std::optional<double> seconds) {
    const auto after = [this] { reload(); };
    studio_.call(
        *this, [id = stack.id, seconds](Studio& service) { setStackTarget(service, id, seconds); }, after,
        [after](const QString&) { after(); });
}

} // namespace tarnix
