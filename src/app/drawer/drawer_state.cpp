#include "app/drawer/drawer_state.h"

#include <algorithm>
#include <cmath>

namespace tarnix {

namespace {

double frameDurationOf(const StackItem& select) { return select.clip.fps > 0 ? 1.0 / select.clip.fps : 1.0 / 30; }

bool sameStack(const Stack& a, const Stack& b) { return a.id == b.id; }

} // namespace

double trimmedPoint(double in, double out, double f, double clipDuration, bool movingOut, double move) {
    const auto whole = [](double x) { return std::round(x); };
    if (!movingOut) return std::max(std::min(f * whole((in + move) / f), out - f), 0.0);
    double moved = f * whole((out + move) / f);
    // A photo keeps no duration: only a clip that has one ends somewhere.
    if (clipDuration > 0) moved = std::min(moved, clipDuration);
    return std::max(moved, in + f);
}

int drawerOpenHeight(int lanes, std::optional<double> stored) {
    if (stored) return int(std::lround(std::max(*stored, 200.0)));
    if (lanes < 2) return 284;
    return 180 + std::min(84 * lanes + 6 * (lanes - 1), 300);
}

int drawerLanesHeight(int lanes, std::optional<double> stored) {
    if (stored) return int(std::max(*stored - 144, 72.0));
    const int n = std::max(1, lanes);
    return lanes < 2 ? 104 : std::min(84 * n + 6 * (n - 1), 300);
}

void DrawerState::select(std::optional<int> index, BlockSelect how) {
    const bool inside = index && *index >= 0 && *index < int(items.size());
    if (how == BlockSelect::extend && inside) return extendSelection(*index);
    if (how == BlockSelect::toggle && inside) return toggleSelection(*index);
    if (how != BlockSelect::replace) return;
    if (!inside) {
        selectedIndex.reset();
        selectedIndices.clear();
        anchorIndex.reset();
        return;
    }
    selectedIndex = *index;
    selectedIndices = {*index};
    anchorIndex = *index;
}

void DrawerState::extendSelection(int index) {
    const std::optional<int> anchor = anchorIndex ? anchorIndex : selectedIndex;
    if (!anchor) return select(index);
    selectedIndices.clear();
    for (int at = std::min(index, *anchor); at <= std::max(index, *anchor); ++at) selectedIndices.push_back(at);
    selectedIndex = index;
}

void DrawerState::toggleSelection(int index) {
    if (const auto found = std::ranges::find(selectedIndices, index); found != selectedIndices.end()) {
        selectedIndices.erase(found);
        if (selectedIndex == index)
            selectedIndex = selectedIndices.empty() ? std::nullopt : std::optional<int>(selectedIndices.back());
    } else {
        selectedIndices.push_back(index);
        std::ranges::sort(selectedIndices);
        selectedIndex = index;
    }
    anchorIndex = index;
}

DrawerState::LaneChoice DrawerState::selectInLane(int lane, int index, BlockSelect how) {
    if (lane < 0 || lane >= int(laneStacks.size())) return LaneChoice::outside;
    const Stack& chosen = laneStacks[std::size_t(lane)];
    if (currentStack && currentStack->id == chosen.id) {
        select(index, how);
        return LaneChoice::sameStack;
    }
    currentStack = chosen;
    const auto found = laneItems.find(chosen.id);
    items = found != laneItems.end() ? found->second : std::vector<Item>{};
    select(index);
    return LaneChoice::otherStack;
}

void DrawerState::selectRun(int first, int count) {
    if (items.empty()) return;
    const int last = std::min(first + count - 1, int(items.size()) - 1);
    first = std::min(first, int(items.size()) - 1);
    selectedIndices.clear();
    for (int index = first; index <= last; ++index) selectedIndices.push_back(index);
    selectedIndex = last;
    anchorIndex = first;
}

std::vector<DrawerState::Item> DrawerState::selectedItems() const {
    std::vector<Item> chosen;
    for (int index : selectedIndices)
        if (index >= 0 && index < int(items.size())) chosen.push_back(items[std::size_t(index)]);
    return chosen;
}

std::optional<DrawerState::Item> DrawerState::item(int index) const {
    if (index < 0 || index >= int(items.size())) return std::nullopt;
    return items[std::size_t(index)];
}

std::optional<DrawerState::Item> DrawerState::selectedItem() const {
    return selectedIndex ? item(*selectedIndex) : std::nullopt;
}

int DrawerState::itemIndexAt(double seconds) const {
    double before = 0;
    for (std::size_t index = 0; index < items.size(); ++index) {
        const double duration = items[index].range.range.end - items[index].range.range.start;
        if (seconds < before + duration) return int(index);
        before += duration;
    }
    return items.empty() ? 0 : int(items.size()) - 1;
}

std::optional<int> DrawerState::laneIndex(StackID stack) const {
    const auto found = std::ranges::find_if(laneStacks, [&](const Stack& lane) { return lane.id == stack; });
    if (found == laneStacks.end()) return std::nullopt;
    return int(found - laneStacks.begin());
}

void DrawerState::rememberSelection() {
    if (currentStack) remembered_[currentStack->id] = {selectedIndices, selectedIndex};
}

bool DrawerState::restoreSelection(StackID stack) {
    const auto found = remembered_.find(stack);
    if (found == remembered_.end()) return false;
    const int count = int(items.size());
    selectedIndices.clear();
    for (int index : found->second.indices)
        if (index >= 0 && index < count) selectedIndices.push_back(index);
    const std::optional<int> lead = found->second.lead;
    if (lead && *lead >= 0 && *lead < count)
        selectedIndex = lead;
    else
        selectedIndex = selectedIndices.empty() ? std::nullopt : std::optional<int>(selectedIndices.back());
    anchorIndex = selectedIndices.empty() ? std::nullopt : std::optional<int>(selectedIndices.front());
    return true;
}

void DrawerState::takeStacks(std::vector<Stack> read, std::optional<StackID> selecting, std::optional<StackID> latest) {
    stacks = std::move(read);
    std::optional<StackID> wanted = latest;
    if (selecting)
        wanted = selecting;
    else if (currentStack && !latest)
        wanted = currentStack->id;
    const auto chosen = std::ranges::find_if(stacks, [&](const Stack& stack) { return stack.id == wanted; });
    currentStack = chosen != stacks.end() ? std::optional<Stack>(*chosen)
                                          : (stacks.empty() ? std::nullopt : std::optional<Stack>(stacks.front()));

    std::vector<Stack> lanes;
    for (const Stack& lane : laneStacks) {
        const auto fresh = std::ranges::find_if(stacks, [&](const Stack& stack) { return stack.id == lane.id; });
        if (fresh != stacks.end()) lanes.push_back(*fresh);
    }
    if (currentStack && std::ranges::none_of(lanes, [&](const Stack& lane) { return lane.id == currentStack->id; })) {
        if (selecting)
            lanes = {*currentStack};
        else
            lanes.push_back(*currentStack);
    }
    laneStacks = std::move(lanes);
    laneItems.clear();
}

void DrawerState::settleSelection(std::optional<StackID> previous, const std::vector<RangeID>& selected,
                                  std::optional<RangeID> lead) {
    const auto lane = currentStack ? laneItems.find(currentStack->id) : laneItems.end();
    items = lane != laneItems.end() ? lane->second : std::vector<Item>{};

    const std::optional<StackID> now = currentStack ? std::optional<StackID>(currentStack->id) : std::nullopt;
    if (now == previous && !selected.empty()) {
        std::unordered_map<RangeID, int> places;
        for (int index = int(items.size()) - 1; index >= 0; --index) places[items[std::size_t(index)].range.id] = index;
        std::vector<int> found;
        for (const RangeID id : selected)
            if (const auto place = places.find(id); place != places.end()) found.push_back(place->second);
        // A select that went leaves the selection where it was.
        if (found.size() == selected.size()) {
            std::ranges::sort(found);
            const auto leading = lead ? places.find(*lead) : places.end();
            selectedIndices = found;
            selectedIndex = leading != places.end() ? leading->second : found.back();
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
}

bool DrawerState::showLanes(std::vector<Stack> lanes) {
    if (lanes.empty() || std::ranges::equal(lanes, laneStacks, sameStack)) return false;
    laneStacks = std::move(lanes);
    if (!currentStack ||
        std::ranges::none_of(laneStacks, [&](const Stack& lane) { return lane.id == currentStack->id; })) {
        currentStack = laneStacks.front();
        selectedIndex.reset();
    }
    return true;
}

std::vector<RangeChange> DrawerState::trims(bool out, bool later,
                                            const std::function<double(double frame)>& step) const {
    std::vector<RangeChange> changes;
    for (const Item& select : selectedItems()) {
        const double f = frameDurationOf(select);
        const double move = step ? step(f) : f;
        const double by = later ? move : -move;
        const double in = select.range.range.start;
        const double outPoint = select.range.range.end;
        RangeChange change{select.range.id, in, outPoint};
        if (out)
            change.out = trimmedPoint(in, outPoint, f, select.clip.duration, true, by);
        else
            change.in = trimmedPoint(in, outPoint, f, select.clip.duration, false, by);
        changes.push_back(change);
    }
    return changes;
}

std::optional<int> DrawerState::reorderTarget(int offset) const {
    if (!currentStack || selectedIndices.empty()) return std::nullopt;
    const int first = selectedIndices.front();
    const int count = int(selectedIndices.size());
    const int target = std::max(std::min(first + offset, int(items.size()) - count), 0);
    bool together = true;
    for (int at = 0; at < count; ++at) together = together && selectedIndices[std::size_t(at)] == first + at;
    if (together && target == first) return std::nullopt;
    return target;
}

} // namespace tarnix
