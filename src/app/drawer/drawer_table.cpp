/*
 * Fills the stack list from the drawer's state and carries the user's row choices and renames
 * back. A row number is a position in state.stacks() in both directions, so the cells must keep
 * that order. Changed lanes and finished renames both end in reload().
 */
#include <algorithm>

#include "app/drawer/drawer_controller.h"
#include "app/drawer/stack_list.h"
#include "app/link/studio_link.h"
#include "core/stacks/stack_commands.h"

namespace tarnix {

void DrawerController::reloadTable() {
    std::vector<StackCell> cells;
    for (std::size_t row = 0; row < state.stacks().size(); ++row) {
        const Stack& stack = state.stacks()[row];
        const auto summary = state.summaries().find(stack.id);
        // A stack without a summary shows zero selects and zero seconds.
        const auto [count, seconds] =
            summary != state.summaries().end() ? summary->second : std::pair<std::int64_t, double>{};
        cells.push_back(StackCell::configure(stack, count, seconds, int(row) + 1));
    }
    views.table->rows->reset(std::move(cells),
                             state.currentStack() ? std::optional<StackID>(state.currentStack()->id) : std::nullopt);
    // The lanes' rows are selected again, the current one bearing its bar.
    std::vector<int> rows;
    for (const Stack& lane : state.laneStacks()) {
        const auto found =
            std::ranges::find_if(state.stacks(), [&](const Stack& stack) { return stack.id == lane.id; });
        if (found != state.stacks().end()) rows.push_back(int(found - state.stacks().begin()));
    }
    // Rows are set only when they differ, so a refresh does not disturb a selection that already
    // matches.
    if (!rows.empty() && rows != views.table->selectedRows()) views.table->selectRows(rows);
}

void DrawerController::tableSelectionChanged() {
    std::vector<Stack> lanes;
    for (int row : views.table->selectedRows())
        if (row >= 0 && row < int(state.stacks().size())) lanes.push_back(state.stacks()[std::size_t(row)]);
    // Choosing the lanes already shown, or no row, ends here without a reload.
    if (!state.showLanes(std::move(lanes))) return;
    // showLanes answered true, so currentStack() holds a value here.
    views.table->rows->setCurrent(state.currentStack()->id);
    reload();
}

void DrawerController::commitRename(const Stack& stack, const QString& name) {
    const std::string text = name.toStdString();
    if (text.empty() || text == stack.name) return;
    const auto after = [this] { reload(); };
    // The id and text are captured by copy, so the command keeps no reference to stack. Failure
    // reloads as well, which brings the list back to what the studio holds.
    studio_.call(
        *this, [id = stack.id, text](Studio& service) { renameStack(service, id, text); }, after,
        [after](const QString&) { after(); });
}

} // namespace tarnix
