#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/drawer/drawer_controller.h"
#include "app/drawer/stack_list.h"
#include "app/drawer/stack_progress_view.h"
#include "app/keys/menu_pieces.h"
#include "app/kit/segmented_control.h"
#include "app/kit/theme.h"
#include "app/link/studio_link.h"
#include "core/stacks/range_arrangement.h"
#include "core/stacks/stack_commands.h"

namespace tarnix {

namespace {

double frameDurationOf(const StackItem& select) { return select.clip.fps > 0 ? 1.0 / select.clip.fps : 1.0 / 30; }

std::vector<RangeID> rangeIDsOf(const std::vector<StackItem>& selects) {
    std::vector<RangeID> ids;
    for (const StackItem& select : selects) ids.push_back(select.range.id);
    return ids;
}

} // namespace

double trimmedPoint(double in, double out, double f, double clipDuration, bool movingOut, double move) {
    const auto whole = [](double x) { return std::round(x); };
    if (!movingOut) return std::max(std::min(f * whole((in + move) / f), out - f), 0.0);
    double moved = f * whole((out + move) / f);
    // A photo keeps no duration: only a clip that has one ends somewhere.
    if (clipDuration > 0) moved = std::min(moved, clipDuration);
    return std::max(moved, in + f);
}

void DrawerController::modeChanged(int segment) {
    mode = segment == 0 ? Mode::equal : Mode::proportional;
    refreshChrome();
}

void DrawerController::exportTapped() {
    if (onExport) onExport();
}

void DrawerController::newStack() { addStack(); }

void DrawerController::renameSelected(std::optional<int> clickedRow) {
    std::optional<int> row = clickedRow;
    if (!row) {
        const std::vector<int> chosen = table->selectedRows();
        if (!chosen.empty()) row = chosen.front();
    }
    if (row && *row >= 0 && *row < int(stacks.size())) beginRename(*row);
}

void DrawerController::addStack() {
    if (!project) return;
    const std::string name = "Stack " + std::to_string(stacks.size() + 1);
    studio.call(
        *this, [project = *project, name](Studio& service) { return createStack(service, project, name); },
        [this](Stack created) {
            selectedIndex.reset();
            selectedIndices.clear();
            reload(created.id, [this] { renameCurrentStack(); });
        },
        [](const QString&) {});
}

void DrawerController::renameCurrentStack() {
    if (!currentStack) return;
    const auto found = std::ranges::find_if(stacks, [&](const Stack& stack) { return stack.id == currentStack->id; });
    if (found == stacks.end()) return;
    const int row = int(found - stacks.begin());
    if (!isExpanded && onToggleExpanded) onToggleExpanded();
    beginRename(row);
}

void DrawerController::beginRename(int row) {
    if (table->rows->rowCount() != int(stacks.size())) reloadTable();
    if (row < 0 || row >= table->rows->rowCount()) return;
    const QModelIndex index = table->rows->index(row);
    table->scrollTo(index);
    renaming = stacks[std::size_t(row)].id;
    const QPointer<DrawerController> self(this);
    table->cellDelegate->onEndEditing = [self] {
        if (!self) return;
        self->renaming.reset();
        self->refreshChrome();
    };
    table->edit(index);
    if (auto* field = qobject_cast<QLineEdit*>(table->indexWidget(index))) {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    }
}

void DrawerController::selectStack(int index) {
    if (index < 0 || index >= int(stacks.size())) return;
    const Stack target = stacks[std::size_t(index)];
    if (currentStack) {
        if (target.id == currentStack->id) return;
        rememberedSelection[currentStack->id] = {selectedIndices, selectedIndex};
    }
    selectedIndex.reset();
    selectedIndices.clear();
    reload(target.id, [this, id = target.id] { restoreRememberedSelection(id); });
}

void DrawerController::restoreRememberedSelection(StackID stack) {
    const auto found = rememberedSelection.find(stack);
    if (found == rememberedSelection.end()) return;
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
    refreshBlocks();
    if (onSelectItem) onSelectItem(selectedIndex ? item(*selectedIndex) : std::nullopt);
}

void DrawerController::selectAndShow(std::optional<int> lead) {
    if (lead) select(std::min(*lead, std::max(int(items.size()) - 1, 0)));
    if (onSelectItem) onSelectItem(selectedIndex ? item(*selectedIndex) : std::nullopt);
}

void DrawerController::moveSelectedItems(int offset) {
    if (!currentStack || selectedIndices.empty()) return;
    const int first = selectedIndices.front();
    const int count = int(selectedIndices.size());
    const int target = std::max(std::min(first + offset, int(items.size()) - count), 0);
    bool together = true;
    for (int at = 0; at < count; ++at) together = together && selectedIndices[std::size_t(at)] == first + at;
    if (together && target == first) return;
    const std::vector<RangeID> ids = rangeIDsOf(selectedItems());
    studio.call(
        *this, [ids, stack = currentStack->id, target](Studio& service) { reorderRanges(service, ids, stack, target); },
        [this] {
            reload(std::nullopt, [this] {
                if (onSelectItem) onSelectItem(selectedIndex ? item(*selectedIndex) : std::nullopt);
            });
        },
        [this](const QString& sentence) { status(sentence); });
}

void DrawerController::removeSelectedItems() {
    if (selectedIndices.empty()) return;
    const std::optional<int> lead = selectedIndices.front();
    const std::vector<RangeID> ids = rangeIDsOf(selectedItems());
    const auto after = [this, lead] { reload(std::nullopt, [this, lead] { selectAndShow(lead); }); };
    studio.call(
        *this, [ids](Studio& service) { removeRanges(service, ids); }, after, [after](const QString&) { after(); });
}

void DrawerController::claimSelectedItems() {
    std::vector<RangeID> candidates;
    for (const Item& select : selectedItems())
        if (select.range.moment) candidates.push_back(select.range.id);
    if (candidates.empty()) return status("already yours");
    studio.call(
        *this, [candidates](Studio& service) { claimRanges(service, candidates); },
        [this, count = candidates.size()] {
            reload();
            status(count == 1 ? QString("made yours") : QString("%1 made yours").arg(count));
        },
        [this](const QString& sentence) { status(sentence); });
}

void DrawerController::moveToStack(int index) {
    const std::vector<RangeID> ids = rangeIDsOf(selectedItems());
    if (ids.empty() || !currentStack || index < 0 || index >= int(stacks.size())) return;
    const Stack target = stacks[std::size_t(index)];
    if (target.id == currentStack->id) return;
    const std::optional<int> lead = selectedIndices.front();
    studio.call(
        *this, [ids, to = target.id](Studio& service) { moveRanges(service, ids, to, std::nullopt); },
        [this, lead, count = ids.size(), name = QString::fromStdString(target.name)] {
            reload(std::nullopt, [this, lead] { selectAndShow(lead); });
            status(count == 1 ? "moved to " + name : QString("moved %1 to %2").arg(count).arg(name));
        },
        [this](const QString& sentence) { status(sentence); });
}

void DrawerController::previewFromSelection(int index, bool fromSelection) {
    if (items.empty()) return;
    const int start = fromSelection ? selectedIndex.value_or(0) : index;
    previewing = true;
    modeControl->setEnabled(false);
    refreshChrome();
    if (onPreview) onPreview(items, start);
}

void DrawerController::goToSourceShot() {
    if (!selectedIndex) return;
    if (const std::optional<Item> shown = item(*selectedIndex); shown && onReveal) onReveal(*shown);
}

void DrawerController::trimEarlier(bool out) { trim(out, false, std::nullopt); }

void DrawerController::trimLater(bool out) { trim(out, true, std::nullopt); }

void DrawerController::trimBy(bool out, bool later, const StepSize& step) { trim(out, later, step); }

void DrawerController::trim(bool out, bool later, const std::optional<StepSize>& step) {
    const std::vector<Item> chosen = selectedItems();
    if (chosen.empty()) return;
    std::vector<RangeChange> changes;
    for (const Item& select : chosen) {
        const double f = frameDurationOf(select);
        // One frame, else the large step: its frames at this select's rate,
        // or its seconds.
        double move = f;
        if (step) {
            if (const auto* frames = std::get_if<StepSize::Frames>(&step->value))
                move = double(frames->count) * f;
            else
                move = std::get<StepSize::Seconds>(step->value).value;
        }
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
    storeTrims(std::move(changes));
}

void DrawerController::storeTrims(std::vector<RangeChange> changes) {
    const auto after = [this] {
        reload(std::nullopt, [this] {
            if (onSelectItem) onSelectItem(selectedIndex ? item(*selectedIndex) : std::nullopt);
        });
    };
    studio.call(
        *this, [changes = std::move(changes)](Studio& service) { setRanges(service, changes); }, after,
        [this, after](const QString& sentence) {
            status(sentence);
            after();
        });
}

void DrawerController::setPreviewElapsed(double seconds, int itemIndex) {
    progress->elapsed = seconds;
    progress->update();
    blocks->setPlayhead(seconds);
    timeLabel->setText(drawerTimeText(seconds, progress->total, true));
    if (!selectedIndex || *selectedIndex != itemIndex) select(itemIndex);
}

void DrawerController::endPreview() {
    previewing = false;
    modeControl->setEnabled(true);
    blocks->setPlayhead(std::nullopt);
    progress->elapsed = 0;
    progress->update();
    refreshChrome();
}

std::unique_ptr<QMenu> DrawerController::selectsMenu() {
    const std::vector<Item> chosen = selectedItems();
    if (chosen.empty()) return nullptr;
    const bool one = chosen.size() == 1;
    const QString count = QString::number(chosen.size());
    const QString label =
        one ? QString::fromStdString(std::filesystem::path(chosen.front().clip.filename).stem().string())
            : count + " selects";
    auto menu = std::make_unique<QMenu>();
    const QPointer<DrawerController> self(this);
    const auto add = [&](QMenu& into, const QString& title, std::function<void(DrawerController&)> run,
                         const char* action) {
        QAction* entry = into.addAction(title);
        auto* block = new BlockAction(*entry, [self, run = std::move(run)] {
            if (self) run(*self);
        });
        entry->setData(QVariant::fromValue(static_cast<QObject*>(block)));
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
        add(
            *menu, "More Like This",
            [shot = chosen.front().shot](DrawerController& d) {
                if (d.onMoreLikeThis) d.onMoreLikeThis(shot);
            },
            "shot.moreLike");
        menu->addSeparator();
    }
    if (currentStack && std::ranges::any_of(stacks, [&](const Stack& s) { return s.id != currentStack->id; })) {
        QMenu* move = menu->addMenu(one ? QString("Move to Stack") : "Move " + count + " to Stack");
        for (std::size_t index = 0; index < stacks.size(); ++index) {
            if (stacks[index].id == currentStack->id) continue;
            add(
                *move, QString("%1  %2").arg(index + 1).arg(QString::fromStdString(stacks[index].name)),
                [index](DrawerController& d) { d.moveToStack(int(index)); }, nullptr);
        }
    }
    add(
        *menu, "Show in File Manager",
        [](DrawerController& d) {
            if (d.onRevealInFinder) d.onRevealInFinder();
        },
        "clip.reveal");
    if (std::ranges::any_of(chosen, [](const Item& select) { return select.range.moment.has_value(); }))
        add(
            *menu, one ? QString("Make Mine") : "Make " + count + " Mine",
            [](DrawerController& d) { d.claimSelectedItems(); }, "stack.claim");
    menu->addSeparator();
    add(
        *menu, "Remove " + label, [](DrawerController& d) { d.removeSelectedItems(); }, "stack.remove");
    return menu;
}

std::vector<QString> DrawerController::stackNames() const {
    std::vector<QString> names;
    for (const Stack& stack : stacks) names.push_back(QString::fromStdString(stack.name));
    return names;
}

} // namespace tarnix
