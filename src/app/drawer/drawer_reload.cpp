#include <algorithm>

#include "app/drawer/drawer_controller.h"
#include "app/drawer/drawer_host.h"
#include "app/kit/library_readings.h"
#include "app/link/studio_link.h"
#include "core/stacks/export_timeline.h"
#include "core/stacks/stack_commands.h"

namespace tarnix {

// What a reload notes at its start, and the lanes it reads.
struct DrawerController::ReloadNotes {
    std::optional<StackID> selecting;
    // Where a drawer without a stack of this project takes up.
    std::optional<StackID> latest;
    std::optional<StackID> previous;
    std::vector<RangeID> selected;
    std::optional<RangeID> lead;
    std::vector<Stack> lanes;
    std::function<void()> done;
};

void DrawerController::reload(std::optional<StackID> selecting, std::function<void()> done) {
    ++running.reloads;
    auto notes = std::make_shared<ReloadNotes>();
    notes->selecting = selecting;
    notes->done = std::move(done);
    if (state.currentStack()) notes->previous = state.currentStack()->id;
    for (const Item& select : state.selectedItems()) notes->selected.push_back(select.range.id);
    if (const std::optional<Item> lead = state.selectedItem()) notes->lead = lead->range.id;

    if (!state.project()) {
        state.dropStacks();
        refreshChrome();
        --running.reloads;
        if (notes->done) notes->done();
        return;
    }
    struct Read {
        std::vector<Stack> stacks;
        std::optional<StackID> latest;
    };
    // Without a stack of this project yet (the first reload after a launch,
    // or another project), the first stack in the list would be one the
    // editor may not have worked in since: keeps would go where they did
    // not choose. The stack they last kept into is where they left off.
    const bool takingUp = !selecting && !(state.currentStack() && state.currentStack()->projectID == *state.project());
    studio_.call(
        *this,
        [project = *state.project(), takingUp](Studio& service) {
            Read read{tarnix::stacks(service, project), std::nullopt};
            // Only a project that really has no stack gets its first, in
            // the same turn as the read: reloads overlap (a switch, an
            // import's refresh, another window) and each would find none.
            if (read.stacks.empty())
                if (const auto first =
                        emptyOnFailure([&] { return std::optional(createFirstStack(service, project, "Stack 1")); }))
                    read.stacks.push_back(*first);
            if (takingUp) read.latest = emptyOnFailure([&] { return latestStack(service, project); });
            return read;
        },
        [this, notes](Read read) {
            notes->latest = read.latest;
            reloadStacks(notes, std::move(read.stacks));
        },
        // A failed read keeps the stacks and lanes the drawer had: taking it
        // for an empty project would add a stack at every failure.
        [this, notes](const QString&) { reloadStacks(notes, state.stacks()); });
}

void DrawerController::reloadStacks(std::shared_ptr<ReloadNotes> notes, std::vector<Stack> read) {
    state.takeStacks(std::move(read), notes->selecting, notes->latest);
    notes->lanes = state.laneStacks();
    reloadLanes(std::move(notes), 0);
}

void DrawerController::reloadLanes(std::shared_ptr<ReloadNotes> notes, std::size_t lane) {
    if (lane >= notes->lanes.size()) return finishReload(notes);
    const StackID id = notes->lanes[lane].id;
    studio_.call(
        *this, [id](Studio& service) { return tarnix::items(service, id); },
        [this, notes, lane, id](std::vector<Item> read) {
            state.takeLaneItems(id, std::move(read));
            reloadLanes(notes, lane + 1);
        },
        [this, notes, lane, id](const QString&) {
            state.takeLaneItems(id, {});
            reloadLanes(notes, lane + 1);
        });
}

void DrawerController::finishReload(const std::shared_ptr<ReloadNotes>& notes) {
    state.settleSelection(notes->previous, notes->selected, notes->lead);
    refreshChrome();
    host_.stackChosen(state.currentStack());
    --running.reloads;
    if (notes->done) notes->done();
}

void DrawerController::reloadKeepingItem(std::function<void()> done) {
    std::optional<RangeID> kept;
    if (const std::optional<Item> shown = state.selectedItem()) kept = shown->range.id;
    reload(std::nullopt, [this, kept, done = std::move(done)] {
        if (kept) {
            const auto found =
                std::ranges::find_if(state.items(), [&](const Item& select) { return select.range.id == *kept; });
            if (found != state.items().end()) select(int(found - state.items().begin()));
        }
        if (done) done();
    });
}

void DrawerController::switchLane(int offset) {
    if (state.laneStacks().size() < 2 || !state.currentStack()) return;
    const std::optional<int> lane = state.laneIndex(state.currentStack()->id);
    if (!lane) return;
    const int target = std::clamp(*lane + offset, 0, int(state.laneStacks().size()) - 1);
    if (target == *lane) return;
    const Stack& stack = state.laneStacks()[std::size_t(target)];
    const auto found = state.laneItems().find(stack.id);
    const int count = found != state.laneItems().end() ? int(found->second.size()) : 0;
    const int index = count == 0 || !state.selectedIndex() ? 0 : std::min(*state.selectedIndex(), count - 1);
    const QString name = QString::fromStdString(stack.name);
    selectInLane({target, index}, BlockSelect::replace);
    status(name);
}

void DrawerController::moveSelection(int offset, bool extending) {
    if (state.items().empty()) return;
    const int target = std::clamp(state.selectedIndex().value_or(-1) + offset, 0, int(state.items().size()) - 1);
    select(target, extending ? BlockSelect::extend : BlockSelect::replace);
    showSelectedItem();
}

} // namespace tarnix
