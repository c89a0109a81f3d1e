#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/drawer/block_mode.h"
#include "app/kit/drag_item.h"
#include "domain/base/id.h"

class QMenu;

namespace tarnix {

// The drawer's picture of its stacks: one lane per stack shown, each a row
// of blocks, one per select, as wide as its share of the lane (by duration
// or equal) and filled with frames of the shot. It draws, hit-tests and
// lays out; every intention leaves through a callback, and it changes no
// stack itself. The playhead is a child of its own, moved by geometry, so
// that playback never repaints the blocks.
class StackBlocksView final : public QWidget {
public:
    struct Lane {
        QString name;
        std::vector<double> durations;
        std::vector<std::optional<QImage>> thumbnails;
        std::vector<QString> labels;
        // The select was placed by Make Stacks (it carries a moment).
        std::vector<bool> tarnixs;
    };
    struct Position {
        int lane = 0;
        int index = 0;
        bool operator==(const Position&) const = default;
    };
    using SelectMode = BlockSelect;

    // Where every intention of the view goes; the owner fills them in.
    struct Hooks {
        std::function<std::optional<QImage>(int lane, int index, double fraction)> frameAt;
        std::function<void(Position, SelectMode)> onSelect;
        std::function<void(Position)> onActivate;
        std::function<void(Position from, Position to, int slot)> onMove;
        std::function<void(int lane, int slot, ShotID shot, double in, double out)> onDropShot;
        std::function<std::unique_ptr<QMenu>(Position)> contextMenu;
        std::function<std::optional<DragItem>(const std::vector<Position>&)> dragOut;
    };

    explicit StackBlocksView(QWidget* parent = nullptr);
    ~StackBlocksView() override;

    Hooks hooks;
    std::vector<Lane> lanes;
    std::vector<Position> selected;
    std::optional<Position> selectedLead;
    void setHasKeyboard(bool on);
    BlockMode mode = BlockMode::proportional;
    std::optional<double> playhead() const { return playhead_; }
    void setPlayhead(std::optional<double> seconds);
    void setPlayheadLane(int lane);
    QWidget* const playheadLayer;
    struct Press {
        Position from;
        QPointF start;
    };
    std::optional<Press> dragging;
    std::optional<Position> dropTarget;
    std::optional<int> dropSlot;
    // Draws of the lanes so far.
    int drawCount = 0;
    int missCount = 0;
    std::map<QString, QImage> lastDrawn;

    // The owner changed lanes, selection or mode: redraw and place the
    // playhead again; the accessible blocks are made anew.
    void lanesChanged();
    // Draws the lanes again at the next paint; a paint without it shows the
    // lanes as last drawn, so that the playhead's moves cost no drawing.
    void redraw();
    std::optional<QRect> lastBlockFrameInWindow(int lane) const;

    std::vector<QRectF> laneFrames() const;
    std::vector<QRectF> blockFrames(int lane) const;
    std::optional<int> laneAt(double y) const;
    std::optional<std::pair<int, int>> dropLocation(QPointF point) const;
    // The hint of a lone empty lane.
    static QString emptyHint();
    // What assistive technology says of a block, and the blocks it counts
    // through all lanes.
    QString blockLabel(Position block) const;
    int blockCount() const;
    std::optional<Position> blockAt(int flatIndex) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void layoutPlayhead();
    std::optional<Position> position(QPointF point) const;
    int slotAt(int lane, double x) const;
    // The name column: 96 with two lanes or more.
    double nameColumn() const { return lanes.size() >= 2 ? 96 : 0; }
    // What assistive technology says of the view.
    QString accessibleLabel() const;

    // What a block's drawing depends on. A block whose look is the same as
    // at the last draw is copied from the picture made then: with hundreds
    // of blocks, each a rounded clip with pictures and an outline, drawing
    // them all anew took far longer than a frame.
    struct BlockLook {
        QRectF block;
        qreal ratio = 1;
        // The block's thumbnail by cache key; 0 without one.
        qint64 thumbnail = 0;
        // The picture of each frame tile, by cache key; 0 for none.
        std::vector<qint64> pictures;
        double opacity = 0;
        QString label;
        bool chosen = false;
        bool lead = false;
        bool made = false;
        bool keyboard = false;
        // Accent, hairline, secondary and the selection's wash.
        std::array<QRgb, 4> colours{};
        bool operator==(const BlockLook&) const = default;
    };
    struct MadeBlock {
        BlockLook look;
        QImage picture;
        QPointF at;
    };

    void drawLanes(QPainter& painter);
    void drawLaneName(QPainter& painter, int lane, const QRectF& frame) const;
    void drawEmptyLane(QPainter& painter, const QRectF& frame) const;
    // What the block at `here`, in `frame`, looks like at this draw, with
    // the pictures of its frame tiles; its ratio and colours are the
    // caller's.
    BlockLook blockLook(Position here, const QRectF& frame, const QImage* thumbnail, std::vector<QImage>& pictures);
    // The block's picture, drawn anew.
    MadeBlock makeBlock(BlockLook look, const QImage* thumbnail, const std::vector<QImage>& pictures) const;
    // The picture of each frame tile of a block as this draw shows it (null
    // where a tile stays black), asking `frameAt` for every tile.
    std::vector<QImage> framePictures(const QImage& thumbnail, const QRectF& block, int lane, int index);
    void drawBlock(QPainter& painter, const BlockLook& look, const QImage* thumbnail,
                   const std::vector<QImage>& pictures) const;
    void drawBlockFrames(QPainter& painter, const QImage& thumbnail, const QRectF& block,
                         const std::vector<QImage>& pictures, double opacity) const;
    void drawDropIndicator(QPainter& painter);
    bool isSelected(Position block) const;
    void press(QMouseEvent& event, bool doubleClick);
    void dropAccessibleBlocks();

    bool hasKeyboard_ = false;
    QPixmap drawn_;
    bool stale_ = true;
    // The blocks as last drawn, lane by lane.
    std::vector<std::vector<MadeBlock>> madeBlocks_;
    std::optional<double> playhead_;
    int playheadLane_ = 0;

    friend class StackBlocksAccessible;
    // The accessible blocks handed out, by their place among all blocks;
    // made anew when the lanes change.
    mutable std::map<int, unsigned> accessibleBlocks_;
};

} // namespace tarnix
