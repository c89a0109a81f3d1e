/*
 * Copies the drawer's state into its widgets and fetches the summaries and pictures they need
 * beyond it. refreshChrome is the full pass, and refreshBlocks the part that a mere change of
 * selection needs. Summaries and thumbnails arrive later, and running.background counts them until
 * they do. Their callbacks redraw the table, blocks or filmstrip directly and not through
 * refreshChrome, which would start the same loads again.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>
#include <filesystem>

#include "app/drawer/drawer_controller.h"
#include "app/drawer/drawer_host.h"
#include "app/drawer/selects_filmstrip.h"
#include "app/drawer/stack_list.h"
#include "app/drawer/stack_progress_view.h"
#include "app/keys/bound_chord.h"
#include "app/keys/keymap_center.h"
#include "app/kit/library_readings.h"
#include "app/kit/theme.h"
#include "app/kit/when_edited.h"
#include "app/link/studio_link.h"
#include "app/pieces/thumbnail_cache.h"
#include "core/stacks/stack_commands.h"

namespace tarnix {

// A new selection within the same lanes needs just the blocks redrawn, so no summaries or
// thumbnails are fetched again.
void DrawerController::select(std::optional<int> index, BlockSelect how) {
    state.select(index, how);
    refreshBlocks();
}

void DrawerController::selectInLane(StackBlocksView::Position position, BlockSelect how) {
    const DrawerState::LaneChoice choice = state.selectInLane(position.lane, position.index, how);
    if (choice == DrawerState::LaneChoice::outside) return;
    // The host hears of the other stack before the chrome is drawn for it. The full refresh
    // follows because the name, count and target shown belong to the current stack.
    if (choice == DrawerState::LaneChoice::otherStack) host_.stackChosen(state.currentStack());
    refreshChrome();
    showSelectedItem();
}

void DrawerController::showSelectedItem() const { host_.showItem(state.selectedItem()); }

void DrawerController::refreshChrome() {
    double total = 0;
    // Adds up the lengths of the ranges, end minus start: 2 to 5 and 10 to 11.5 give 4.5.
    for (const Item& select : state.items()) total += select.range.range.end - select.range.range.start;
    const QString name = state.currentStack() ? QString::fromStdString(state.currentStack()->name) : QString();
    views.stripLabel->setText(name);
    views.titleLabel->setText(name);
    views.stripCount->setText(state.currentStack()
                                  ? QString("%1 · %2").arg(state.items().size()).arg(formatDuration(total).c_str())
                                  : QString());
    refreshSummaries();
    refreshBlocks();
    views.progress->total = total;
    views.progress->update();
    const std::optional<double> target = state.currentStack() ? state.currentStack()->targetSeconds : std::nullopt;
    views.timeLabel->setText(drawerTimeText(views.progress->elapsed, total, target.has_value()));
    // What is being typed stays; the target shows once the editing ends.
    // A field holding the keyboard with nothing typed shows it at once:
    // left untouched, it may end no editing to show it then.
    QLineEdit& field = *views.targetField;
    if (const QString shown = shownTarget(state.currentStack());
        field.text() != shown && (!stillEditing(field) || !field.isModified())) {
        // setText drops the selection and the modified flag, so whether the whole text was
        // selected has to be read first.
        const bool wholeSelected = field.hasSelectedText() && field.selectedText() == field.text();
        field.setText(shown);
        // Typing over the whole of it, as the keyboard arriving offers.
        if (wholeSelected) field.selectAll();
    }
    views.progress->target = target;
    views.progress->update();
    // The strip follows the selects at once; their pictures follow the load.
    refreshFilmstrip();
    loadLaneThumbnails();
}

void DrawerController::refreshBlocks() {
    std::vector<StackBlocksView::Lane> lanes;
    for (const Stack& stack : state.laneStacks()) lanes.push_back(makeLane(stack));
    // Selected indices belong to the current stack, so they are paired with its lane. Without a
    // current stack, or with one that has no lane, lane 0 stands in.
    const int current = state.currentStack() ? state.laneIndex(state.currentStack()->id).value_or(0) : 0;
    views.blocks->lanes = std::move(lanes);
    views.blocks->selected.clear();
    for (int index : state.selectedIndices()) views.blocks->selected.push_back({current, index});
    views.blocks->selectedLead = state.selectedIndex()
                                     ? std::optional<StackBlocksView::Position>({current, *state.selectedIndex()})
                                     : std::nullopt;
    // A preview plays through the stack's time, so its blocks show it.
    views.blocks->mode = state.previewing() ? Mode::proportional : state.mode();
    // Comes after the assignments above, which are plain field writes, so that the view takes up
    // lanes, selection and mode together.
    views.blocks->lanesChanged();
    views.blocks->setPlayheadLane(current);
    if (state.isExpanded()) {
        // A filled height, when set, takes precedence over the computed one.
        heights.drawer = heights.filled.value_or(expandedHeight());
        invalidateLayout();
    }
    heights.blocks = drawerLanesHeight(int(state.laneStacks().size()), storedDrawerHeight());
    views.blocks->setFixedHeight(heights.blocks);
}

// Durations, labels and tarnixs grow together, so one index means the same select in all three.
// The thumbnails come from the last load that was accepted and can differ in number until a newer
// one finishes. A stack without an entry in laneItems gets a lane with its name and no durations.
StackBlocksView::Lane DrawerController::makeLane(const Stack& stack) const {
    StackBlocksView::Lane lane;
    lane.name = QString::fromStdString(stack.name);
    if (const auto found = laneThumbnails_.find(stack.id); found != laneThumbnails_.end())
        lane.thumbnails = found->second;
    if (const auto found = state.laneItems().find(stack.id); found != state.laneItems().end())
        for (const Item& select : found->second) {
            lane.durations.push_back(select.range.range.end - select.range.range.start);
            lane.labels.push_back(QString::fromStdString(std::filesystem::path(select.clip.filename).stem().string()));
            lane.tarnixs.push_back(select.range.moment.has_value());
        }
    return lane;
}

void DrawerController::refreshHints() {
    QStringList parts;
    QStringList reorder;
    // Unbound actions drop out, so this part can show two chords, one, or vanish altogether.
    for (const char* action : {"stack.reorderEarlier", "stack.reorderLater"})
        if (const std::optional<KeyChord> chord = boundChord(action, KeyContext::stack))
            reorder << chord->displayText();
    if (!reorder.isEmpty()) parts << reorder.join(" ") + " reorder";
    if (const QString deal = KeymapCenter::shared().keysText("stack.deal"); !deal.isEmpty()) parts << deal + " move";
    if (const std::optional<KeyChord> chord = boundChord("stack.preview", KeyContext::stack))
        parts << chord->displayText() + " preview";
    views.hints->setText(parts.join(" · "));
    // Hidden without the keyboard, and also when nothing is bound and the text is empty.
    views.hints->setVisible(hasKeyboard_ && !views.hints->text().isEmpty());
}

// Finds the last select's place in window coordinates. Collapsed, that is the last filmstrip
// frame; expanded, the last block in the current stack's lane. There is no value when the strip is
// hidden or empty, or when the current stack is missing or has no lane.
std::optional<QRect> DrawerController::keepLandingRect() const {
    if (!state.isExpanded()) {
        if (views.filmstrip->isHidden() || views.filmstrip->cells.empty()) return std::nullopt;
        const FilmFrame& last = *views.filmstrip->cells.back();
        return QRect(last.mapTo(window(), QPoint(0, 0)), last.size());
    }
    if (!state.currentStack()) return std::nullopt;
    const std::optional<int> lane = state.laneIndex(state.currentStack()->id);
    if (!lane) return std::nullopt;
    return views.blocks->lastBlockFrameInWindow(*lane);
}

void DrawerController::refreshSummaries() {
    // The request works on copied ids rather than on state, which may have changed by the time the
    // answer comes.
    std::vector<StackID> ids;
    for (const Stack& stack : state.stacks()) ids.push_back(stack.id);
    ++running.background;
    studio_.call(
        *this,
        [ids](Studio& service) {
            std::unordered_map<StackID, std::pair<std::int64_t, double>> read;
            for (const StackID id : ids) {
                // A stack whose ranges cannot be read counts as empty.
                const std::vector<Range> selects = emptyOnFailure([&] { return tarnix::ranges(service, id); });
                // Two ranges, 0 to 2 and 5 to 6.5, end up as a count of 2 and 3.5 seconds.
                double seconds = 0;
                for (const Range& select : selects) seconds += select.range.end - select.range.start;
                read[id] = {std::int64_t(selects.size()), seconds};
            }
            return read;
        },
        [this](std::unordered_map<StackID, std::pair<std::int64_t, double>> read) {
            // Lowered here and in the failure callback, to match the increment before the call.
            // The summaries are stored even during a rename; the table catches up when the end of
            // editing calls refreshChrome.
            --running.background;
            state.takeSummaries(std::move(read));
            // An open name field would go with the rows.
            if (state.renaming()) return;
            reloadTable();
        },
        [this](const QString&) { --running.background; });
}

namespace {

// Reduces lanes to ids so that two snapshots can be compared. The ids keep their order, so a
// reordered select makes them differ just as an added or removed one does.
std::unordered_map<StackID, std::vector<RangeID>> rangeIDs(
    const std::unordered_map<StackID, std::vector<StackItem>>& lanes) {
    std::unordered_map<StackID, std::vector<RangeID>> ids;
    for (const auto& [stack, selects] : lanes)
        for (const StackItem& select : selects) ids[stack].push_back(select.range.id);
    // Gives stacks without selects an empty entry, so that an empty lane that came or went also
    // counts as a difference.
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
    // Starts at 1 for the loop that sends the requests. With three selects it climbs to 4, so
    // pictures delivered during the loop cannot bring it to zero. The finish() after the loop
    // takes the extra one off, which also completes a load without selects.
    int pending = 1;
};

// Requests a picture for each select in the lanes and takes the results over in one go, after the
// last answer. Loads can overlap, each with its own snapshot and count. thumbnailLoads_ keeps a
// load alive once this method returns; the callbacks hold a weak reference to it and do nothing
// when it or the controller is gone.
void DrawerController::loadLaneThumbnails() {
    auto load = std::make_shared<ThumbnailLoad>();
    load->captured = state.laneItems();
    thumbnailLoads_.push_back(load);
    ++running.background;
    const QPointer<DrawerController> self(this);
    const std::weak_ptr<ThumbnailLoad> weak = load;
    const auto finish = [self, weak] {
        const std::shared_ptr<ThumbnailLoad> done = weak.lock();
        // The count is lowered after both checks, and the work below runs just for the answer that
        // brings it to zero.
        if (!self || !done || --done->pending > 0) return;
        --self->running.background;
        // Lanes or selects that changed meanwhile get the next load's.
        if (rangeIDs(done->captured) == rangeIDs(self->state.laneItems())) {
            self->laneThumbnails_ = std::move(done->pictures);
            self->refreshBlocks();
            self->refreshFilmstrip();
        }
        // Let go of the waiters once their calls have returned.
        QMetaObject::invokeMethod(
            self.data(), [self, done] { std::erase(self->thumbnailLoads_, done); }, Qt::QueuedConnection);
    };
    for (const auto& [stack, selects] : load->captured) {
        // Slots are made before the requests because an answer writes into its slot by index. A
        // slot that stays empty means no picture.
        load->pictures[stack].resize(selects.size());
        for (std::size_t index = 0; index < selects.size(); ++index) {
            ++load->pending;
            const StackID id = stack;
            load->waiters.push_back(thumbnails_.thumbnail(
                selects[index].shot, selects[index].clip, [weak, id, index, finish](const QImage& picture) {
                    // A null picture leaves its slot empty but still counts as an answer; without
                    // that the load would never finish.
                    if (const std::shared_ptr<ThumbnailLoad> live = weak.lock(); live && !picture.isNull())
                        live->pictures[id][index] = picture;
                    finish();
                }));
        }
    }
    finish();
}

void DrawerController::refreshFilmstrip() {
    if (!state.currentStack()) return views.filmstrip->show({}, 0);
    std::vector<std::optional<QImage>> pictures;
    // These are the pictures of the last accepted load, which may be more or fewer than the
    // selects now in the lane.
    if (const auto found = laneThumbnails_.find(state.currentStack()->id); found != laneThumbnails_.end())
        pictures = found->second;
    // One frame a select, also while the pictures of a reload are still on
    // their way: a kept select's frame is there to flash at once.
    if (const auto lane = state.laneItems().find(state.currentStack()->id); lane != state.laneItems().end())
        pictures.resize(lane->second.size());
    int earlier = 0;
    // Keeps the last five frames and passes on how many were left out: eight pictures give an
    // earlier count of 3 and show the fourth to the eighth.
    if (pictures.size() > 5) {
        earlier = int(pictures.size()) - 5;
        pictures.erase(pictures.begin(), pictures.begin() + earlier);
    }
    views.filmstrip->show(pictures, earlier);
}

} // namespace tarnix
