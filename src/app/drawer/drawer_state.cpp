/*
 * Keeps the drawer's model of stacks, lanes and selection, and works out frame-snapped trims and
 * reorder targets without running them. Selection is held as positions in items_: an ascending
 * list, a lead and an anchor, so it means something only together with the items_ it was made in.
 * A reload goes through takeStacks, then takeLaneItems for the lanes, then settleSelection, which
 * swaps in the new items_ and finds the selection again by id. Clicks come in through selectInLane
 * or select, and rememberSelection and restoreSelection carry a selection across a change of
 * stack.
 */
#include "app/drawer/drawer_state.h"

#include <algorithm>
#include <cmath>

namespace tarnix {

namespace {

// A clip without a frame rate counts as 30 fps, so the result is always above zero and
// trimmedPoint can divide by it.
double frameDurationOf(const StackItem& select) { return select.clip.fps > 0 ? 1.0 / select.clip.fps : 1.0 / 30; }

// Only ids are compared, so a stack whose other fields changed still counts as the same lane.
bool sameStack(const Stack& a, const Stack& b) { return a.id == b.id; }

} // namespace

// With f = 0.04, an in of 1.0 moved by 0.05 gives round(26.25) = 26 frames, so 1.04. The snap
// applies to the resulting point, not to the move, so a point off the grid lands on it at its
// first trim.
double trimmedPoint(double in, double out, double f, double clipDuration, bool movingOut, double move) {
    const auto whole = [](double x) { return std::round(x); };
    if (!movingOut) return std::max(std::min(f * whole((in + move) / f), out - f), 0.0);
    double moved = f * whole((out + move) / f);
    // A photo keeps no duration: only a clip that has one ends somewhere.
    if (clipDuration > 0) moved = std::min(moved, clipDuration);
    // The clip's end is applied after snapping and may leave the out off the grid: 2.04 in a clip
    // of 2.02 seconds becomes 2.02. The one-frame minimum comes last and so wins over the clip's
    // end.
    return std::max(moved, in + f);
}

// A stored height is raised to at least 200. Otherwise two lanes give 180 + 174 = 354, and from
// four lanes on the 300 cap holds the height at 480.
int drawerOpenHeight(int lanes, std::optional<double> stored) {
    if (stored) return int(std::lround(std::max(*stored, 200.0)));
    if (lanes < 2) return 284;
    return 180 + std::min(84 * lanes + 6 * (lanes - 1), 300);
}

int drawerLanesHeight(int lanes, std::optional<double> stored) {
    // A stored 284 leaves 140 for the lanes; a stored 200 would leave 56 and is raised to 72.
    if (stored) return int(std::max(*stored - 144, 72.0));
    const int n = std::max(1, lanes);
    return lanes < 2 ? 104 : std::min(84 * n + 6 * (n - 1), 300);
}

void DrawerState::select(std::optional<int> index, BlockSelect how) {
    const bool inside = index && *index >= 0 && *index < int(items_.size());
    if (how == BlockSelect::extend && inside) return extendSelection(*index);
    if (how == BlockSelect::toggle && inside) return toggleSelection(*index);
    if (how != BlockSelect::replace) return;
    if (!inside) {
        selectedIndex_.reset();
        selectedIndices_.clear();
        anchorIndex_.reset();
        return;
    }
    selectedIndex_ = *index;
    selectedIndices_ = {*index};
    anchorIndex_ = *index;
}

// The anchor stays put, so repeated extensions pivot on it: from anchor 2, extending to 5 chooses
// 2 to 5, and then extending to 0 chooses 0 to 2. With neither anchor nor lead this is a plain
// selection, which sets the anchor.
void DrawerState::extendSelection(int index) {
    const std::optional<int> anchor = anchorIndex_ ? anchorIndex_ : selectedIndex_;
    if (!anchor) return select(index);
    selectedIndices_.clear();
    for (int at = std::min(index, *anchor); at <= std::max(index, *anchor); ++at) selectedIndices_.push_back(at);
    selectedIndex_ = index;
}

// Removing the lead passes it to the highest select left: {1, 3, 5} with lead 3, toggled at 3,
// becomes {1, 5} with lead 5. The anchor moves to the toggled place even when that place was just
// removed.
void DrawerState::toggleSelection(int index) {
    if (const auto found = std::ranges::find(selectedIndices_, index); found != selectedIndices_.end()) {
        selectedIndices_.erase(found);
        if (selectedIndex_ == index)
            selectedIndex_ = selectedIndices_.empty() ? std::nullopt : std::optional<int>(selectedIndices_.back());
    } else {
        selectedIndices_.push_back(index);
        // Other methods read front() and back() as the lowest and highest choice, so the list must
        // stay ascending.
        std::ranges::sort(selectedIndices_);
        selectedIndex_ = index;
    }
    anchorIndex_ = index;
}

DrawerState::LaneChoice DrawerState::selectInLane(int lane, int index, BlockSelect how) {
    if (lane < 0 || lane >= int(laneStacks_.size())) return LaneChoice::outside;
    const Stack& chosen = laneStacks_[std::size_t(lane)];
    if (currentStack_ && currentStack_->id == chosen.id) {
        select(index, how);
        return LaneChoice::sameStack;
    }
    currentStack_ = chosen;
    const auto found = laneItems_.find(chosen.id);
    // items_ has to change before select runs, because select checks the index against it. A lane
    // whose selects are not read yet gives an empty list, and the click then clears the selection.
    items_ = found != laneItems_.end() ? found->second : std::vector<Item>{};
    select(index);
    return LaneChoice::otherStack;
}

void DrawerState::selectRun(int first, int count) {
    if (items_.empty()) return;
    // Both ends are cut to the last select: with five selects, a run of 3 from 3 chooses 3 and 4,
    // and a run of 2 from 9 chooses only 4.
    const int last = std::min(first + count - 1, int(items_.size()) - 1);
    first = std::min(first, int(items_.size()) - 1);
    selectedIndices_.clear();
    for (int index = first; index <= last; ++index) selectedIndices_.push_back(index);
    selectedIndex_ = last;
    anchorIndex_ = first;
}

void DrawerState::selectMoved(int first, int count) {
    const int size = int(items_.size());
    selectedIndices_.clear();
    // Without an anchor, the next extension starts from the lead.
    anchorIndex_.reset();
    if (size == 0) return selectedIndex_.reset();
    for (int index = first; index < first + count && index < size; ++index) selectedIndices_.push_back(index);
    selectedIndex_ = std::min(first, size - 1);
    // When the moved range lies past the end, the lead alone is chosen: first 7 among five selects
    // gives lead 4 and {4}.
    if (selectedIndices_.empty()) selectedIndices_ = {*selectedIndex_};
}

std::vector<DrawerState::Item> DrawerState::selectedItems() const {
    std::vector<Item> chosen;
    // Indices are checked again here because dropStacks empties items_ and leaves the selection as
    // it is.
    for (int index : selectedIndices_)
        if (index >= 0 && index < int(items_.size())) chosen.push_back(items_[std::size_t(index)]);
    return chosen;
}

std::optional<DrawerState::Item> DrawerState::item(int index) const {
    if (index < 0 || index >= int(items_.size())) return std::nullopt;
    return items_[std::size_t(index)];
}

std::optional<DrawerState::Item> DrawerState::selectedItem() const {
    return selectedIndex_ ? item(*selectedIndex_) : std::nullopt;
}

// A select covers its start but not its end: with durations 2 and 3, second 2.0 is already index
// 1. An empty stack answers 0, which is no valid index, so look it up through item(), which checks
// the range.
int DrawerState::itemIndexAt(double seconds) const {
    double before = 0;
    for (std::size_t index = 0; index < items_.size(); ++index) {
        const double duration = items_[index].range.range.end - items_[index].range.range.start;
        if (seconds < before + duration) return int(index);
        before += duration;
    }
    return items_.empty() ? 0 : int(items_.size()) - 1;
}

std::optional<int> DrawerState::laneIndex(StackID stack) const {
    const auto found = std::ranges::find_if(laneStacks_, [&](const Stack& lane) { return lane.id == stack; });
    if (found == laneStacks_.end()) return std::nullopt;
    return int(found - laneStacks_.begin());
}

// The entry is filed under the current stack, so call this before currentStack_ changes.
void DrawerState::rememberSelection() {
    if (currentStack_) remembered_[currentStack_->id] = {selectedIndices_, selectedIndex_};
}

// items_ must already hold this stack's selects, since the remembered positions are cut to its
// size. With {1, 4} and lead 4 remembered and three selects now, the result is {1} with lead 1.
// True means an entry existed, even if nothing of it could be chosen.
bool DrawerState::restoreSelection(StackID stack) {
    const auto found = remembered_.find(stack);
    if (found == remembered_.end()) return false;
    const int count = int(items_.size());
    selectedIndices_.clear();
    for (int index : found->second.indices)
        if (index >= 0 && index < count) selectedIndices_.push_back(index);
    const std::optional<int> lead = found->second.lead;
    if (lead && *lead >= 0 && *lead < count)
        selectedIndex_ = lead;
    else
        selectedIndex_ = selectedIndices_.empty() ? std::nullopt : std::optional<int>(selectedIndices_.back());
    anchorIndex_ = selectedIndices_.empty() ? std::nullopt : std::optional<int>(selectedIndices_.front());
    return true;
}

bool DrawerState::setProject(std::optional<ProjectID> project) {
    if (project == project_) return false;
    project_ = project;
    return true;
}

// Call this after takeStacks, which empties laneItems_.
void DrawerState::takeLaneItems(StackID stack, std::vector<Item> read) { laneItems_[stack] = std::move(read); }

void DrawerState::dropCurrentStack() {
    currentStack_.reset();
    clearSelection();
}

void DrawerState::dropStacks() {
    stacks_.clear();
    items_.clear();
    currentStack_.reset();
}

void DrawerState::takeStacks(std::vector<Stack> read, std::optional<StackID> selecting, std::optional<StackID> latest) {
    stacks_ = std::move(read);
    std::optional<StackID> wanted = latest;
    if (selecting)
        wanted = selecting;
    else if (currentStack_ && !latest)
        wanted = currentStack_->id;
    // An empty or vanished wish matches no stack, and the first one read is taken; there is no
    // current stack only when none were read.
    const auto chosen = std::ranges::find_if(stacks_, [&](const Stack& stack) { return stack.id == wanted; });
    currentStack_ = chosen != stacks_.end() ? std::optional<Stack>(*chosen)
                                            : (stacks_.empty() ? std::nullopt : std::optional<Stack>(stacks_.front()));

    // Lanes keep their order but are replaced with the copies just read, so changed stack data
    // reaches them.
    std::vector<Stack> lanes;
    for (const Stack& lane : laneStacks_) {
        const auto fresh = std::ranges::find_if(stacks_, [&](const Stack& stack) { return stack.id == lane.id; });
        if (fresh != stacks_.end()) lanes.push_back(*fresh);
    }
    // The current stack must be among the lanes. With lanes A and B, asking for C leaves C alone,
    // while C becoming current unasked gives A, B, C.
    if (currentStack_ && std::ranges::none_of(lanes, [&](const Stack& lane) { return lane.id == currentStack_->id; })) {
        if (selecting)
            lanes = {*currentStack_};
        else
            lanes.push_back(*currentStack_);
    }
    laneStacks_ = std::move(lanes);
    // items_ still holds the old selects until settleSelection replaces them.
    laneItems_.clear();
}

void DrawerState::settleSelection(std::optional<StackID> previous, const std::vector<RangeID>& selected,
                                  std::optional<RangeID> lead) {
    const auto lane = currentStack_ ? laneItems_.find(currentStack_->id) : laneItems_.end();
    items_ = lane != laneItems_.end() ? lane->second : std::vector<Item>{};

    const std::optional<StackID> now = currentStack_ ? std::optional<StackID>(currentStack_->id) : std::nullopt;
    if (now == previous && !selected.empty()) {
        std::unordered_map<RangeID, int> places;
        // Walking backwards lets the lowest index win should an id occur twice.
        for (int index = int(items_.size()) - 1; index >= 0; --index)
            places[items_[std::size_t(index)].range.id] = index;
        std::vector<int> found;
        for (const RangeID id : selected)
            if (const auto place = places.find(id); place != places.end()) found.push_back(place->second);
        // A select that went leaves the selection where it was.
        if (found.size() == selected.size()) {
            std::ranges::sort(found);
            const auto leading = lead ? places.find(*lead) : places.end();
            selectedIndices_ = found;
            // A lead that can't be found falls to the last select found.
            selectedIndex_ = leading != places.end() ? leading->second : found.back();
            anchorIndex_ = found.front();
        }
    }
    // This runs whether or not the ids matched, and fits leftover positions to the new size. Lead
    // 4 with {3, 4} and three selects left becomes lead 2 with {2}.
    const int count = int(items_.size());
    if (selectedIndex_ && *selectedIndex_ >= count)
        selectedIndex_ = count == 0 ? std::nullopt : std::optional<int>(count - 1);
    std::erase_if(selectedIndices_, [count](int index) { return index < 0 || index >= count; });
    if (!selectedIndex_) {
        selectedIndices_.clear();
    } else if (std::ranges::find(selectedIndices_, *selectedIndex_) == selectedIndices_.end()) {
        selectedIndices_.push_back(*selectedIndex_);
        std::ranges::sort(selectedIndices_);
    }
}

// Order counts in the comparison: the same stacks in another order are new lanes. After true a
// current stack is set and is one of the lanes, but items_ is untouched, so a reload has to
// follow.
bool DrawerState::showLanes(std::vector<Stack> lanes) {
    if (lanes.empty() || std::ranges::equal(lanes, laneStacks_, sameStack)) return false;
    laneStacks_ = std::move(lanes);
    if (!currentStack_ ||
        std::ranges::none_of(laneStacks_, [&](const Stack& lane) { return lane.id == currentStack_->id; })) {
        currentStack_ = laneStacks_.front();
        selectedIndex_.reset();
    }
    return true;
}

std::vector<RangeChange> DrawerState::trims(bool out, bool later,
                                            const std::function<double(double frame)>& step) const {
    std::vector<RangeChange> changes;
    // Frame durations are taken per select, so one key press can move selects of different frame
    // rates by different times. At 25 fps, a step of ten frames earlier gives by = -0.4. Changes
    // are returned even for points a limit held in place.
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
    if (!currentStack_ || selectedIndices_.empty()) return std::nullopt;
    const int first = selectedIndices_.front();
    const int count = int(selectedIndices_.size());
    // The whole group has to fit: {1, 2} among six selects moved by 10 stops at 4 and fills places
    // 4 and 5.
    const int target = std::max(std::min(first + offset, int(items_.size()) - count), 0);
    bool together = true;
    for (int at = 0; at < count; ++at) together = together && selectedIndices_[std::size_t(at)] == first + at;
    // A scattered selection still gets a target when its first select stays: {1, 3} with offset 0
    // answers 1, which gathers the group there.
    if (together && target == first) return std::nullopt;
    return target;
}

} // namespace tarnix
