#pragma once

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/drawer/stack_blocks_view.h"
#include "app/drawer/strip_frames.h"
#include "app/keys/keymap.h"
#include "core/stacks/range_commands.h"
#include "core/stacks/stack_item.h"
#include "domain/base/id.h"
#include "domain/editorial/stack.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace tarnix {

class CoverageEntry;
class DrawerGrip;
class EdgeFadeScrollView;
class SegmentedControl;
class SelectsFilmstrip;
class StackListView;
class StackProgressView;
class StatusLine;
class StudioLink;
class ThumbnailCache;

// The stack drawer along the foot of the work area. Shut, a strip of the
// current stack's name, count, running time and filmstrip with the work
// area's status line; open, the project's stacks, the chosen stacks as
// lanes of blocks with progress, time line, target and key hints. It holds
// the drawer's model (stacks, current stack, lanes and their selects, the
// selection, the block mode), changes it only by reloading from the studio
// after each command, and tells its host through the callbacks below. On
// the GUI thread; every command goes through the studio link.
class DrawerController final : public QWidget {
public:
    using Item = StackItem;
    using Mode = BlockMode;

    DrawerController(StudioLink& studio, ThumbnailCache& thumbnails, QWidget* parent = nullptr);
    ~DrawerController() override;

    StudioLink& studio;
    ThumbnailCache& thumbnails;
    std::optional<ProjectID> project;
    std::vector<Stack> stacks;
    std::optional<Stack> currentStack;
    std::vector<Stack> laneStacks;
    std::unordered_map<StackID, std::vector<Item>> laneItems;
    std::vector<Item> items;
    std::optional<int> selectedIndex;
    std::vector<int> selectedIndices;
    std::optional<int> anchorIndex;
    bool isExpanded = false;
    Mode mode = Mode::proportional;
    bool previewing = false;

    QLabel* const stripLabel;
    QLabel* const stripCount;
    // The work area's one status line.
    StatusLine* const trailingLabel;
    QWidget* strip = nullptr;
    SelectsFilmstrip* const filmstrip;
    QWidget* body = nullptr;
    QLabel* const titleLabel;
    SegmentedControl* const modeControl;
    QPushButton* const exportButton;
    StackListView* const table;
    EdgeFadeScrollView* tableScroll = nullptr;
    QPushButton* const newStackButton;
    StackBlocksView* const blocks;
    StackProgressView* const progress;
    QLabel* const timeLabel;
    QLabel* const hints;
    // The drawer's own height: 40 shut.
    int heightConstraint = 40;
    // The height it keeps while it fills the window, whatever reloads.
    std::optional<int> filledHeight;
    // The height of the lanes area.
    int blocksHeight = 104;
    DrawerGrip* const grip;
    // The coverage sheet of the current project, shown in the story area;
    // a plain stand-in until the sheet is built.
    QWidget* const coverage;
    CoverageEntry* const coverageEntry;
    QWidget* lanesColumn = nullptr;

    std::function<void()> onOpenCoverage;
    std::function<void(const std::optional<Stack>&)> onSelectStack;
    std::function<void(const std::vector<Item>&, int start)> onPreview;
    std::function<void()> onExport;
    std::function<void(const QString&)> onStatus;
    std::function<void(const std::optional<Item>&)> onSelectItem;
    std::function<void(double seconds)> onSeekPreview;
    std::function<void(const Item&)> onReveal;
    std::function<void(const Shot&)> onMoreLikeThis;
    QLineEdit* const targetField;
    // Per stack: its number of selects and their seconds.
    std::unordered_map<StackID, std::pair<std::int64_t, double>> summaries;
    std::function<void()> onRevealInFinder;
    std::optional<StackID> renaming;
    std::function<void()> onToggleExpanded;
    struct Remembered {
        std::vector<int> indices;
        std::optional<int> lead;
    };
    std::unordered_map<StackID, Remembered> rememberedSelection;
    std::unordered_map<StackID, std::vector<std::optional<QImage>>> laneThumbnails;
    StripFrames stripFrames{400};
    std::function<void(int)> onLaneCountChanged;
    bool hasKeyboard = false;
    void setHasKeyboard(bool on);

    // Heights and layout.
    int expandedHeight() const;
    static std::optional<double> storedHeight();
    static void storeHeight(double height);
    void invalidateLayout();
    void resize(double delta);
    using QWidget::resize;
    // Opens or shuts at once: the flag, the height, the strip and the body.
    void applyExpanded(bool expanded);

    // Pictures and drags of blocks.
    std::optional<QImage> blockFrame(int lane, int index, double fraction);
    std::optional<DragItem> dragItems(const std::vector<StackBlocksView::Position>& positions);
    void seekProgress(double fraction);
    void keymapChanged();

    // Reload: the one way the model follows the studio; `done` runs at its
    // end, unless the drawer went first.
    void reload(std::optional<StackID> selecting = std::nullopt, std::function<void()> done = {});
    void reloadKeepingItem(std::function<void()> done = {});
    void switchLane(int offset);
    void moveSelection(int offset, bool extending);

    // Selection.
    void select(std::optional<int> index);
    void extendSelection(int index, bool extending);
    void toggleSelection(int index);
    void selectInLane(StackBlocksView::Position position, StackBlocksView::SelectMode selectMode);
    std::vector<Item> selectedItems() const;
    std::optional<Item> item(int index) const;
    int itemIndexAt(double seconds) const;

    // Chrome.
    void refreshChrome();
    void refreshBlocks();
    StackBlocksView::Lane makeLane(const Stack& stack) const;
    std::optional<int> laneIndex(StackID stack) const;
    void refreshHints();
    std::optional<QRect> keepLandingRect() const;
    void refreshSummaries();
    void loadLaneThumbnails();
    void refreshFilmstrip();

    // Actions.
    void modeChanged(int segment);
    void exportTapped();
    void newStack();
    void renameSelected(std::optional<int> clickedRow);
    void addStack();
    void renameCurrentStack();
    void beginRename(int row);
    void selectStack(int index);
    void restoreRememberedSelection(StackID stack);
    void moveSelectedItems(int offset);
    void removeSelectedItems();
    void claimSelectedItems();
    void moveToStack(int index);
    void previewFromSelection(int index, bool fromSelection);
    void goToSourceShot();
    void trimEarlier(bool out);
    void trimLater(bool out);
    void trimBy(bool out, bool later, const StepSize& step);
    void setPreviewElapsed(double seconds, int itemIndex);
    // The viewer's preview stopped: the drawer leaves its previewing state.
    void endPreview();
    std::unique_ptr<QMenu> selectsMenu();
    std::vector<QString> stackNames() const;

    // The stack list's rows and their answers.
    void reloadTable();
    void tableSelectionChanged();
    void commitRename(const Stack& stack, const QString& name);

    // Blocks dragged within or between lanes, shots dropped on a lane and
    // the typed target of the current stack.
    void moveBlocks(StackBlocksView::Position from, StackBlocksView::Position to, int slot);
    void dropShot(const Stack& stack, ShotID shot, double in, double out, int slot, int count);
    // The target field's editing ended (Return or the keyboard went
    // elsewhere); Escape in it puts the shown target back.
    void commitTarget();
    void cancelTargetEdit();
    void setTarget(const Stack& stack, std::optional<double> seconds);

    // Every reload, summaries refresh and thumbnail load ends; for tests and
    // benchmarks that wait on them.
    int reloadsRunning = 0;
    int backgroundRunning = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct ReloadNotes;
    struct ThumbnailLoad;
    void loadView();
    // The blocks of the view, each built once by loadView.
    QWidget* buildStrip();
    QHBoxLayout* buildHeader();
    QWidget* buildStacksColumn();
    QWidget* buildLanesColumn();
    void keepKeyboardOffControls();
    void wireViews();
    void wireBlockMoves();
    void reloadStacks(std::shared_ptr<ReloadNotes> notes, std::vector<Stack> read);
    void reloadLanes(std::shared_ptr<ReloadNotes> notes, std::size_t lane);
    void finishReload(const std::shared_ptr<ReloadNotes>& notes);
    void storeTrims(std::vector<RangeChange> changes);
    void status(const QString& text) const;
    void selectAndShow(std::optional<int> lead);
    void trim(bool out, bool later, const std::optional<StepSize>& step);

    std::vector<std::shared_ptr<ThumbnailLoad>> thumbnailLoads_;
    // The rows the status line moves between: the closed strip and the
    // open drawer's header.
    QHBoxLayout* stripRow_ = nullptr;
    QHBoxLayout* headerRow_ = nullptr;
};

// The texts of the drawer's time line and target field.
QString drawerTimeText(double elapsed, double total, bool hasTarget);
// What a typed target says, "target" (any case) and blanks set aside:
// h:m:s, m:s or seconds, parts that are not numbers left out; four parts or
// more count their first alone; none is no target. A part that is a number
// but not a finite one of at least 0, or a sum too large to hold, refuses
// the whole text.
struct TypedTarget {
    bool refused = false;
    std::optional<double> seconds;
    bool operator==(const TypedTarget&) const = default;
};
TypedTarget typedTarget(const QString& text);
// A trim of one point of a select on a frame grid of f seconds, moved by
// `move` seconds: snapped to the grid, an in held to 0 and one frame before
// the out, an out held to the clip's end (when it has a duration) and one
// frame after the in.
double trimmedPoint(double in, double out, double f, double clipDuration, bool movingOut, double move);

} // namespace tarnix
