#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>
#include <filesystem>

#include "app/drawer/drawer_controller.h"
#include "app/drawer/selects_filmstrip.h"
#include "app/drawer/stack_list.h"
#include "app/drawer/stack_progress_view.h"
#include "app/keys/keymap_center.h"
#include "app/keys/menu_pieces.h"
#include "app/kit/library_readings.h"
#include "app/kit/theme.h"
#include "app/link/studio_link.h"
#include "app/search/thumbnail_cache.h"
#include "core/stacks/stack_commands.h"

namespace tarnix {

void DrawerController::select(std::optional<int> index) {
    if (!index || *index < 0 || *index >= int(items.size())) {
        selectedIndex.reset();
        selectedIndices.clear();
        anchorIndex.reset();
    } else {
        selectedIndex = *index;
        selectedIndices = {*index};
        anchorIndex = *index;
    }
    refreshBlocks();
}

void DrawerController::extendSelection(int index, bool extending) {
    if (index < 0 || index >= int(items.size())) return;
    if (!extending) return select(index);
    const std::optional<int> anchor = anchorIndex ? anchorIndex : selectedIndex;
    if (!anchor) return select(index);
    selectedIndices.clear();
    for (int at = std::min(index, *anchor); at <= std::max(index, *anchor); ++at) selectedIndices.push_back(at);
    selectedIndex = index;
    refreshBlocks();
}

void DrawerController::toggleSelection(int index) {
    if (index < 0 || index >= int(items.size())) return;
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
    refreshBlocks();
}

void DrawerController::selectInLane(StackBlocksView::Position position, StackBlocksView::SelectMode selectMode) {
    if (position.lane < 0 || position.lane >= int(laneStacks.size())) return;
    const Stack& lane = laneStacks[std::size_t(position.lane)];
    if (currentStack && currentStack->id == lane.id) {
        switch (selectMode) {
        case StackBlocksView::SelectMode::replace:
            select(position.index);
            break;
        case StackBlocksView::SelectMode::extend:
            extendSelection(position.index, true);
            break;
        case StackBlocksView::SelectMode::toggle:
            toggleSelection(position.index);
            break;
        }
    } else {
        currentStack = lane;
        const auto found = laneItems.find(lane.id);
        items = found != laneItems.end() ? found->second : std::vector<Item>{};
        if (onSelectStack) onSelectStack(currentStack);
        select(position.index);
    }
    refreshChrome();
    if (onSelectItem) onSelectItem(selectedIndex ? item(*selectedIndex) : std::nullopt);
}

std::vector<DrawerController::Item> DrawerController::selectedItems() const {
    std::vector<Item> chosen;
    for (int index : selectedIndices)
        if (index >= 0 && index < int(items.size())) chosen.push_back(items[std::size_t(index)]);
    return chosen;
}

std::optional<DrawerController::Item> DrawerController::item(int index) const {
    if (index < 0 || index >= int(items.size())) return std::nullopt;
    return items[std::size_t(index)];
}

int DrawerController::itemIndexAt(double seconds) const {
    double before = 0;
    for (std::size_t index = 0; index < items.size(); ++index) {
        const double duration = items[index].range.range.end - items[index].range.range.start;
        if (seconds < before + duration) return int(index);
        before += duration;
    }
    return items.empty() ? 0 : int(items.size()) - 1;
}

void DrawerController::refreshChrome() {
    double total = 0;
    for (const Item& select : items) total += select.range.range.end - select.range.range.start;
    const QString name = currentStack ? QString::fromStdString(currentStack->name) : QString();
    stripLabel->setText(name);
    titleLabel->setText(name);
    stripCount->setText(currentStack ? QString("%1 · %2").arg(items.size()).arg(formatDuration(total).c_str())
                                     : QString());
    refreshSummaries();
    refreshBlocks();
    progress->total = total;
    progress->update();
    const std::optional<double> target = currentStack ? currentStack->targetSeconds : std::nullopt;
    timeLabel->setText(drawerTimeText(progress->elapsed, total, target.has_value()));
    targetField->setText(target ? QString("Target ") + formatDuration(*target).c_str() : QString());
    progress->target = target;
    progress->update();
    // The strip follows the selects at once; their pictures follow the load.
    refreshFilmstrip();
    loadLaneThumbnails();
}

void DrawerController::refreshBlocks() {
    std::vector<StackBlocksView::Lane> lanes;
    for (const Stack& stack : laneStacks) lanes.push_back(makeLane(stack));
    const int current = currentStack ? laneIndex(currentStack->id).value_or(0) : 0;
    blocks->lanes = std::move(lanes);
    blocks->selected.clear();
    for (int index : selectedIndices) blocks->selected.push_back({current, index});
    blocks->selectedLead =
        selectedIndex ? std::optional<StackBlocksView::Position>({current, *selectedIndex}) : std::nullopt;
    // A preview plays through the stack's time, so its blocks show it.
    blocks->mode = previewing ? Mode::proportional : mode;
    blocks->lanesChanged();
    blocks->setPlayheadLane(current);
    const int n = std::max(1, int(laneStacks.size()));
    if (isExpanded) {
        heightConstraint = filledHeight.value_or(expandedHeight());
        invalidateLayout();
    }
    if (const std::optional<double> stored = storedHeight())
        blocksHeight = int(std::max(*stored - 144, 72.0));
    else
        blocksHeight = laneStacks.size() < 2 ? 104 : std::min(84 * n + 6 * (n - 1), 300);
    blocks->setFixedHeight(blocksHeight);
    if (onLaneCountChanged) onLaneCountChanged(n);
}

StackBlocksView::Lane DrawerController::makeLane(const Stack& stack) const {
    StackBlocksView::Lane lane;
    lane.name = QString::fromStdString(stack.name);
    if (const auto found = laneThumbnails.find(stack.id); found != laneThumbnails.end())
        lane.thumbnails = found->second;
    if (const auto found = laneItems.find(stack.id); found != laneItems.end())
        for (const Item& select : found->second) {
            lane.durations.push_back(select.range.range.end - select.range.range.start);
            lane.labels.push_back(QString::fromStdString(std::filesystem::path(select.clip.filename).stem().string()));
            lane.tarnixs.push_back(select.range.moment.has_value());
        }
    return lane;
}

std::optional<int> DrawerController::laneIndex(StackID stack) const {
    const auto found = std::ranges::find_if(laneStacks, [&](const Stack& lane) { return lane.id == stack; });
    if (found == laneStacks.end()) return std::nullopt;
    return int(found - laneStacks.begin());
}

void DrawerController::refreshHints() {
    QStringList parts;
    QStringList reorder;
    for (const char* action : {"stack.reorderEarlier", "stack.reorderLater"})
        if (const std::optional<KeyChord> chord = boundChord(action, KeyContext::stack))
            reorder << chord->displayText();
    if (!reorder.isEmpty()) parts << reorder.join(" ") + " reorder";
    if (const QString deal = KeymapCenter::shared().keysText("stack.deal"); !deal.isEmpty()) parts << deal + " move";
    if (const std::optional<KeyChord> chord = boundChord("stack.preview", KeyContext::stack))
        parts << chord->displayText() + " preview";
    hints->setText(parts.join(" · "));
    hints->setVisible(hasKeyboard && !hints->text().isEmpty());
}

std::optional<QRect> DrawerController::keepLandingRect() const {
    if (!isExpanded) {
        if (filmstrip->isHidden() || filmstrip->cells.empty()) return std::nullopt;
        const FilmFrame& last = *filmstrip->cells.back();
        return QRect(last.mapTo(window(), QPoint(0, 0)), last.size());
    }
    if (!currentStack) return std::nullopt;
    const std::optional<int> lane = laneIndex(currentStack->id);
    if (!lane) return std::nullopt;
    return blocks->lastBlockFrameInWindow(*lane);
}

void DrawerController::refreshSummaries() {
    std::vector<StackID> ids;
    for (const Stack& stack : stacks) ids.push_back(stack.id);
    ++backgroundRunning;
    studio.call(
        *this,
        [ids](Studio& service) {
            std::unordered_map<StackID, std::pair<std::int64_t, double>> read;
            for (const StackID id : ids) {
                // A stack whose ranges cannot be read counts as empty.
                const std::vector<Range> selects = emptyOnFailure([&] { return tarnix::ranges(service, id); });
                double seconds = 0;
                for (const Range& select : selects) seconds += select.range.end - select.range.start;
                read[id] = {std::int64_t(selects.size()), seconds};
            }
            return read;
        },
        [this](std::unordered_map<StackID, std::pair<std::int64_t, double>> read) {
            --backgroundRunning;
            summaries = std::move(read);
            // An open name field would go with the rows.
            if (renaming) return;
            reloadTable();
        },
        [this](const QString&) { --backgroundRunning; });
}

namespace {

std::unordered_map<StackID, std::vector<RangeID>> rangeIDs(
    const std::unordered_map<StackID, std::vector<StackItem>>& lanes) {
    std::unordered_map<StackID, std::vector<RangeID>> ids;
    for (const auto& [stack, selects] : lanes)
        for (const StackItem& select : selects) ids[stack].push_back(select.range.id);
    for (const auto& [stack, selects] : lanes) ids.try_emplace(stack);
    return ids;
}

} // namespace

// One load of the lanes' thumbnails: the lanes as they were when it
// started, a picture or none per select, and the callers it waits as.
struct DrawerController::ThumbnailLoad {
    std::unordered_map<StackID, std::vector<Item>> captured;
    std::unordered_map<StackID, std::vector<std::optional<QImage>>> pictures;
    std::vector<std::unique_ptr<ThumbnailCache::Waiter>> waiters;
    int pending = 1;
};

void DrawerController::loadLaneThumbnails() {
    auto load = std::make_shared<ThumbnailLoad>();
    load->captured = laneItems;
    thumbnailLoads_.push_back(load);
    ++backgroundRunning;
    const QPointer<DrawerController> self(this);
    const std::weak_ptr<ThumbnailLoad> weak = load;
    const auto finish = [self, weak] {
        const std::shared_ptr<ThumbnailLoad> done = weak.lock();
        if (!self || !done || --done->pending > 0) return;
        --self->backgroundRunning;
        // Lanes or selects that changed meanwhile get the next load's.
        if (rangeIDs(done->captured) == rangeIDs(self->laneItems)) {
            self->laneThumbnails = std::move(done->pictures);
            self->refreshBlocks();
            self->refreshFilmstrip();
        }
        // Let go of the waiters once their calls have returned.
        QMetaObject::invokeMethod(
            self.data(), [self, done] { std::erase(self->thumbnailLoads_, done); }, Qt::QueuedConnection);
    };
    for (const auto& [stack, selects] : load->captured) {
        load->pictures[stack].resize(selects.size());
        for (std::size_t index = 0; index < selects.size(); ++index) {
            ++load->pending;
            const StackID id = stack;
            load->waiters.push_back(thumbnails.thumbnail(
                selects[index].shot, selects[index].clip, [weak, id, index, finish](const QImage& picture) {
                    if (const std::shared_ptr<ThumbnailLoad> live = weak.lock(); live && !picture.isNull())
                        live->pictures[id][index] = picture;
                    finish();
                }));
        }
    }
    finish();
}

void DrawerController::refreshFilmstrip() {
    if (!currentStack) return filmstrip->show({}, 0);
    std::vector<std::optional<QImage>> pictures;
    if (const auto found = laneThumbnails.find(currentStack->id); found != laneThumbnails.end())
        pictures = found->second;
    // One frame a select, also while the pictures of a reload are still on
    // their way: a kept select's frame is there to flash at once.
    if (const auto lane = laneItems.find(currentStack->id); lane != laneItems.end())
        pictures.resize(lane->second.size());
    int earlier = 0;
    if (pictures.size() > 5) {
        earlier = int(pictures.size()) - 5;
        pictures.erase(pictures.begin(), pictures.begin() + earlier);
    }
    filmstrip->show(pictures, earlier);
}

} // namespace tarnix
