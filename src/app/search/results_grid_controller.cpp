/*
 * Lays search results out in three columns and keeps the selection, the scroll position and the
 * row pictures in step with the list. Two parallel lists carry the state: the results, and one
 * cell per result that is filled while its row is in view and cleared once it leaves. A new list
 * replaces the results first and then edits or resets the cells through the model, so the two can
 * differ in length in between. Scrolling, resizing and list changes all end in rowsShown, which
 * fills and clears cells. Selection changes and the need for more results go to the owner through
 * callbacks.
 */
#include "app/search/results_grid_controller.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "app/link/studio_link.h"
#include "app/pieces/nle_drag.h"
#include "app/pieces/thumbnail_cache.h"
#include "core/footage/clip_pictures.h"
#include "core/footage/reachability.h"

namespace tarnix {

namespace {

constexpr int columns = 3;
constexpr int inset = 3;
constexpr int footInset = 12;
constexpr int gap = 12;
// Rows within this many of the end ask the owner for more.
constexpr int nearEndRows = 6;
// Past this many single row changes a new list resets the model instead of editing it.
constexpr std::size_t mostBatchChanges = 400;
constexpr double skimSize = 640;

// The fields a row shows of a result: a list alike in these is the same.
bool showsAlike(const ShotResult& a, const ShotResult& b) {
    return a.shot.id == b.shot.id && a.hasNote == b.hasNote && a.labels == b.labels && a.why == b.why &&
           a.hitTime == b.hitTime && a.takeCount() == b.takeCount();
}

// editBetween keeps one place per shot, so a list that holds a shot twice cannot be edited and is
// reset instead.
bool hasRepeats(const std::vector<ShotResult>& list) {
    std::unordered_set<ShotID> seen;
    for (const ShotResult& result : list)
        if (!seen.insert(result.shot.id).second) return true;
    return false;
}

// The shortest edit from one list of distinct shots to another: the old
// rows to remove and the new rows to insert. With every shot once in each
// list, the rows that stay are the longest run of shared shots in the
// same order in both.
struct ListEdit {
    // Row numbers in the old list, ascending.
    std::vector<int> removals;
    // Row numbers in the new list, ascending.
    std::vector<int> insertions;
};

// Example: from A B C D to B D A E, the shared shots A, B, D have new rows 2, 0, 1. The longest
// rising run is 0, 1, so B and D stay. Old rows 0 and 2 (A and C) are removed, and new rows 2 and
// 3 (A again, and E) are inserted. A shot that moved is thus a removal and an insertion.
ListEdit editBetween(const std::vector<ShotResult>& old, const std::vector<ShotResult>& now) {
    std::unordered_map<ShotID, int> place;
    for (int row = 0; row < int(now.size()); ++row) place[now[std::size_t(row)].shot.id] = row;
    std::vector<int> oldRows;
    std::vector<int> newRows;
    for (int row = 0; row < int(old.size()); ++row)
        if (const auto found = place.find(old[std::size_t(row)].shot.id); found != place.end()) {
            oldRows.push_back(row);
            newRows.push_back(found->second);
        }
    // Longest increasing run of new rows, with the step back of each.
    std::vector<int> tails;
    // Indexes into newRows; -1 marks the start of a run.
    std::vector<int> before(newRows.size(), -1);
    for (int k = 0; k < int(newRows.size()); ++k) {
        // The entry of tails at n is the index of the smallest new row that ends a rising run of n
        // + 1 rows. The search finds the first end that is not below this row: replacing it lowers
        // that end, and finding none makes the longest run one longer.
        const auto at = std::lower_bound(tails.begin(), tails.end(), newRows[std::size_t(k)],
                                         [&](int tail, int value) { return newRows[std::size_t(tail)] < value; });
        // The link goes to the end of the run one shorter as it stands now; later replacements in
        // tails do not disturb links already made.
        if (at != tails.begin()) before[std::size_t(k)] = *(at - 1);
        if (at == tails.end())
            tails.push_back(k);
        else
            *at = k;
    }
    std::vector<bool> keptOld(old.size(), false);
    std::vector<bool> keptNew(now.size(), false);
    // Follows the links from the end of the longest run back to its start. With no shared shot
    // tails is empty and nothing is kept.
    for (int k = tails.empty() ? -1 : tails.back(); k >= 0; k = before[std::size_t(k)]) {
        keptOld[std::size_t(oldRows[std::size_t(k)])] = true;
        keptNew[std::size_t(newRows[std::size_t(k)])] = true;
    }
    ListEdit edit;
    for (int row = 0; row < int(old.size()); ++row)
        if (!keptOld[std::size_t(row)]) edit.removals.push_back(row);
    for (int row = 0; row < int(now.size()); ++row)
        if (!keptNew[std::size_t(row)]) edit.insertions.push_back(row);
    return edit;
}

} // namespace

// Presents the cells, not the results, to Qt: the row count is that of cells_. Changes to cells_
// go through the methods below, which wrap them in Qt's begin and end calls so that the view and
// its selection follow. None of them touches results_, which the caller has already changed.
class ResultsGridController::Model final : public QAbstractListModel {
public:
    explicit Model(ResultsGridController& grid) : QAbstractListModel(&grid), grid_(grid) {}

    // A list has no rows beneath a row, hence 0 for a valid parent.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(grid_.cells_.size()); }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= int(grid_.cells_.size())) return {};
        const ResultCell& cell = *grid_.cells_[std::size_t(index.row())];
        // A cleared cell has no texts of its own. The second test covers the moment when results_
        // is already shorter than cells_.
        if (!cell.result && index.row() < int(grid_.results_.size())) {
            // A row out of view is described as it would show.
            ResultCell shown;
            const ShotResult& result = grid_.results_[std::size_t(index.row())];
            shown.flags.isStacked = grid_.stacked_.contains(result.shot.id);
            shown.configure(result, std::nullopt, grid_.offline.contains(result.clip.id),
                            !grid_.unpreviewable_.contains(result.clip.id), grid_.showsReasons);
            return describe(shown, role);
        }
        return describe(cell, role);
    }

    // Both ends are included, as Qt counts them, while erase wants one past the last.
    void dropRows(int first, int last) {
        beginRemoveRows({}, first, last);
        grid_.cells_.erase(grid_.cells_.begin() + first, grid_.cells_.begin() + last + 1);
        endRemoveRows();
    }
    // The new cell is empty until rowsShown finds its row in view.
    void insertRow(int row) {
        beginInsertRows({}, row, row);
        grid_.cells_.insert(grid_.cells_.begin() + row, std::make_shared<ResultCell>());
        endInsertRows();
    }
    // New cells replace all the old ones, even for shots in both lists, so pictures, fades and
    // thumbnail waits start over.
    void reset(std::size_t rows) {
        beginResetModel();
        grid_.cells_.clear();
        for (std::size_t row = 0; row < rows; ++row) grid_.cells_.push_back(std::make_shared<ResultCell>());
        endResetModel();
    }
    // The test keeps an empty grid from asking for the index of row -1.
    void changedAll() {
        if (!grid_.cells_.empty()) Q_EMIT dataChanged(index(0), index(int(grid_.cells_.size()) - 1));
    }

private:
    static QVariant describe(const ResultCell& cell, int role) {
        switch (role) {
        case Qt::AccessibleTextRole:
            return cell.look.accessibleLabel;
        case Qt::ToolTipRole:
            return cell.look.toolTip;
        case Qt::DisplayRole:
            return cell.look.caption;
        default:
            return {};
        }
    }

    ResultsGridController& grid_;
};

// Hands painting to the row's cell, which holds its own state; of the style option only the
// rectangle is used.
class ResultsGridController::Delegate final : public QStyledItemDelegate {
public:
    explicit Delegate(ResultsGridController& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.row() < grid_.rowCount()) grid_.cell(index.row()).paint(*painter, option.rect);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return itemSize(grid_.laidOutWidth_);
    }

private:
    ResultsGridController& grid_;
};

GridView::GridView(ResultsGridController& grid, QWidget* parent)
    : QAbstractItemView(parent), scroller(new QScrollBar(Qt::Vertical, this)), grid_(grid) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view takes no keyboard focus and moveCursor stays put: steps through the rows come from
    // moveSelection.
    setFocusPolicy(Qt::NoFocus);
    // Moves must arrive without a button held, or hovering and skimming would not work.
    setMouseTracking(true);
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroller lies over the rows rather than beside them, so it never
    // takes width from the three columns.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    scroller->setStyleSheet("QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
                            "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 64); border-radius: 3px;"
                            " min-height: 24px; margin: 2px 1px; }"
                            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
    scroller->hide();
    QScrollBar* own = verticalScrollBar();
    // The view's own bar stays hidden but holds the true position; the scroller mirrors its range
    // and value and passes drags back. The two do not call each other forever, since setting a
    // value a bar already has emits nothing.
    connect(own, &QScrollBar::rangeChanged, scroller, &QScrollBar::setRange);
    connect(scroller, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
    connect(own, &QScrollBar::valueChanged, this, [this](int value) {
        scroller->setValue(value);
        viewport()->update();
        grid_.rowsShown();
        grid_.didScroll();
    });
}

QRect GridView::itemRect(int row) const {
    const QSize item = ResultsGridController::itemSize(grid_.laidOutWidth_);
    const int column = row % columns;
    const int line = row / columns;
    return {inset + column * (item.width() + gap), inset + line * (item.height() + gap), item.width(), item.height()};
}

// Seven rows make (7 + 2) / 3 = 3 lines; at 132 high that is 3 + 396 + 24 + 12 = 435.
int GridView::contentHeight() const {
    const int rows = grid_.rowCount();
    if (rows == 0) return 0;
    const int lines = (rows + columns - 1) / columns;
    const int high = ResultsGridController::itemSize(grid_.laidOutWidth_).height();
    return inset + lines * high + (lines - 1) * gap + footInset;
}

std::pair<int, int> GridView::visibleRows() const {
    const int rows = grid_.rowCount();
    const int high = ResultsGridController::itemSize(grid_.laidOutWidth_).height() + gap;
    if (rows == 0 || high <= gap) return {0, -1};
    const int top = verticalOffset();
    const int firstLine = std::max(0, (top - inset) / high);
    const int lastLine = std::max(0, (top + viewport()->height() - inset) / high);
    const int first = firstLine * columns;
    const int last = std::min(rows - 1, lastLine * columns + columns - 1);
    // The first row lies past the last one when the offset still belongs to a longer list.
    return first <= last ? std::pair{first, last} : std::pair{0, -1};
}

QRect GridView::visualRect(const QModelIndex& index) const {
    if (!index.isValid()) return {};
    return itemRect(index.row()).translated(0, -verticalOffset());
}

void GridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid()) return;
    const QRect item = itemRect(index.row());
    // The strip under the bottom inset does not count as visible, so a row scrolled to ends above
    // it.
    const int visible = viewport()->height() - grid_.bottomInset();
    QScrollBar* bar = verticalScrollBar();
    int value = bar->value();
    if (hint == PositionAtTop) {
        // Any hint other than the top one moves as little as possible: not at all for a row in
        // full view, else until its nearer edge fits. An item from 435 to 567 with 400 visible
        // moves offset 0 to 567 + 12 - 400 = 179. QRect's bottom is one less than top plus height,
        // hence the + 1.
        value = item.top() - inset;
    } else if (item.top() - inset < value) {
        value = item.top() - inset;
    } else if (item.bottom() + 1 + gap > value + visible) {
        value = item.bottom() + 1 + gap - visible;
    }
    bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
}

// The reverse of itemRect. Points in a gap hit nothing: with items 190 wide, x = 195 gives 192
// within a step of 202, which is past the item.
QModelIndex GridView::indexAt(const QPoint& point) const {
    if (model() == nullptr) return {};
    const QSize item = ResultsGridController::itemSize(grid_.laidOutWidth_);
    const int x = point.x() - inset;
    const int y = point.y() + verticalOffset() - inset;
    if (x < 0 || y < 0 || item.width() <= 0) return {};
    const int column = x / (item.width() + gap);
    const int line = y / (item.height() + gap);
    if (column >= columns || x % (item.width() + gap) >= item.width() || y % (item.height() + gap) >= item.height())
        return {};
    const int row = line * columns + column;
    return row < grid_.rowCount() ? model()->index(row, 0) : QModelIndex();
}

QModelIndex GridView::moveCursor(CursorAction, Qt::KeyboardModifiers) { return currentIndex(); }

int GridView::verticalOffset() const { return verticalScrollBar()->value(); }

// Takes the item under the rectangle's centre, as a single item can be selected. A centre between
// items leaves the selection as it was.
void GridView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) {
    const QModelIndex index = indexAt(rect.center());
    if (index.isValid()) selectionModel()->select(index, flags);
}

QRegion GridView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    for (const QModelIndex& index : selection.indexes()) region += visualRect(index);
    return region;
}

void GridView::updateGeometries() {
    QScrollBar* bar = verticalScrollBar();
    const int visible = viewport()->height();
    // The inset lengthens the range so that the last line can be scrolled clear of it.
    bar->setRange(0, std::max(0, contentHeight() + grid_.bottomInset() - visible));
    bar->setPageStep(visible);
    bar->setSingleStep(48);
    scroller->setGeometry(width() - 8, 0, 8, std::max(0, height() - grid_.bottomInset()));
    scroller->setVisible(bar->maximum() > 0);
    // The scroller is a sibling of the viewport and must lie above it to be seen.
    scroller->raise();
    QAbstractItemView::updateGeometries();
}

void GridView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const auto [first, last] = visibleRows();
    bool fading = false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Asked before painting, so a fade that ends while the rows are drawn still gets one more
    // frame at full strength.
    for (int row = first; row <= last; ++row) fading = fading || grid_.cell(row).fading();
    // Painted one rectangle of the region at a time, and only the rows that
    // reach into it. Under a clip of several rectangles (the strip a scroll
    // uncovers beside a row fading in) the raster engine draws each picture
    // through its general path, which hands the picture's rows to Qt's
    // thread pool and waits for them; under one rectangle it copies them.
    const int reach = ResultCell::ringReach;
    for (const QRect& area : event->region()) {
        painter.setClipRect(area);
        for (int row = first; row <= last; ++row) {
            const QModelIndex index = model()->index(row, 0);
            option.rect = visualRect(index);
            if (!option.rect.adjusted(-reach, -reach, reach, reach).intersects(area)) continue;
            // The selection model owns the selection; the cell's flag is a copy brought up to date
            // just before painting, where the ring and border read it.
            grid_.cell(row).flags.isSelected = selectionModel()->isSelected(index);
            itemDelegate()->paint(&painter, option, index);
        }
    }
    // A thumbnail fades in over a few frames.
    if (fading) QTimer::singleShot(16, viewport(), [target = viewport()] { target->update(); });
}

void GridView::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
    // All item geometry derives from this width, so it must be set before the scroll range and the
    // rows in view are worked out below.
    if (std::abs(viewport()->width() - grid_.laidOutWidth_) > 0.5) grid_.laidOutWidth_ = viewport()->width();
    updateGeometries();
    viewport()->update();
    grid_.rowsShown();
    grid_.didScroll();
}

// The base class is not called, so its own selecting and dragging do not run beside this. The
// press is remembered with its point so that a later move can tell a drag from a click.
void GridView::mousePressEvent(QMouseEvent* event) {
    pressed_.reset();
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
        pressed_ = {index.row(), event->position().toPoint()};
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        grid_.pointerSelected(index.row());
    } else {
        selectionModel()->clearSelection();
    }
    viewport()->update();
}

void GridView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (pressed_ && (event->buttons() & Qt::LeftButton) &&
        (at - pressed_->second).manhattanLength() >= QApplication::startDragDistance()) {
        const int row = pressed_->first;
        // Forgotten before the drag starts: the drag runs an event loop of its own, and the
        // release that ends it may not reach this view.
        pressed_.reset();
        startDragging(row);
        return;
    }
    const QModelIndex index = indexAt(at);
    if (!index.isValid()) {
        hover(-1, std::nullopt);
        return;
    }
    const QRect item = visualRect(index);
    // The fraction is the pointer's place across the item: 95 pixels into an item 190 wide is 0.5.
    hover(index.row(),
          item.width() > 0 ? std::optional<double>(double(at.x() - item.left()) / item.width()) : std::nullopt);
}

void GridView::mouseReleaseEvent(QMouseEvent*) { pressed_.reset(); }

void GridView::startDragging(int row) {
    std::unique_ptr<NLEDrag> writer = grid_.pasteboardWriter(row);
    if (!writer) return;
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data, hence the release; Qt frees the drag itself after
    // exec.
    drag->setMimeData(writer.release());
    const QRect item = itemRect(row);
    if (item.width() > 0 && item.height() > 0) {
        // Made at device pixels with the ratio set, so the cell paints in the same logical units
        // as on screen and the picture stays sharp.
        QPixmap picture(item.size() * devicePixelRatioF());
        picture.setDevicePixelRatio(devicePixelRatioF());
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        grid_.cell(row).paint(painter, QRect(QPoint(0, 0), item.size()));
        // The painter must let go of the picture before the drag copies it.
        painter.end();
        drag->setPixmap(picture);
    }
    drag->exec(Qt::CopyAction);
}

void GridView::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid()) return;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    // A click on an item that is not selected selects and reports it first, so the menu and the
    // selection speak of the same shot.
    if (selected.size() != 1 || selected.front() != index) {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        viewport()->update();
        grid_.pointerSelected(index.row());
    }
    if (!contextMenu) return;
    if (const std::unique_ptr<QMenu> menu = contextMenu(index.row())) menu->exec(event->globalPos());
}

// Qt sends the second press of a double click here instead of to mousePressEvent; treated alike,
// it can also begin a drag.
void GridView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void GridView::leaveEvent(QEvent* event) {
    hover(-1, std::nullopt);
    QAbstractItemView::leaveEvent(event);
}

// Row -1 means the pointer is over no item. Leaving a row puts its keyframe back, while moving
// within a row just skims on.
void GridView::hover(int row, std::optional<double> fraction) {
    const int rows = grid_.rowCount();
    if (row != hoveredRow_) {
        // The list may have shrunk since the last move, so the remembered row is checked before
        // use.
        if (hoveredRow_ >= 0 && hoveredRow_ < rows) {
            ResultCell& left = grid_.cell(hoveredRow_);
            left.showSkim(std::nullopt);
            left.flags.isHovered = false;
        }
        hoveredRow_ = row;
        if (row >= 0 && row < rows) grid_.cell(row).flags.isHovered = true;
    }
    if (row >= 0 && row < rows && fraction) grid_.cell(row).showSkim(fraction);
    viewport()->update();
}

// The model and the delegate are children of this widget, which frees them: the view does not take
// ownership of either.
ResultsGridController::ResultsGridController(StudioLink& studio, ThumbnailCache& thumbnails, QWidget* parent)
    : QWidget(parent), thumbnails(thumbnails), collectionView(new GridView(*this, this)),
      empty(new EmptyStateView(this)), studio_(studio), model_(new Model(*this)), delegate_(new Delegate(*this)) {
    collectionView->setModel(model_);
    collectionView->setItemDelegate(delegate_);
    collectionView->contextMenu = [this](int row) { return itemMenu(row); };
    empty->hide();
}

ResultsGridController::~ResultsGridController() {
    // Cleared first, so that nothing during the teardown calls back into the owner.
    onSelect = nullptr;
    onPicked = nullptr;
    onNearEnd = nullptr;
    // The rows' waits leave the cache before the rows go, and the view,
    // which asks the model about the rows, goes before them too.
    for (const std::shared_ptr<ResultCell>& cell : cells_) cell->thumbnailTask.reset();
    delete collectionView;
}

// Three equal columns with a 16:9 picture and the caption below. A width of 600 leaves (600 - 6 -
// 24) / 3 = 190 for a column and 106 for the picture, so 190 by 132. Rounding down keeps the
// columns within the width; a width too small for them gives an empty size, which callers test
// for.
QSize ResultsGridController::itemSize(double width) {
    const double column = (width - 2 * inset - (columns - 1) * gap) / columns;
    if (column <= 0) return {0, 0};
    return {int(std::floor(column)), int(std::floor(column * 9 / 16)) + ResultCell::captionHeight};
}

// A fresh list selects its first row, scrolls it to the top and reports it. Otherwise the selected
// shot is looked up in the new list and stays selected, and the owner hears of the selection only
// when it lands on another shot.
void ResultsGridController::setResults(std::vector<ShotResult> list, EmptyStateView::State emptyState, bool fresh) {
    std::optional<ShotID> previousShot;
    std::optional<int> previousIndex;
    bool same = false;
    if (!fresh) {
        // Read before the results are replaced, since the selected row is looked up in them.
        if (const std::optional<ShotResult> selected = selectedResult()) previousShot = selected->shot.id;
        previousIndex = selectedIndex();
        same = list.size() == results_.size() && std::equal(list.begin(), list.end(), results_.begin(), showsAlike);
    }
    std::vector<ShotResult> old = std::exchange(results_, std::move(list));
    if (results_.empty()) empty->setState(std::move(emptyState));
    empty->setVisible(results_.empty());
    // The new results are kept all the same, but cells, selection and scroll position stay;
    // whether clips are offline may still have changed.
    if (same) {
        refreshOffline();
        return;
    }
    applyNewList(old);
    if (results_.empty()) {
        if (onSelect) onSelect(std::nullopt);
        return;
    }
    refreshOffline();
    int row = 0;
    if (previousShot) {
        const auto found =
            std::ranges::find_if(results_, [&](const ShotResult& result) { return result.shot.id == *previousShot; });
        // When the selected shot is gone, the row that took its place is selected, or the last
        // one: from row 5 in a new list of four, row 3.
        row = found != results_.end() ? int(found - results_.begin())
                                      : std::min(int(results_.size()) - 1, previousIndex.value_or(0));
    }
    select(row, fresh);
    if (!previousShot || results_[std::size_t(row)].shot.id != *previousShot)
        if (onSelect) onSelect(results_[std::size_t(row)]);
}

// Expects results_ to hold the new list and cells_ still the old one. Editing keeps the pictures
// of the rows that stay; the model is reset where an edit is impossible or would save little.
void ResultsGridController::applyNewList(const std::vector<ShotResult>& old) {
    const std::vector<ShotResult>& now = results_;
    if (old.empty() || now.empty() || hasRepeats(old) || hasRepeats(now)) {
        reloadAll();
        return;
    }
    std::unordered_set<ShotID> before;
    for (const ShotResult& result : old) before.insert(result.shot.id);
    const auto shared = std::ranges::count_if(now, [&](const ShotResult& r) { return before.contains(r.shot.id); });
    // Less than half of the longer list in common means a reset: with 40 old and 30 new rows, 19
    // shared shots reset and 20 edit.
    if (2 * std::size_t(shared) < std::max(old.size(), now.size())) {
        reloadAll();
        return;
    }
    const ListEdit edit = editBetween(old, now);
    if (edit.removals.size() + edit.insertions.size() > mostBatchChanges) {
        reloadAll();
        return;
    }
    // From the back, because the numbers are rows of the old list and a removal shifts the rows
    // after it. Rows 2, 3 and 7 go as 7 alone, then 2 to 3.
    for (auto removal = edit.removals.rbegin(); removal != edit.removals.rend();) {
        // Neighbouring rows leave together.
        int last = *removal;
        int first = last;
        for (++removal; removal != edit.removals.rend() && *removal == first - 1; ++removal) first = *removal;
        model_->dropRows(first, last);
    }
    // From the front, because the numbers are rows of the new list: once all earlier rows are in
    // place, each lands where it belongs.
    for (const int row : edit.insertions) model_->insertRow(row);
    for (int row = 0; row < rowCount(); ++row) {
        const ResultCell& shown = cell(row);
        // A row that stayed may carry new labels, reasons or takes. Cleared cells are skipped, as
        // they are filled from the new results when they show.
        if (shown.result && !showsAlike(*shown.result, results_[std::size_t(row)])) configureInPlace(row);
    }
    rowsShown();
    collectionView->viewport()->update();
}

void ResultsGridController::reloadAll() {
    model_->reset(results_.size());
    // The range comes before rowsShown, which depends on the scroll offset: a shorter list may
    // have to pull that offset back first.
    collectionView->updateGeometries();
    rowsShown();
    collectionView->viewport()->update();
}

void ResultsGridController::reloadData() {
    for (int row = 0; row < rowCount(); ++row)
        if (cell(row).result) configureInPlace(row);
    // Covers the rows out of view too, whose texts the model derives from the current sets.
    model_->changedAll();
    collectionView->viewport()->update();
}

void ResultsGridController::configureInPlace(int row) {
    ResultCell& shown = cell(row);
    const ShotResult& result = results_[std::size_t(row)];
    // Without a cached picture the cell keeps the one it has, so the row does not go blank. A
    // thumbnail wait under way is left alone and can still deliver.
    const QImage picture = thumbnails.cached(result.shot.id).value_or(shown.keyframeImage);
    shown.configure(result, picture.isNull() ? std::nullopt : std::optional<QImage>(picture),
                    offline.contains(result.clip.id), !unpreviewable_.contains(result.clip.id), showsReasons);
}

// Keeps the rule that a cell holds a result just while its row is in view, which bounds the
// pictures and thumbnail waits held at once. To be called after anything that changes the rows,
// their size or the scroll offset.
void ResultsGridController::rowsShown() {
    const auto [first, last] = collectionView->visibleRows();
    for (int row = 0; row < rowCount(); ++row) {
        const bool visible = row >= first && row <= last;
        const bool made = cell(row).result.has_value();
        if (visible && !made)
            makeCell(row);
        else if (!visible && made)
            cell(row).prepareForReuse();
    }
}

void ResultsGridController::makeCell(int row) {
    // Rows can be asked for while a list is being changed and cells_ is still the longer of the
    // two.
    if (row >= int(results_.size())) return;
    const std::shared_ptr<ResultCell> shown = cells_[std::size_t(row)];
    const ShotResult& result = results_[std::size_t(row)];
    const std::optional<QImage> thumbnail = thumbnails.cached(result.shot.id);
    shown->configure(result, thumbnail, offline.contains(result.clip.id), !unpreviewable_.contains(result.clip.id),
                     showsReasons);
    shown->flags.isStacked = stacked_.contains(result.shot.id);
    // The cell stores this function, so it holds the cell weakly: a shared pointer would keep the
    // cell alive through itself. The clip is copied because the results may be replaced before the
    // pointer comes.
    shown->skim = [grid = QPointer<ResultsGridController>(this), cell = std::weak_ptr<ResultCell>(shown),
                   clip = result.clip](double time) -> std::optional<QImage> {
        if (!grid || cell.expired() || !grid->hasProxiesForSkim(clip)) return std::nullopt;
        return grid->thumbnails.frame(clip, time, skimSize, [grid, cell] {
            const std::shared_ptr<ResultCell> late = cell.lock();
            // A frame that arrives after the pointer left or the row was cleared is dropped.
            // Otherwise the cell asks again for its present place, which may no longer be the one
            // this frame was loaded for.
            if (!grid || !late || !late->skimFraction) return;
            late->showSkim(late->skimFraction);
            grid->collectionView->viewport()->update();
        });
    };
    shown->flags.panelHasKeyboard = hasKeyboard_;
    shown->thumbnailTask.reset();
    // A cached picture shows at once; one that arrives later through setKeyframe fades in.
    if (thumbnail) return;
    ResultCell* waiting = shown.get();
    // The wait is the row's: it ends when the row leaves the view or goes.
    shown->thumbnailTask = thumbnails.thumbnail(result.shot, result.clip, [this, waiting](const QImage& picture) {
        waiting->setKeyframe(picture);
        collectionView->viewport()->update();
    });
}

// Does not report to the owner: callers decide whether to call onSelect.
void ResultsGridController::select(int row, bool toTop) {
    const QModelIndex index = model_->index(row, 0);
    collectionView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    collectionView->scrollTo(index, toTop ? QAbstractItemView::PositionAtTop : QAbstractItemView::EnsureVisible);
    collectionView->viewport()->update();
}

std::optional<int> ResultsGridController::selectedIndex() const {
    const QModelIndexList selected = collectionView->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) return std::nullopt;
    return selected.front().row();
}

std::optional<ShotResult> ResultsGridController::selectedResult() const {
    const std::optional<int> row = selectedIndex();
    if (!row || *row >= int(results_.size())) return std::nullopt;
    return results_[std::size_t(*row)];
}

// The selection stays on its shot when that remains; when it is removed, the next remaining shot
// is selected, or the last one.
void ResultsGridController::removeShots(const std::unordered_set<ShotID>& shots, bool rejected) {
    if (shots.empty()) return;
    std::vector<int> rows;
    for (int row = 0; row < int(results_.size()); ++row)
        if (shots.contains(results_[std::size_t(row)].shot.id)) rows.push_back(row);
    if (rows.empty()) return;
    // Taken before any row goes, since removals move the selection. With nothing selected, the
    // first removed row stands in.
    const int anchor = selectedIndex().value_or(rows.front());
    // From the back, so the row numbers still to come stay valid, and results and cells shrink
    // together.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        results_.erase(results_.begin() + *row);
        model_->dropRows(*row, *row);
    }
    rowsShown();
    collectionView->updateGeometries();
    if (results_.empty()) {
        empty->setState(rejected ? EmptyStateView::State(EmptyStateView::AllRejected{})
                                 : EmptyStateView::State(EmptyStateView::NoMatch{}));
        empty->show();
        if (onSelect) onSelect(std::nullopt);
        return;
    }
    // The target moves up by the removed rows above it. With row 5 selected and rows 2, 5 and 6
    // removed it is 5 - 1 = 4, where old row 7 now lies.
    const int below = int(std::ranges::count_if(rows, [&](int row) { return row < anchor; }));
    const int count = int(results_.size());
    const int target = std::min(std::max(anchor - below, 0), count - 1);
    select(target, false);
    if (onSelect) onSelect(results_[std::size_t(target)]);
    if (target >= count - nearEndRows && onNearEnd) onNearEnd();
}

void ResultsGridController::moveSelection(int offset) {
    if (results_.empty()) return;
    const int count = int(results_.size());
    // With nothing selected the count starts before the first row, so a step of 1 selects row 0.
    const int current = selectedIndex().value_or(-1);
    const int target = std::max(0, std::min(current + offset, count - 1));
    select(target, false);
    if (onSelect) onSelect(results_[std::size_t(target)]);
    if (target >= count - nearEndRows && onNearEnd) onNearEnd();
}

// False when the shot is not in the list, with the selection unchanged. The owner is not told
// through onSelect.
bool ResultsGridController::selectShot(ShotID shot) {
    const auto found = std::ranges::find_if(results_, [&](const ShotResult& r) { return r.shot.id == shot; });
    if (found == results_.end()) return false;
    select(int(found - results_.begin()), false);
    return true;
}

// The view must have set the selection already, since the result passed on is read back from it.
void ResultsGridController::pointerSelected(int row) {
    if (onPicked) onPicked();
    if (onSelect) onSelect(selectedResult());
    if (row >= int(results_.size()) - nearEndRows && onNearEnd) onNearEnd();
}

// Asks for more once the end is within half a viewport: for 2000 of content in a viewport of 400,
// from offset 1400 on. A list shorter than the viewport asks straight away. The call repeats with
// further scrolling there, so onNearEnd must cope with being called again.
void ResultsGridController::didScroll() {
    const int visible = collectionView->viewport()->height();
    const int document = std::max(collectionView->contentHeight(), visible);
    const int bottom = collectionView->verticalScrollBar()->value() + visible;
    if (document > 0 && bottom >= document - 0.5 * visible && onNearEnd) onNearEnd();
}

void ResultsGridController::refreshOffline() {
    // Numbers this request so that the answer to an older one can be told apart and dropped.
    const std::uint64_t run = ++offlineRun_;
    std::vector<Clip> clips;
    std::unordered_set<ClipID> seen;
    // Several shots can come from one clip, which is then checked once.
    for (const ShotResult& result : results_)
        if (seen.insert(result.clip.id).second) clips.push_back(result.clip);
    using Sets = std::pair<std::unordered_set<ClipID>, std::unordered_set<ClipID>>;
    // The first function works on its own list of clips and leaves the grid alone; the second
    // takes the answer and updates the grid.
    studio_.call(
        *this,
        [clips = std::move(clips)](Studio& service) {
            // First the offline clips, second those among them without a proxy, which cannot be
            // previewed.
            Sets found;
            found.first = offlineClips(service, clips);
            for (const Clip& clip : clips)
                if (found.first.contains(clip.id) && !hasProxy(service, clip)) found.second.insert(clip.id);
            return found;
        },
        [this, run](Sets found) {
            // A newer list has its own refresh on the way.
            if (run != offlineRun_) return;
            // An unchanged answer skips the reload, which would end skims and fades under way.
            if (found.first == offline && found.second == unpreviewable_) return;
            offline = std::move(found.first);
            unpreviewable_ = std::move(found.second);
            reloadData();
        });
}

bool ResultsGridController::hasProxiesForSkim(const Clip& clip) {
    if (const auto known = proxied_.find(clip.id); known != proxied_.end()) return known->second;
    // Noted as false before asking, so pointer moves made while the answer is out do not ask
    // again. The true answer takes effect at a later move.
    proxied_[clip.id] = false;
    studio_.call(
        *this, [clip](Studio& service) { return hasProxy(service, clip); },
        [this, id = clip.id](bool found) { proxied_[id] = found; });
    return false;
}

void ResultsGridController::setStacked(std::unordered_set<ShotID> shots) {
    if (shots == stacked_) return;
    stacked_ = std::move(shots);
    // Cells out of view need nothing, since makeCell reads the set when they are filled.
    for (int row = 0; row < rowCount(); ++row)
        if (ResultCell& shown = cell(row); shown.result) shown.setStacked(stacked_.contains(shown.result->shot.id));
    collectionView->viewport()->update();
}

// The view keeps its full height and just gains scroll range, while the empty state is shortened
// to end above the inset. Within this method inset is the parameter, not the margin constant.
void ResultsGridController::setBottomInset(int inset) {
    if (inset == bottomInset_) return;
    bottomInset_ = inset;
    collectionView->updateGeometries();
    placeEmpty();
}

// Decides whether the selection ring is drawn in the accent colour or in grey. Cells filled later
// take the value in makeCell.
void ResultsGridController::setHasKeyboard(bool has) {
    if (has == hasKeyboard_) return;
    hasKeyboard_ = has;
    for (const std::shared_ptr<ResultCell>& shown : cells_)
        if (shown->result) shown->flags.panelHasKeyboard = has;
    collectionView->viewport()->update();
}

void ResultsGridController::resizeEvent(QResizeEvent*) {
    collectionView->setGeometry(rect());
    placeEmpty();
}

void ResultsGridController::placeEmpty() { empty->setGeometry(0, 0, width(), std::max(0, height() - bottomInset_)); }

} // namespace tarnix
