#include <algorithm>

#include "app/drawer/drawer_controller.h"
#include "app/drawer/stack_list.h"
#include "app/link/studio_link.h"
#include "core/stacks/stack_commands.h"

namespace tarnix {

void DrawerController::reloadTable() {
    std::vector<StackCell> cells;
    for (std::size_t row = 0; row < stacks.size(); ++row) {
        const Stack& stack = stacks[row];
        const auto summary = summaries.find(stack.id);
        const auto [count, seconds] = summary != summaries.end() ? summary->second : std::pair<std::int64_t, double>{};
        cells.push_back(StackCell::configure(stack, count, seconds, int(row) + 1));
    }
    table->rows->reset(std::move(cells), currentStack ? std::optional<StackID>(currentStack->id) : std::nullopt);
    // The lanes' rows are selected again, the current one bearing its bar.
    std::vector<int> rows;
    for (const Stack& lane : laneStacks) {
        const auto found = std::ranges::find_if(stacks, [&](const Stack& stack) { return stack.id == lane.id; });
        if (found != stacks.end()) rows.push_back(int(found - stacks.begin()));
    }
    if (!rows.empty() && rows != table->selectedRows()) table->selectRows(rows);
}

void DrawerController::tableSelectionChanged() {
    std::vector<Stack> lanes;
    for (int row : table->selectedRows())
        if (row >= 0 && row < int(stacks.size())) lanes.push_back(stacks[std::size_t(row)]);
    if (lanes.empty()) return;
    const bool same =
        std::ranges::equal(lanes, laneStacks, [](const Stack& a, const Stack& b) { return a.id == b.id; });
    if (same) return;
    laneStacks = lanes;
    if (!currentStack ||
        std::ranges::none_of(laneStacks, [&](const Stack& lane) { return lane.id == currentStack->id; })) {
        currentStack = laneStacks.front();
        selectedIndex.reset();
    }
    table->rows->setCurrent(currentStack->id);
    reload();
}

void DrawerController::commitRename(const Stack& stack, const QString& name) {
    const std::string text = name.toStdString();
    if (text.empty() || text == stack.name) return;
    const auto after = [this] { reload(); };
    studio.call(
        *this, [id = stack.id, text](Studio& service) { renameStack(service, id, text); }, after,
        [after](const QString&) { after(); });
}

} // namespace tarnix
