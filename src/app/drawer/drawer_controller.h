#pragma once

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/drawer/drawer_state.h"
#include "app/drawer/stack_blocks_view.h"
#include "app/drawer/strip_frames.h"
#include "app/keys/keymap.h"
#include "domain/base/id.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace tarnix {

class CoverageEntry;
class DrawerGrip;
class DrawerHost;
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
// lanes of blocks with progress, time line, target and key hints. Its model
// is a DrawerState, which it changes only by reloading from the studio
// after each command and by the user's choices, and paints; it tells its
// window through its host. On the GUI thread; every command goes through
// the studio link.
class DrawerController final : public QWidget {
public:
    using Item = StackItem;
    using Mode = BlockMode;

    // The drawer's widgets, made with it.
    struct Views {
        QLabel* stripLabel;
        QLabel* stripCount;
        // The work area's one status line.
        StatusLine* trailingLabel;
        SelectsFilmstrip* filmstrip;
        QLabel* titleLabel;
        SegmentedControl* modeControl;
        QPushButton* exportButton;
        StackListView* table;
        QPushButton* newStackButton;
        StackBlocksView* blocks;
        StackProgressView* progress;
        QLabel* timeLabel;
        QLabel* hints;
        DrawerGrip* grip;
        // The coverage sheet of the current project, shown in the story
        // area; a plain stand-in until the sheet is built.
        QWidget* coverage;
        CoverageEntry* coverageEntry;
        QLineEdit* targetField;
        // Made by the view's builders.
        QWidget* strip = nullptr;
        QWidget* body = nullptr;
        EdgeFadeScrollView* tableScroll = nullptr;
        QWidget* lanesColumn = nullptr;
    };
    struct Heights {
        // The drawer's own: 40 shut.
        int drawer = 40;
        // What it keeps while it fills the window, whatever reloads.
        std::optional<int> filled;
        // What it shows on its way to its own, while it opens or shuts.
        std::optional<int> shown;
        // The lanes area's.
        int blocks = 104;
    };
    // Every reload, summaries refresh and thumbnail load under way; for
    // tests and benchmarks that wait on them.
    struct Running {
        int reloads = 0;
        int background = 0;
    };

    DrawerController(StudioLink& studio, ThumbnailCache& thumbnails, DrawerHost& host, QWidget* parent = nullptr);
    ~DrawerController() override;

    DrawerState state;
    Views views;
    Heights heights;
    Running running;
    // The blocks' frames drawn lately, by clip, half second and height.
    StripFrames stripFrames{400};

    void setHasKeyboard(bool on);
    // Opens or shuts at once: the flag, the height, the strip and the body.
    void applyExpanded(bool expanded);
    void invalidateLayout();
    void refreshBlocks();

    // Reload: the one way the model follows the studio; `done` runs at its
    // end, unless the drawer went first.
    void reload(std::optional<StackID> selecting = std::nullopt, std::function<void()> done = {});
    void reloadKeepingItem(std::function<void()> done = {});

    // Selection and the keys of the open drawer.
    void select(std::optional<int> index, BlockSelect how = BlockSelect::replace);
    void switchLane(int offset);
    void moveSelection(int offset, bool extending);
    void selectStack(int index);
    void renameCurrentStack();
    void newStack();
    void moveToStack(int index);
    void moveSelectedItems(int offset);
    void removeSelectedItems();
    void claimSelectedItems();
    void previewFromSelection(int index, bool fromSelection);
    void goToSourceShot();
    // Moves the in or the out of the selected selects a frame, or the large
    // `step`, earlier or later.
    void trim(bool out, bool later, const std::optional<StepSize>& step = std::nullopt);
    // The viewer's preview: how far it played, and that it stopped.
    void setPreviewElapsed(double seconds, int itemIndex);
    void endPreview();
    // Where a kept shot's picture lands: the strip's last frame shut, the
    // current lane's last block open.
    std::optional<QRect> keepLandingRect() const;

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

    int expandedHeight() const;
    void resize(double delta);
    using QWidget::resize;
    void keymapChanged();
    void seekProgress(double fraction);

    // Pictures and drags of blocks.
    std::optional<QImage> blockFrame(int lane, int index, double fraction);
    std::optional<DragItem> dragItems(const std::vector<StackBlocksView::Position>& positions);

    void reloadStacks(std::shared_ptr<ReloadNotes> notes, std::vector<Stack> read);
    void reloadLanes(std::shared_ptr<ReloadNotes> notes, std::size_t lane);
    void finishReload(const std::shared_ptr<ReloadNotes>& notes);

    void selectInLane(StackBlocksView::Position position, BlockSelect how);
    void selectAndShow(std::optional<int> lead);
    void showSelectedItem() const;
    void status(const QString& text) const;

    // Chrome.
    void refreshChrome();
    StackBlocksView::Lane makeLane(const Stack& stack) const;
    void refreshHints();
    void refreshSummaries();
    void loadLaneThumbnails();
    void refreshFilmstrip();

    // Actions.
    void modeChanged(int segment);
    void renameSelected(std::optional<int> clickedRow);
    void beginRename(int row);
    void storeTrims(std::vector<RangeChange> changes);
    std::unique_ptr<QMenu> selectsMenu();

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

    StudioLink& studio_;
    ThumbnailCache& thumbnails_;
    DrawerHost& host_;
    bool hasKeyboard_ = false;
    std::vector<std::shared_ptr<ThumbnailLoad>> thumbnailLoads_;
    std::unordered_map<StackID, std::vector<std::optional<QImage>>> laneThumbnails_;
    // The rows the status line moves between: the closed strip and the
    // open drawer's header.
    QHBoxLayout* stripRow_ = nullptr;
    QHBoxLayout* headerRow_ = nullptr;
};

// The open drawer's height the user left in the user defaults, and where
// a drag of its grip stores it.
std::optional<double> storedDrawerHeight();
void storeDrawerHeight(double height);
// The texts of the drawer's time line and target field.
QString drawerTimeText(double elapsed, double total, bool hasTarget);
QString shownTarget(const std::optional<Stack>& stack);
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

} // namespace tarnix
