// The results grid's menu of a row and what dragging a row out carries.

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <memory>
#include <optional>

#include "app/keys/bound_chord.h"
#include "app/kit/block_action.h"
#include "app/pieces/nle_drag.h"
#include "app/search/results_grid_controller.h"

namespace tarnix {

namespace {

// The file's name without its extension; a name without one stays whole,
// and so does one whose only dot leads it.
QString withoutExtension(const std::string& filename) {
    const QString name = QString::fromStdString(filename);
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 ? name.left(dot) : name;
}

} // namespace

bool allTakesRejected(const ShotResult& result) {
    return result.shot.rejected &&
           std::ranges::all_of(result.takes, [](const ShotResult& take) { return take.shot.rejected; });
}

std::unique_ptr<QMenu> ResultsGridController::itemMenu(int row) {
    if (row < 0 || row >= int(results_.size())) return nullptr;
    const ShotResult& result = results_[std::size_t(row)];
    const std::int64_t takes = result.takeCount();
    const bool allRejected = allTakesRejected(result);

    auto menu = std::make_unique<QMenu>(this);
    const QPointer<ResultsGridController> self(this);
    const auto add = [&](const QString& title, std::string_view actionID, std::function<void()> RowActions::*callback) {
        QAction* item = menu->addAction(title);
        if (const std::optional<KeyChord> chord = boundChord(actionID, KeyContext::grid))
            if (const std::optional<QKeySequence> keys = chord->menuKeyEquivalent()) {
                // Shown beside the item, and live only while the menu is.
                item->setShortcut(*keys);
                item->setShortcutContext(Qt::WidgetShortcut);
                item->setShortcutVisibleInContextMenu(true);
            }
        new BlockAction(*item, [self, callback] {
            if (self && self->rowActions.*callback) (self->rowActions.*callback)();
        });
    };
    const QString all = takes >= 2 ? " All " + QString::number(takes) : QString();
    add("Add to Stack", "stack.add", &RowActions::onAddToStack);
    add("More Like This", "shot.moreLike", &RowActions::onMoreLikeThis);
    add((allRejected ? "Unreject" : "Reject") + all, "shot.reject", &RowActions::onReject);
    if (takes >= 2) add("Show " + QString::number(takes) + " Takes", "shot.takes", &RowActions::onShowTakes);
    menu->addSeparator();
    add("Show " + withoutExtension(result.clip.filename) + " in File Manager", "clip.reveal",
        &RowActions::onRevealInFinder);
    return menu;
}

std::unique_ptr<NLEDrag> ResultsGridController::pasteboardWriter(int row) {
    if (row < 0 || row >= int(results_.size())) return nullptr;
    const ShotResult& result = results_[std::size_t(row)];
    const TimeRange range =
        rowActions.dragRange ? rowActions.dragRange(result) : result.hitRange.value_or(result.shot.range);
    return NLEDrag::pasteboardItem({{result.shot.id, range}}, studio_, *this);
}

} // namespace tarnix
