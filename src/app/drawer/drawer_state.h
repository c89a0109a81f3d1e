#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/drawer/block_mode.h"
#include "core/stacks/range_commands.h"
#include "core/stacks/stack_item.h"
#include "domain/base/id.h"
#include "domain/editorial/stack.h"

namespace tarnix {

// What the stack drawer shows and decides, apart from its widgets: the
// project's stacks, the current stack, the stacks shown as lanes with their
// selects, the selection, and what a reload, a click or a key makes of
// them. It runs no command and paints nothing: the drawer's controller
// reads the studio into it and paints what it holds.
class DrawerState {
public:
    using Item = StackItem;

    // Where a click in the lanes landed.
    enum class LaneChoice { outside, sameStack, otherStack };

    std::optional<ProjectID> project() const { return project_; }
    const std::vector<Stack>& stacks() const { return stacks_; }
    const std::optional<Stack>& currentStack() const { return currentStack_; }
    const std::vector<Stack>& laneStacks() const { return laneStacks_; }
    const std::unordered_map<StackID, std::vector<Item>>& laneItems() const { return laneItems_; }
    // The current stack's selects.
    const std::vector<Item>& items() const { return items_; }
    // The selection's lead, every select chosen (ascending) and the select
    // an extension reaches from.
    std::optional<int> selectedIndex() const { return selectedIndex_; }
    const std::vector<int>& selectedIndices() const { return selectedIndices_; }
    std::optional<int> anchorIndex() const { return anchorIndex_; }
    bool isExpanded() const { return isExpanded_; }
    BlockMode mode() const { return mode_; }
    // A stack preview plays the current stack's selects.
    bool previewing() const { return previewing_; }
    // Per stack: its number of selects and their seconds.
    const std::unordered_map<StackID, std::pair<std::int64_t, double>>& summaries() const { return summaries_; }
    // The stack whose name is being edited in the stack list.
    std::optional<StackID> renaming() const { return renaming_; }

    // The project whose stacks the next reload reads; answers whether it is
    // another than the one the drawer had.
    bool setProject(std::optional<ProjectID> project);
    void setExpanded(bool expanded) { isExpanded_ = expanded; }
    void setMode(BlockMode mode) { mode_ = mode; }
    void startPreviewing() { previewing_ = true; }
    void stopPreviewing() { previewing_ = false; }
    void startRenaming(StackID stack) { renaming_ = stack; }
    void stopRenaming() { renaming_.reset(); }
    void takeSummaries(std::unordered_map<StackID, std::pair<std::int64_t, double>> read) {
        summaries_ = std::move(read);
    }

    // Chooses the select at `index` of the current stack as `how` says; a
    // place outside the selects clears the selection when it replaces it,
    // and is passed over otherwise.
    void select(std::optional<int> index, BlockSelect how = BlockSelect::replace);
    // A click on a block: in the current stack's lane, as `how` says; in
    // another lane, that stack becomes current with the block chosen alone.
    LaneChoice selectInLane(int lane, int index, BlockSelect how);
    // Nothing chosen: no lead, no selects and nothing to extend from.
    void clearSelection() { select(std::nullopt); }
    // `count` selects from `first` on, cut to the selects there are; the
    // last is the lead.
    void selectRun(int first, int count);
    // The selects just moved to `first` on, the first of them the lead,
    // none past the selects there are and the lead always among them.
    void selectMoved(int first, int count);
    std::vector<Item> selectedItems() const;
    std::optional<Item> item(int index) const;
    std::optional<Item> selectedItem() const;
    // The select playing at `seconds` into the stack; the last past its end.
    int itemIndexAt(double seconds) const;
    std::optional<int> laneIndex(StackID stack) const;

    // The current stack's selection is kept while another stack is shown,
    // and comes back, within the selects there are, when it is again.
    void rememberSelection();
    bool restoreSelection(StackID stack);

    // A reload's steps. The project's stacks as read: the current stack is
    // the one asked for, else the one shown, else `latest` (where the editor
    // last kept), else the first; the lanes keep the stacks still there and
    // the current one. Then, once every lane's selects are read, the current
    // selects follow and the selection is found again by its selects' ids
    // when the stack is the one it was made in.
    void takeStacks(std::vector<Stack> read, std::optional<StackID> selecting, std::optional<StackID> latest);
    void settleSelection(std::optional<StackID> previous, const std::vector<RangeID>& selected,
                         std::optional<RangeID> lead);
    // A lane's selects as read; the current ones follow at settling.
    void takeLaneItems(StackID stack, std::vector<Item> read);
    // The stack the next reload shows; its selects come with that reload.
    void expectStack(const Stack& stack) { currentStack_ = stack; }
    // The stack deleted or gone: none is current and nothing is chosen, until
    // the next reload finds one.
    void dropCurrentStack();
    // Without a project: no stacks, no selects, no current stack.
    void dropStacks();
    // The stacks chosen in the stack list become the lanes; answers false
    // when they are the lanes already or none.
    bool showLanes(std::vector<Stack> lanes);

    // The new points of the selected selects, an in or an out moved earlier
    // or later by `step` (of a select's frame duration; one frame without).
    std::vector<RangeChange> trims(bool out, bool later, const std::function<double(double frame)>& step) const;
    // Where a move of the selection by `offset` puts its first select; none
    // when it would stay where it is.
    std::optional<int> reorderTarget(int offset) const;

private:
    struct Remembered {
        std::vector<int> indices;
        std::optional<int> lead;
    };
    void extendSelection(int index);
    void toggleSelection(int index);

    std::optional<ProjectID> project_;
    std::vector<Stack> stacks_;
    std::optional<Stack> currentStack_;
    std::vector<Stack> laneStacks_;
    std::unordered_map<StackID, std::vector<Item>> laneItems_;
    std::vector<Item> items_;
    std::optional<int> selectedIndex_;
    std::vector<int> selectedIndices_;
    std::optional<int> anchorIndex_;
    bool isExpanded_ = false;
    BlockMode mode_ = BlockMode::proportional;
    bool previewing_ = false;
    std::unordered_map<StackID, std::pair<std::int64_t, double>> summaries_;
    std::optional<StackID> renaming_;
    std::unordered_map<StackID, Remembered> remembered_;
};

// The open drawer's height with `lanes` lanes, and its lanes area's: the
// height the user left (`stored`) when there is one, else room for up to
// about three lanes.
int drawerOpenHeight(int lanes, std::optional<double> stored);
int drawerLanesHeight(int lanes, std::optional<double> stored);

// A trim of one point of a select on a frame grid of f seconds, moved by
// `move` seconds: snapped to the grid, an in held to 0 and one frame before
// the out, an out held to the clip's end (when it has a duration) and one
// frame after the in.
double trimmedPoint(double in, double out, double f, double clipDuration, bool movingOut, double move);

} // namespace tarnix
