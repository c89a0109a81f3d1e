#include <algorithm>
#include <unordered_map>

#include "app/drawer/drawer_controller.h"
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
    ++reloadsRunning;
    auto notes = std::make_shared<ReloadNotes>();
    notes->selecting = selecting;
    notes->done = std::move(done);
    if (currentStack) notes->previous = currentStack->id;
    for (int index : selectedIndices)
        if (const std::optional<Item> found = item(index)) notes->selected.push_back(found->range.id);
    if (selectedIndex)
        if (const std::optional<Item> found = item(*selectedIndex)) notes->lead = found->range.id;

    if (!project) {
        stacks.clear();
        items.clear();
        currentStack.reset();
        refreshChrome();
        --reloadsRunning;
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
    const bool takingUp = !selecting && !(currentStack && currentStack->projectID == *project);
    studio.call(
        *this,
        [project = *project, takingUp](Studio& service) {
            Read read{tarnix::stacks(service, project), std::nullopt};
            if (takingUp) read.latest = emptyOnFailure([&] { return latestStack(service, project); });
            return read;
        },
        [this, notes, project = *project](Read read) {
            stacks = std::move(read.stacks);
            notes->latest = read.latest;
            if (!stacks.empty()) return reloadStacks(notes, stacks);
            // Only a project that really has no stack gets its first.
            studio.call(
                *this, [project](Studio& service) { return createStack(service, project, "Stack 1"); },
                [this, notes](Stack created) {
                    stacks = {std::move(created)};
                    reloadStacks(notes, stacks);
                },
                [this, notes](const QString&) { reloadStacks(notes, stacks); });
        },
        // A failed read keeps the stacks and lanes the drawer had: taking it
        // for an empty project would add a stack at every failure.
        [this, notes](const QString&) { reloadStacks(notes, stacks); });
}

void DrawerController::reloadStacks(std::shared_ptr<ReloadNotes> notes, std::vector<Stack> read) {
    std::optional<StackID> wanted = notes->latest;
    if (notes->selecting)
        wanted = notes->selecting;
    else if (currentStack && !notes->latest)
        wanted = currentStack->id;
    const auto chosen = std::ranges::find_if(read, [&](const Stack& stack) { return stack.id == wanted; });
    currentStack = chosen != read.end() ? std::optional<Stack>(*chosen)
                                        : (read.empty() ? std::nullopt : std::optional<Stack>(read.front()));

    std::vector<Stack> lanes;
    for (const Stack& lane : laneStacks) {
        const auto fresh = std::ranges::find_if(read, [&](const Stack& stack) { return stack.id == lane.id; });
        if (fresh != read.end()) lanes.push_back(*fresh);
    }
    if (currentStack && std::ranges::none_of(lanes, [&](const Stack& lane) { return lane.id == currentStack->id; })) {
        if (notes->selecting)
            lanes = {*currentStack};
        else
            lanes.push_back(*currentStack);
    }
    if (lanes.empty() && currentStack) lanes = {*currentStack};
    laneStacks = lanes;
    notes->lanes = std::move(lanes);
    laneItems.clear();
    reloadLanes(std::move(notes), 0);
}

void DrawerController::reloadLanes(std::shared_ptr<ReloadNotes> notes, std::size_t lane) {
    if (lane >= notes->lanes.size()) return finishReload(notes);
    const StackID id = notes->lanes[lane].id;
    studio.call(
        *this, [id](Studio& service) { return tarnix::items(service, id); },
        [this, notes, lane, id](std::vector<Item> read) {
            laneItems[id] = std::move(read);
            reloadLanes(notes, lane + 1);
        },
        [this, notes, lane, id](const QString&) {
            laneItems[id] = {};
            reloadLanes(notes, lane + 1);
        });
}

void DrawerController::finishReload(const std::shared_ptr<ReloadNotes>& notes) {
    const auto lane = currentStack ? laneItems.find(currentStack->id) : laneItems.end();
    items = lane != laneItems.end() ? lane->second : std::vector<Item>{};

    const std::optional<StackID> now = currentStack ? std::optional<StackID>(currentStack->id) : std::nullopt;
    if (now == notes->previous && !notes->selected.empty()) {
        std::unordered_map<RangeID, int> places;
        for (int index = int(items.size()) - 1; index >= 0; --index) places[items[std::size_t(index)].range.id] = index;
        std::vector<int> found;
        for (const RangeID id : notes->selected)
            if (const auto place = places.find(id); place != places.end()) found.push_back(place->second);
        // A select that went leaves the selection where it was.
        if (found.size() == notes->selected.size()) {
            std::ranges::sort(found);
            const auto lead = notes->lead ? places.find(*notes->lead) : places.end();
            selectedIndices = found;
            selectedIndex = lead != places.end() ? lead->second : found.back();
            anchorIndex = found.front();
        }
    }
    const int count = int(items.size());
    if (selectedIndex && *selectedIndex >= count)
        selectedIndex = count == 0 ? std::nullopt : std::optional<int>(count - 1);
    std::erase_if(selectedIndices, [count](int index) { return index < 0 || index >= count; });
    if (!selectedIndex) {
        selectedIndices.clear();
    } else if (std::ranges::find(selectedIndices, *selectedIndex) == selectedIndices.end()) {
        selectedIndices.push_back(*selectedIndex);
        std::ranges::sort(selectedIndices);
    }
    refreshChrome();
    if (onSelectStack) onSelectStack(currentStack);
    --reloadsRunning;
    if (notes->done) notes->done();
}

void DrawerController::reloadKeepingItem(std::function<void()> done) {
    std::optional<RangeID> kept;
    if (selectedIndex)
        if (const std::optional<Item> shown = item(*selectedIndex)) kept = shown->range.id;
    reload(std::nullopt, [this, kept, done = std::move(done)] {
        if (kept) {
            const auto found =
                std::ranges::find_if(items, [&](const Item& select) { return select.range.id == *kept; });
            if (found != items.end()) select(int(found - items.begin()));
        }
        if (done) done();
    });
}

void DrawerController::switchLane(int offset) {
    if (laneStacks.size() < 2 || !currentStack) return;
    const std::optional<int> lane = laneIndex(currentStack->id);
    if (!lane) return;
    const int target = std::clamp(*lane + offset, 0, int(laneStacks.size()) - 1);
    if (target == *lane) return;
    const Stack& stack = laneStacks[std::size_t(target)];
    const auto found = laneItems.find(stack.id);
    const int count = found != laneItems.end() ? int(found->second.size()) : 0;
    const int index = count == 0 || !selectedIndex ? 0 : std::min(*selectedIndex, count - 1);
    const QString name = QString::fromStdString(stack.name);
    selectInLane({target, index}, StackBlocksView::SelectMode::replace);
    status(name);
}

void DrawerController::moveSelection(int offset, bool extending) {
    if (items.empty()) return;
    const int target = std::clamp(selectedIndex.value_or(-1) + offset, 0, int(items.size()) - 1);
    if (extending)
        extendSelection(target, true);
    else
        select(target);
    if (onSelectItem) onSelectItem(selectedIndex ? item(*selectedIndex) : std::nullopt);
}

} // namespace tarnix
