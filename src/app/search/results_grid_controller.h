#pragma once

#include <QAbstractItemView>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/pieces/empty_state_view.h"
#include "app/search/result_cell.h"
#include "domain/base/id.h"
#include "domain/search/shot_result.h"
#include "domain/time/time_range.h"

class QMenu;
class QScrollBar;

namespace tarnix {

class NLEDrag;
class ResultsGridController;
class StudioLink;
class ThumbnailCache;

// The hit and every take folded under it are rejected: what it offers is
// to unreject them.
bool allTakesRejected(const ShotResult& result);

// The grid's item view: three columns of painted result rows, 12 apart
// inside an inset of 3 (12 at the foot), with an overlay scroller. It never
// takes the keyboard: a click selects, and the keys stay where the window
// keeps them.
class GridView final : public QAbstractItemView {
public:
    explicit GridView(ResultsGridController& grid, QWidget* parent = nullptr);

    // Where a row lies in the scrolled content.
    QRect itemRect(int row) const;
    // The rows' height with their insets; the room kept for the drawer
    // lies beyond it, so that the last row scrolls clear of the drawer.
    int contentHeight() const;
    // The rows that show now, first to last; empty when none does.
    std::pair<int, int> visibleRows() const;
    QScrollBar* const scroller;
    // The menu of a row, asked for on each secondary click.
    std::function<std::unique_ptr<QMenu>(int row)> contextMenu;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    // Sizes the scroll range to the rows.
    void updateGeometries() override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // A secondary click selects the row under it as a click would, then
    // opens its menu; between rows there is none.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void hover(int row, std::optional<double> fraction);
    void startDragging(int row);

    ResultsGridController& grid_;
    int hoveredRow_ = -1;
    // Where a press on a row began, until it ends or becomes a drag.
    std::optional<std::pair<int, QPoint>> pressed_;
};

// The results of a search or a browse mode as a grid of thumbnails in
// three columns over the width of the result area, with the empty-state
// panel in its place when there are none. It keeps one selected result,
// tells its owner when the selection changes and when the end of the list
// comes near, knows which results' files are offline, and feeds each row
// its picture from the window's thumbnail cache. It decides nothing about
// what the results are. Used on the GUI thread.
class ResultsGridController final : public QWidget {
public:
    ResultsGridController(StudioLink& studio, ThumbnailCache& thumbnails, QWidget* parent = nullptr);
    ~ResultsGridController() override;

    ThumbnailCache& thumbnails;
    // The list on show; only the grid changes it.
    const std::vector<ShotResult>& results() const { return results_; }
    // Clips of the results whose files cannot be opened now.
    std::unordered_set<ClipID> offline;
    GridView* const collectionView;
    EmptyStateView* const empty;

    std::function<void(const std::optional<ShotResult>&)> onSelect;
    std::function<void()> onPicked;
    std::function<void()> onNearEnd;
    // What a row's menu and a drag out of the grid ask of the result actions.
    struct RowActions {
        std::function<void()> onAddToStack;
        std::function<void()> onMoreLikeThis;
        std::function<void()> onReject;
        std::function<void()> onShowTakes;
        std::function<void()> onRevealInFinder;
        std::function<TimeRange(const ShotResult&)> dragRange;
    };
    RowActions rowActions;

    // Rows show the results' reasons in place of their facts; the owner
    // reloads after changing it.
    bool showsReasons = false;
    void setStacked(std::unordered_set<ShotID> shots);
    int bottomInset() const { return bottomInset_; }
    void setBottomInset(int inset);
    // Whether the result panel has the keyboard; the rows draw their
    // selection after it.
    void setHasKeyboard(bool has);

    // Three columns always: the item size of a grid that wide.
    static QSize itemSize(double width);

    // Shows a list: a fresh one selects its first result at the top; one
    // that replaces the list on show keeps the selection where it can.
    void setResults(std::vector<ShotResult> list, EmptyStateView::State emptyState, bool fresh);
    // Takes the shots out of the list, the selection staying near its
    // place. A list left empty says that nothing matches, or that every
    // result was rejected when the shots left as `rejected`.
    void removeShots(const std::unordered_set<ShotID>& shots, bool rejected = false);
    std::optional<ShotResult> selectedResult() const;
    std::optional<int> selectedIndex() const;
    void moveSelection(int offset);
    bool selectShot(ShotID shot);
    // Builds every row again, as after a change of showsReasons.
    void reloadData();

    // The menu of a row's actions, each showing the chord the keymap binds
    // to it in the grid now; nothing outside the results.
    std::unique_ptr<QMenu> itemMenu(int row);
    // What dragging a row out carries: its shot with one range of it;
    // nothing outside the results.
    std::unique_ptr<NLEDrag> pasteboardWriter(int row);

    // The state of a row; rows out of view are cleared.
    ResultCell& cell(int row) { return *cells_[std::size_t(row)]; }
    int rowCount() const { return int(cells_.size()); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class GridView;
    class Model;
    class Delegate;

    // What the view reports.
    void rowsShown();
    void pointerSelected(int row);
    void didScroll();

    void applyNewList(const std::vector<ShotResult>& old);
    void reloadAll();
    void makeCell(int row);
    void configureInPlace(int row);
    void select(int row, bool toTop);
    void refreshOffline();
    bool hasProxiesForSkim(const Clip& clip);
    void placeEmpty();

    StudioLink& studio_;
    // Clips of the results without offline copies either.
    std::unordered_set<ClipID> unpreviewable_;
    // Whether a clip's offline copies exist, looked up once per clip.
    std::unordered_map<ClipID, bool> proxied_;
    double laidOutWidth_ = 0;
    std::vector<ShotResult> results_;
    std::vector<std::shared_ptr<ResultCell>> cells_;
    std::unordered_set<ShotID> stacked_;
    int bottomInset_ = 0;
    bool hasKeyboard_ = true;
    std::uint64_t offlineRun_ = 0;
    Model* model_;
    Delegate* delegate_;
};

} // namespace tarnix
