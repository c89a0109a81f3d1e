/*
 * Shows stacks as lanes of blocks, one block per duration, and turns mouse, drag and accessibility
 * requests into calls of `hooks`. laneFrames and blockFrames are the one source of geometry for
 * painting, hit tests, drops and the playhead. Painting has layers: the blocks are kept in a
 * pixmap that redraw marks stale, the drop indicator is painted over it, and the playhead is a
 * child widget. After `lanes` is changed, lanesChanged must run. The accessible part numbers the
 * blocks flat across the lanes, and blockAt turns such a number back into a lane and index.
 */
#include "app/drawer/stack_blocks_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_set>

#include "app/keys/bound_chord.h"
#include "app/keys/keymap_center.h"
#include "app/kit/drag_item.h"
#include "app/kit/theme.h"
#include "app/pieces/nle_drag.h"

namespace tarnix {

namespace {

// The space between lanes and between blocks; it is taken off before height or width is shared
// out.
constexpr double laneGap = 6;
constexpr double blockGap = 4;

QColor white(double alpha) { return QColor::fromRgbF(1, 1, 1, float(alpha)); }
QColor primary() { return QColor::fromRgbF(0.94f, 0.94f, 0.94f); }

QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A block's frame tiles: `count` of them, each `tile` wide, from `start`.
struct TileRow {
    double tile = 0;
    int count = 1;
    double start = 0;
};

// For a 16:9 picture in a block 90 high a tile is 160 wide. A block 200 wide then gets two tiles
// from its left edge, the second cut off by the block's shape; one 100 wide gets a single tile,
// centred and cut on both sides. framePictures and drawBlockFrames each work this out and must get
// the same row.
TileRow tileRow(const QImage& thumbnail, const QRectF& block) {
    const double aspect = double(thumbnail.width()) / std::max(1, thumbnail.height());
    TileRow row;
    // The floor of 8 rules out a division by zero below and keeps a very thin picture from asking
    // for a flood of tiles.
    row.tile = std::max(block.height() * aspect, 8.0);
    row.count = std::max(1, int(std::ceil(block.width() / row.tile)));
    row.start = row.count > 1 || row.tile <= block.width() ? block.left() : block.center().x() - row.tile / 2;
    return row;
}

// The dashes stay 4 long with gaps of 3 at any width: at 1.5 the pattern is 2.67 and 2, which
// times 1.5 is 4 and 3 again.
QPen dashed(const QColor& colour, double width) {
    QPen pen(colour, width);
    // Qt counts dashes in pen widths.
    pen.setDashPattern({4 / width, 3 / width});
    return pen;
}

} // namespace

// The view as assistive technology sees it: a group of one button per
// block, lane by lane.
class StackBlocksAccessible final : public QAccessibleWidget {
public:
    explicit StackBlocksAccessible(StackBlocksView* view) : QAccessibleWidget(view, QAccessible::Grouping) {}

    StackBlocksView* view() const { return static_cast<StackBlocksView*>(widget()); }

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? view()->accessibleLabel() : QAccessibleWidget::text(kind);
    }
    int childCount() const override { return view()->blockCount(); }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = view()->mapFromGlobal(QPoint(x, y));
        const std::optional<StackBlocksView::Position> block = view()->position(local);
        if (!block) return nullptr;
        // The flat number counts the blocks of the lanes before: with 3 blocks in lane 0, block 2
        // of lane 1 is number 5.
        int flat = 0;
        for (int lane = 0; lane < block->lane; ++lane) flat += int(view()->lanes[std::size_t(lane)].durations.size());
        return child(flat + block->index);
    }
};

namespace {

// One block as a button. It has no object of its own, just the view and a flat number, so it is
// valid only while the view lives and has that many blocks. Everything that looks the block up
// checks this first, because blockAt gives nothing for a number past the end.
class BlockAccessible final : public QAccessibleInterface {
public:
    BlockAccessible(StackBlocksView* view, int flat) : view_(view), flat_(flat) {}

    bool isValid() const override { return view_ && flat_ < view_->blockCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name || !isValid()) return {};
        return view_->blockLabel(*view_->blockAt(flat_));
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const StackBlocksView::Position block = *view_->blockAt(flat_);
        const QRect local = view_->blockFrames(block.lane)[std::size_t(block.index)].toAlignedRect();
        return {view_->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        if (isValid()) {
            const StackBlocksView::Position block = *view_->blockAt(flat_);
            state.selected = std::ranges::find(view_->selected, block) != view_->selected.end();
        }
        return state;
    }

    int flat() const { return flat_; }

private:
    QPointer<StackBlocksView> view_;
    int flat_;
};

// The views alive now. The factory is asked about every object that
// takes part in accessibility, some of them half made or of libraries that
// hand over pointers a cast cannot look into: only a known view is used.
std::unordered_set<const QObject*>& liveViews() {
    static std::unordered_set<const QObject*> views;
    return views;
}

// The set is searched by address alone, so an unknown object is never looked into; the cast
// happens only once the view is known. Null leaves the object to Qt's other factories.
QAccessibleInterface* blocksInterface(const QString&, QObject* object) {
    if (!liveViews().contains(object)) return nullptr;
    return new StackBlocksAccessible(static_cast<StackBlocksView*>(object));
}

} // namespace

// Gives the same interface each time a block is asked for, by remembering its id under the flat
// number. If the id no longer leads to an interface, a new one is made and takes its place.
QAccessibleInterface* StackBlocksAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    auto& made = view()->accessibleBlocks_;
    if (const auto found = made.find(index); found != made.end())
        if (QAccessibleInterface* existing = QAccessible::accessibleInterface(found->second)) return existing;
    auto* block = new BlockAccessible(view(), index);
    // Registering hands the interface to Qt's cache. It stays there until dropAccessibleBlocks
    // deletes it, since there is no object whose end would do so.
    made[index] = QAccessible::registerAccessibleInterface(block);
    return block;
}

// An interface that is not one of these blocks gives -1.
int StackBlocksAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* block = dynamic_cast<const BlockAccessible*>(child);
    return block != nullptr ? block->flat() : -1;
}

StackBlocksView::StackBlocksView(QWidget* parent) : QWidget(parent), playheadLayer(new QWidget(this)) {
    // A static is set up once per process, so the factory is installed once however many views are
    // made.
    static const bool installed = [] {
        QAccessible::installFactory(blocksInterface);
        return true;
    }();
    (void)installed;
    liveViews().insert(this);
    setAcceptDrops(true);
    setMouseTracking(false);
    // The playhead lies over the blocks as a widget of its own, so presses on it have to fall
    // through to the view.
    playheadLayer->setAttribute(Qt::WA_TransparentForMouseEvents);
    playheadLayer->setAutoFillBackground(true);
    QPalette palette = playheadLayer->palette();
    palette.setColor(QPalette::Window, primary());
    playheadLayer->setPalette(palette);
    playheadLayer->hide();
}

StackBlocksView::~StackBlocksView() {
    // Taken out first, so that the factory no longer makes an interface for a view that is being
    // destroyed.
    liveViews().erase(this);
    dropAccessibleBlocks();
}

void StackBlocksView::setHasKeyboard(bool on) {
    if (on == hasKeyboard_) return;
    hasKeyboard_ = on;
    // A full redraw, since the outline and fill of chosen blocks depend on the keyboard.
    redraw();
}

void StackBlocksView::setPlayhead(std::optional<double> seconds) {
    if (seconds == playhead_) return;
    playhead_ = seconds;
    // Only the child widget moves; the drawn blocks stay as they are, which keeps a running
    // playhead cheap.
    layoutPlayhead();
}

void StackBlocksView::setPlayheadLane(int lane) {
    if (lane == playheadLane_) return;
    playheadLane_ = lane;
    layoutPlayhead();
}

// Nothing here notices a change of `lanes` by itself. The accessible blocks go because their
// numbers may now mean other blocks, the pixmap is marked stale, and the playhead is placed anew.
void StackBlocksView::lanesChanged() {
    dropAccessibleBlocks();
    redraw();
    layoutPlayhead();
}

void StackBlocksView::dropAccessibleBlocks() {
    for (const auto& [flat, id] : accessibleBlocks_) QAccessible::deleteAccessibleInterface(id);
    accessibleBlocks_.clear();
}

std::vector<QRectF> StackBlocksView::laneFrames() const {
    std::vector<QRectF> frames;
    const double n = double(lanes.size());
    if (lanes.empty()) return frames;
    // Three lanes in a height of 120 are (120 - 12) / 3 = 36 high, with tops at 0, 42 and 84.
    const double high = (height() - laneGap * (n - 1)) / n;
    for (std::size_t lane = 0; lane < lanes.size(); ++lane)
        frames.emplace_back(0, double(lane) * (high + laneGap), width(), high);
    return frames;
}

// One frame per duration, in order, so the same index fits both. An unknown or empty lane gives
// none.
std::vector<QRectF> StackBlocksView::blockFrames(int lane) const {
    std::vector<QRectF> frames;
    if (lane < 0 || lane >= int(lanes.size())) return frames;
    const std::vector<double>& durations = lanes[std::size_t(lane)].durations;
    if (durations.empty()) return frames;
    const QRectF laneFrame = laneFrames()[std::size_t(lane)];
    const double k = double(durations.size());
    const double column = nameColumn();
    const double share = laneFrame.width() - column - blockGap * (k - 1);
    const double equal = share / k;
    const double sum = std::accumulate(durations.begin(), durations.end(), 0.0);
    double x = laneFrame.left() + column;
    for (const double duration : durations) {
        // With 300 to share, durations of 1, 2 and 3 get 50, 100 and 150 in proportional mode and
        // 100 each otherwise. Durations that add up to zero are shared equally, which avoids
        // dividing by zero.
        const double wide = mode == BlockMode::proportional && sum != 0 ? share * duration / sum : equal;
        // A very short block is still drawn 2 wide, but the next one starts from its true width,
        // so the row as a whole does not grow.
        frames.emplace_back(x, laneFrame.top(), std::max(wide, 2.0), laneFrame.height());
        x += wide + blockGap;
    }
    return frames;
}

// Nothing for a point in the gap between two lanes; dropLocation decides for itself what to do
// then.
std::optional<int> StackBlocksView::laneAt(double y) const {
    const std::vector<QRectF> frames = laneFrames();
    for (std::size_t lane = 0; lane < frames.size(); ++lane)
        if (y >= frames[lane].top() && y <= frames[lane].bottom()) return int(lane);
    return std::nullopt;
}

std::optional<StackBlocksView::Position> StackBlocksView::position(QPointF point) const {
    const std::optional<int> lane = laneAt(point.y());
    if (!lane) return std::nullopt;
    const std::vector<QRectF> frames = blockFrames(*lane);
    for (std::size_t index = 0; index < frames.size(); ++index)
        if (frames[index].contains(point)) return Position{*lane, int(index)};
    return std::nullopt;
}

// The place a block would be inserted at: before the first block whose centre lies right of x, or
// after the last. With centres at 50, 150 and 250, an x of 160 gives 2. A block being dragged is
// still counted, which mouseMoveEvent corrects for.
int StackBlocksView::slotAt(int lane, double x) const {
    const std::vector<QRectF> frames = blockFrames(lane);
    for (std::size_t index = 0; index < frames.size(); ++index)
        if (frames[index].center().x() > x) return int(index);
    return int(frames.size());
}

// Gives nothing only when there are no lanes; every other point ends up in some lane.
std::optional<std::pair<int, int>> StackBlocksView::dropLocation(QPointF point) const {
    if (lanes.empty()) return std::nullopt;
    std::optional<int> lane = laneAt(point.y());
    // In a gap between lanes: the lower half of the view lands in the last.
    if (!lane) lane = point.y() > height() / 2.0 ? int(lanes.size()) - 1 : 0;
    return std::pair{*lane, slotAt(*lane, point.x())};
}

QString StackBlocksView::emptyHint() {
    // Asked anew each time, so the hint names the key bound at that moment.
    const std::optional<KeyChord> chord = boundChord("stack.add", KeyContext::grid);
    return chord ? "Press " + chord->displayText() + " on a result to add it here" : QString("No selects yet");
}

bool StackBlocksView::isSelected(Position block) const { return std::ranges::find(selected, block) != selected.end(); }

// For changes to the blocks themselves. A plain update() repaints the kept pixmap and the drop
// indicator, which is enough while just the indicator moves.
void StackBlocksView::redraw() {
    stale_ = true;
    update();
}

void StackBlocksView::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    // The pixmap is held in device pixels. Once it has its ratio, painting into it goes in the
    // view's own units.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (stale_ || drawn_.size() != pixels) {
        ++drawCount;
        if (drawn_.size() != pixels || drawn_.devicePixelRatio() != ratio) {
            drawn_ = QPixmap(pixels);
            drawn_.setDevicePixelRatio(ratio);
        }
        drawn_.fill(Qt::transparent);
        if (lanes.empty()) {
            // Without lanes drawLanes does not run, so the kept blocks are let go here.
            madeBlocks_.clear();
        } else {
            QPainter lanesPainter(&drawn_);
            lanesPainter.setRenderHint(QPainter::Antialiasing);
            drawLanes(lanesPainter);
        }
        stale_ = false;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, drawn_);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted on the view and not into the pixmap, so that it can follow the mouse without a
    // redraw of the blocks.
    drawDropIndicator(painter);
}

void StackBlocksView::drawLanes(QPainter& painter) {
    const std::vector<QRectF> frames = laneFrames();
    // Resolved once per pass and stored in each look, so a change of theme or keyboard makes the
    // looks differ and the blocks get made again.
    const std::array<QRgb, 4> colours{Theme::accent().resolve().rgba(), Theme::hairline().resolve().rgba(),
                                      Theme::secondary().resolve().rgba(), Theme::selectionFill(hasKeyboard_).rgba()};
    const qreal ratio = painter.device()->devicePixelRatioF();
    // Filled next to the old list, which is still read for reuse, and swapped in at the end.
    // Blocks that no longer exist are dropped with the old one.
    std::vector<std::vector<MadeBlock>> made(lanes.size());
    for (std::size_t laneIndex = 0; laneIndex < lanes.size(); ++laneIndex) {
        const Lane& lane = lanes[laneIndex];
        const int i = int(laneIndex);
        if (lanes.size() >= 2) drawLaneName(painter, i, frames[laneIndex]);
        if (lane.durations.empty()) {
            drawEmptyLane(painter, frames[laneIndex]);
            continue;
        }
        const std::vector<MadeBlock>* before = laneIndex < madeBlocks_.size() ? &madeBlocks_[laneIndex] : nullptr;
        const std::vector<QRectF> blocks = blockFrames(i);
        made[laneIndex].reserve(blocks.size());
        for (std::size_t j = 0; j < blocks.size(); ++j) {
            // The thumbnails may be fewer than the durations or have gaps; such a block gets null
            // and is drawn plain black.
            const QImage* thumbnail = j < lane.thumbnails.size() && lane.thumbnails[j] ? &*lane.thumbnails[j] : nullptr;
            std::vector<QImage> pictures;
            // Worked out in each pass, even for a block that is then reused, because this is where
            // a frame that has arrived since shows up as a new key.
            BlockLook look = blockLook({i, int(j)}, blocks[j], thumbnail, pictures);
            look.ratio = ratio;
            look.colours = colours;
            // A block is taken over from the last pass when its look is equal to that of the same
            // place in the lane; otherwise it is drawn again.
            MadeBlock block = before != nullptr && j < before->size() && (*before)[j].look == look
                                  ? (*before)[j]
                                  : makeBlock(std::move(look), thumbnail, pictures);
            painter.drawImage(block.at, block.picture);
            made[laneIndex].push_back(std::move(block));
        }
    }
    madeBlocks_ = std::move(made);
}

void StackBlocksView::drawLaneName(QPainter& painter, int lane, const QRectF& frame) const {
    const bool lead = selectedLead && selectedLead->lane == lane;
    if (lead)
        painter.fillPath(rounded(QRectF(frame.left(), frame.top() + 2, 3, frame.height() - 4), 1.5),
                         Theme::accent().resolve());
    painter.setFont(lead ? Theme::smallDigitsBoldFont() : Theme::smallDigitsFont());
    painter.setPen(lead ? primary() : Theme::secondary().resolve());
    // Begins 8 in, clear of the bar, and ends 4 before the blocks.
    const QRectF nameRect(frame.left() + 8, frame.top(), nameColumn() - 12, frame.height());
    painter.drawText(
        nameRect, Qt::AlignLeft | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(lanes[std::size_t(lane)].name, Qt::ElideRight, int(nameRect.width())));
}

void StackBlocksView::drawEmptyLane(QPainter& painter, const QRectF& frame) const {
    const double column = nameColumn();
    const QRectF box(frame.left() + column, frame.top() + 1, frame.width() - column, frame.height() - 2);
    const QPainterPath shape = rounded(box, 6);
    painter.fillPath(shape, Qt::black);
    painter.setPen(QPen(Theme::hairline().resolve(), 1));
    painter.drawPath(shape);
    painter.setFont(Theme::bodyFont());
    painter.setPen(Theme::tertiary().resolve());
    // A lone empty lane explains how to fill it; among several lanes a short word is enough.
    painter.drawText(box, Qt::AlignCenter, lanes.size() >= 2 ? QString("Empty") : emptyHint());
}

// Gathers what decides a block's pixels. Anything new that drawBlock depends on must go in here
// too, or drawLanes would keep showing the old picture. The ratio and colours are added by
// drawLanes, and `pictures` is filled for makeBlock.
StackBlocksView::BlockLook StackBlocksView::blockLook(Position here, const QRectF& frame, const QImage* thumbnail,
                                                      std::vector<QImage>& pictures) {
    const Lane& lane = lanes[std::size_t(here.lane)];
    const auto j = std::size_t(here.index);
    BlockLook look;
    look.block = frame.adjusted(0, 1, 0, -1);
    if (thumbnail != nullptr) {
        // The key stands for the image's content, so looks can be compared without comparing
        // pixels.
        look.thumbnail = thumbnail->cacheKey();
        look.opacity = dragging && dragging->from == here ? 0.4 : 0.85;
        pictures = framePictures(*thumbnail, look.block, here.lane, here.index);
        look.pictures.reserve(pictures.size());
        // A tile that has no picture yet counts as 0, so its arrival later changes the look.
        for (const QImage& picture : pictures) look.pictures.push_back(picture.isNull() ? 0 : picture.cacheKey());
    }
    // Small blocks go without a label; it needs more than 70 of width and 40 of height.
    if (j < lane.labels.size() && look.block.width() > 70 && look.block.height() > 40) look.label = lane.labels[j];
    look.chosen = isSelected(here);
    look.lead = selectedLead == here;
    look.made = j < lane.tarnixs.size() && lane.tarnixs[j];
    look.keyboard = hasKeyboard_;
    return look;
}

// Draws the block into an image of its own, aligned to whole device pixels so that it can be put
// back without being resampled. At a ratio of 1.5 a block at x 10 begins at (10 - 3) * 1.5 = 10.5,
// rounded outwards to pixel 10, and `at` becomes 10 / 1.5.
StackBlocksView::MadeBlock StackBlocksView::makeBlock(BlockLook look, const QImage* thumbnail,
                                                      const std::vector<QImage>& pictures) const {
    // Room for the outline, which reaches past the block.
    constexpr double margin = 3;
    const qreal ratio = look.ratio;
    const QRect pixels = QRectF((look.block.topLeft() - QPointF(margin, margin)) * ratio,
                                (look.block.size() + QSizeF(2 * margin, 2 * margin)) * ratio)
                             .toAlignedRect();
    MadeBlock block;
    block.picture = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    block.picture.setDevicePixelRatio(ratio);
    block.picture.fill(Qt::transparent);
    block.at = QPointF(pixels.topLeft()) / ratio;
    QPainter blockPainter(&block.picture);
    blockPainter.setRenderHint(QPainter::Antialiasing);
    // Lets drawBlock work in the view's coordinates although the image starts at `at`.
    blockPainter.translate(-block.at);
    drawBlock(blockPainter, look, thumbnail, pictures);
    // The painter has to let go of the image before the block is handed on.
    blockPainter.end();
    block.look = std::move(look);
    return block;
}

// Paints from the back: black, frames, label, selection fill, outline. State that can change is
// read from the look and not from the view, since the result is reused for as long as the look
// stays equal.
void StackBlocksView::drawBlock(QPainter& painter, const BlockLook& look, const QImage* thumbnail,
                                const std::vector<QImage>& pictures) const {
    const QRectF& block = look.block;
    const QPainterPath shape = rounded(block, 6);
    const QColor accent = QColor::fromRgba(look.colours[0]);
    const QColor hairline = QColor::fromRgba(look.colours[1]);
    const QColor secondary = QColor::fromRgba(look.colours[2]);
    painter.fillPath(shape, Qt::black);
    if (thumbnail != nullptr) {
        painter.save();
        painter.setClipPath(shape);
        drawBlockFrames(painter, *thumbnail, block, pictures, look.opacity);
        painter.restore();
    }
    if (!look.label.isEmpty()) {
        painter.setFont(Theme::smallDigitsBoldFont());
        const QFontMetricsF metrics(Theme::smallDigitsBoldFont());
        // The 22 are 6 of margin on each side of the pill and 10 of padding within it.
        const QString text = metrics.elidedText(look.label, Qt::ElideRight, std::max(0.0, block.width() - 22));
        const QSizeF pill(metrics.horizontalAdvance(text) + 10, metrics.height() + 4);
        const QRectF pillRect(block.left() + 6, block.bottom() - 6 - pill.height(), pill.width(), pill.height());
        painter.fillPath(rounded(pillRect, 4), QColor::fromRgbF(0, 0, 0, 0.6f));
        painter.setPen(primary());
        painter.drawText(pillRect.adjusted(5, 2, 0, -2), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    // Lies over the frames and the label, but under the outline.
    if (look.chosen) painter.fillPath(shape, QColor::fromRgba(look.colours[3]));
    painter.setBrush(Qt::NoBrush);
    if (look.chosen) {
        // The accent shows that the keyboard is here, half-clear white that it is elsewhere; the
        // lead block gets the thicker line. At 2.5 it reaches 1.25 past the block, well within
        // makeBlock's margin of 3.
        painter.setPen(QPen(look.keyboard ? accent : white(0.5), look.lead ? 2.5 : 1.5));
        painter.drawPath(shape);
        if (look.made) {
            painter.setPen(dashed(secondary, 1));
            painter.drawPath(rounded(block.adjusted(3, 3, -3, -3), 4));
        }
    } else if (look.made) {
        const QPainterPath inner = rounded(block.adjusted(1, 1, -1, -1), 5);
        // A dark line under the dashes makes them stand out from a bright picture.
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.55f), 2.5));
        painter.drawPath(inner);
        painter.setPen(dashed(secondary, 1.5));
        painter.drawPath(inner);
    } else {
        painter.setPen(QPen(hairline, look.lead ? 2.5 : 1));
        painter.drawPath(shape);
    }
}

// Picks each tile's picture: the one the hook gives now, else the last one drawn at that place,
// else the thumbnail for the first tile alone. A tile with none of these stays null and leaves the
// black showing.
std::vector<QImage> StackBlocksView::framePictures(const QImage& thumbnail, const QRectF& block, int lane, int index) {
    const TileRow row = tileRow(thumbnail, block);
    std::vector<QImage> pictures(std::size_t(row.count));
    for (int k = 0; k < row.count; ++k) {
        // Each tile asks for the middle of its part of the block: four tiles ask at 0.125, 0.375,
        // 0.625 and 0.875.
        std::optional<QImage> picture =
            hooks.frameAt ? hooks.frameAt(lane, index, (k + 0.5) / row.count) : std::nullopt;
        // Counts a tile the hook could not fill, even if an older picture takes its place below.
        if (!picture) ++missCount;
        // Lane, block and tile: "1.0.2" is the third tile of the first block in the second lane.
        const QString key = QString::number(lane) + u'.' + QString::number(index) + u'.' + QString::number(k);
        if (picture) {
            lastDrawn.insert_or_assign(key, *picture);
        } else if (const auto kept = lastDrawn.find(key); kept != lastDrawn.end()) {
            picture = kept->second;
        } else if (k == 0) {
            picture = thumbnail;
        }
        if (picture) pictures[std::size_t(k)] = std::move(*picture);
    }
    return pictures;
}

void StackBlocksView::drawBlockFrames(QPainter& painter, const QImage& thumbnail, const QRectF& block,
                                      const std::vector<QImage>& pictures, double opacity) const {
    const TileRow row = tileRow(thumbnail, block);
    painter.setOpacity(opacity);
    for (int k = 0; k < row.count && k < int(pictures.size()); ++k) {
        const QImage& picture = pictures[std::size_t(k)];
        if (picture.isNull()) continue;
        const QRectF cell(row.start + row.tile * k, block.top(), row.tile, block.height());
        const double own = double(picture.width()) / std::max(1, picture.height());
        QRectF place;
        // The picture fills its cell with its shape kept. In a cell of 160 by 90 a 4:3 picture is
        // drawn 160 by 120, 15 over at top and bottom, which the clip set by drawBlock cuts off.
        if (own < cell.width() / cell.height())
            place = QRectF(cell.left(), cell.center().y() - cell.width() / own / 2, cell.width(), cell.width() / own);
        else
            place = QRectF(cell.center().x() - cell.height() * own / 2, cell.top(), cell.height() * own, cell.height());
        painter.drawImage(place, picture);
        // A thin dark line on the seam to the tile before; the first tile has none.
        if (k > 0) painter.fillRect(QRectF(cell.left() - 0.5, cell.top(), 1, cell.height()), QColor(0, 0, 0, 140));
    }
    painter.setOpacity(1);
}

void StackBlocksView::drawDropIndicator(QPainter& painter) {
    if (!dropTarget || dropTarget->lane < 0 || dropTarget->lane >= int(lanes.size())) return;
    // A drop that would leave the block where it is shows no line.
    if (dragging && dragging->from == *dropTarget) return;
    const QRectF lane = laneFrames()[std::size_t(dropTarget->lane)];
    const std::vector<QRectF> blocks = blockFrames(dropTarget->lane);
    double x = 0;
    if (blocks.empty()) {
        x = lane.left() + nameColumn() + 2;
    } else if (dropTarget->index >= int(blocks.size())) {
        x = blocks.back().right();
    } else {
        const QRectF block = blocks[std::size_t(dropTarget->index)];
        const bool sameLane = dragging && dragging->from.lane == dropTarget->lane;
        // Within a lane the target index is counted without the dragged block. Moving right, it
        // therefore lands behind the block now at that index: block 0 with target 2 gets its line
        // at the right edge of block 2. In all other cases it lands in front.
        x = sameLane && dragging->from.index < dropTarget->index ? block.right() : block.left();
    }
    painter.fillRect(QRectF(x - 1.5, lane.top(), 3, lane.height()), Theme::accent().resolve());
}

// Places the playhead by seconds from the start of its lane and hides it when the time, the lane
// or the blocks are missing. It goes by the drawn blocks, so it is right when they are all equally
// wide too.
void StackBlocksView::layoutPlayhead() {
    const auto hide = [this] { playheadLayer->hide(); };
    if (!playhead_ || playheadLane_ < 0 || playheadLane_ >= int(lanes.size())) return hide();
    const std::vector<double>& durations = lanes[std::size_t(playheadLane_)].durations;
    const std::vector<QRectF> blocks = blockFrames(playheadLane_);
    if (durations.empty() || blocks.empty()) return hide();
    double before = 0;
    std::size_t j = 0;
    // With durations 2, 3 and 5, a playhead at 4 falls in the second block, (4 - 2) / 3 of the way
    // in. A time exactly on a border stays at the end of the earlier block. The loop stops at the
    // last block, where a time past the end is held at its right edge.
    for (; j + 1 < durations.size(); ++j) {
        if (*playhead_ <= before + durations[j]) break;
        before += durations[j];
    }
    const double duration = durations[j];
    // A block without duration holds the playhead at its left edge instead of dividing by zero.
    const double f = duration == 0 ? 0 : std::clamp((*playhead_ - before) / duration, 0.0, 1.0);
    const QRectF block = blocks[j];
    playheadLayer->setGeometry(
        QRectF(block.left() + f * block.width() - 1, block.top(), 2, block.height()).toAlignedRect());
    playheadLayer->show();
    playheadLayer->raise();
}

std::optional<QRect> StackBlocksView::lastBlockFrameInWindow(int lane) const {
    const std::vector<QRectF> blocks = blockFrames(lane);
    if (blocks.empty()) return std::nullopt;
    const QRect local = blocks.back().toAlignedRect();
    // Window coordinates, the kind FlyingPicture::fly takes for its target.
    return QRect(mapTo(window(), local.topLeft()), local.size());
}

void StackBlocksView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The pixmap sees a new size when it is painted, but the playhead has to be moved by hand.
    layoutPlayhead();
}

void StackBlocksView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) press(*event, false);
}

void StackBlocksView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) press(*event, true);
}

void StackBlocksView::press(QMouseEvent& event, bool doubleClick) {
    const std::optional<Position> block = position(event.position());
    if (!block) return;
    // Activates and returns before a press is recorded, so a double click cannot turn into a drag.
    if (doubleClick) {
        if (hooks.onActivate) hooks.onActivate(*block);
        return;
    }
    const Qt::KeyboardModifiers keys = event.modifiers();
    // Shift wins when both keys are held.
    const SelectMode select = keys.testFlag(Qt::ShiftModifier)     ? SelectMode::extend
                              : keys.testFlag(Qt::ControlModifier) ? SelectMode::toggle
                                                                   : SelectMode::replace;
    // A plain press on a chosen block keeps the selection, so that it can
    // be dragged whole.
    const bool keep = select == SelectMode::replace && isSelected(*block);
    if (!keep && hooks.onSelect) hooks.onSelect(*block, select);
    // Asked again because the hook may have changed the selection: a toggle that took the block
    // out of it must not start a drag.
    if (isSelected(*block) || select != SelectMode::toggle)
        dragging = Press{*block, event.position()};
    else
        dragging.reset();
}

void StackBlocksView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging) return;
    const QPointF point = event->position();
    // Up to 4 in either direction still counts as a click and not as a drag.
    if (std::abs(point.x() - dragging->start.x()) <= 4 && std::abs(point.y() - dragging->start.y()) <= 4) return;
    // More than 8 outside the view the selection may leave as a drag of its own. If the hook
    // offers no item, the move within the view goes on.
    if (!QRectF(rect()).adjusted(-8, -8, 8, 8).contains(point) && hooks.dragOut) {
        if (std::optional<DragItem> item = hooks.dragOut(selected)) {
            // Cleared before the drag is handed over, so that a later move or release finds no
            // press and does not also move the block here.
            dragging.reset();
            dropTarget.reset();
            dropSlot.reset();
            redraw();
            startDrag(std::move(*item), *this);
            return;
        }
    }
    // Outside all lanes the block stays with the lane it came from.
    const int lane = laneAt(point.y()).value_or(dragging->from.lane);
    const int slot = slotAt(lane, point.x());
    dropSlot = slot;
    const bool started = !dropTarget;
    // Taking the block out shifts those after it by one: block 1 dragged to slot 3 of its own lane
    // ends at index 2. Slots 1 and 2 both give index 1, where it already is. The uncorrected slot
    // stays in dropSlot.
    dropTarget = Position{lane, lane == dragging->from.lane && dragging->from.index < slot ? slot - 1 : slot};
    // The dragged block dims once the drag is under way.
    if (started)
        redraw();
    else
        update();
}

void StackBlocksView::mouseReleaseEvent(QMouseEvent*) {
    // A simple click has no target, and a drag back to its own place has an equal one; neither
    // moves anything. The hook gets both the final index and the slot.
    if (dragging && dropTarget && *dropTarget != dragging->from && hooks.onMove)
        hooks.onMove(dragging->from, *dropTarget, dropSlot.value_or(dropTarget->index));
    // Read before the state is cleared; a dimmed block has to be drawn at full strength again.
    const bool dimmed = dragging && dropTarget;
    dragging.reset();
    dropTarget.reset();
    dropSlot.reset();
    if (dimmed)
        redraw();
    else
        update();
}

void StackBlocksView::contextMenuEvent(QContextMenuEvent* event) {
    const std::optional<Position> block = position(event->pos());
    if (!block) return;
    // A block outside the selection becomes the selection first, so that the menu applies to what
    // was clicked.
    if (!isSelected(*block) && hooks.onSelect) hooks.onSelect(*block, SelectMode::replace);
    if (!hooks.contextMenu) return;
    // The menu is owned here while exec waits for it to close, and is freed after that.
    if (std::unique_ptr<QMenu> menu = hooks.contextMenu(*block)) menu->exec(event->globalPos());
}

void StackBlocksView::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void StackBlocksView::dragMoveEvent(QDragMoveEvent* event) {
    const std::optional<std::pair<int, int>> place = dropLocation(event->position());
    // Only a lane that takes dropped shots answers them, and only shots
    // whose drag offers itself inside the application.
    if (!hooks.onDropShot || !event->mimeData()->hasFormat(shotPasteboardType) ||
        offeredOutsideOnly(*event->mimeData()) || !place) {
        event->ignore();
        return;
    }
    dropTarget = Position{place->first, place->second};
    // No block of this view is under way, so slot and index are the same.
    dropSlot = place->second;
    update();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void StackBlocksView::dragLeaveEvent(QDragLeaveEvent*) {
    dropTarget.reset();
    dropSlot.reset();
    update();
}

void StackBlocksView::dropEvent(QDropEvent* event) {
    const std::optional<NLEDrag::Pick> pick = NLEDrag::readShot(*event);
    const std::optional<std::pair<int, int>> place = dropLocation(event->position());
    // Cleared before the drop is judged, so the indicator goes even when the drop is refused.
    dropTarget.reset();
    dropSlot.reset();
    update();
    if (!pick || !place || !hooks.onDropShot) {
        event->ignore();
        return;
    }
    hooks.onDropShot(place->first, place->second, pick->shot, pick->range.start, pick->range.end);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

int StackBlocksView::blockCount() const {
    int count = 0;
    for (const Lane& lane : lanes) count += int(lane.durations.size());
    return count;
}

// With lanes of 3 and 4 blocks, number 5 becomes 5 - 3 = 2 in lane 1. Empty lanes are passed over,
// and a number past the last block gives nothing. The number must not be negative.
std::optional<StackBlocksView::Position> StackBlocksView::blockAt(int flatIndex) const {
    for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
        const int here = int(lanes[lane].durations.size());
        if (flatIndex < here) return Position{int(lane), flatIndex};
        flatIndex -= here;
    }
    return std::nullopt;
}

QString StackBlocksView::accessibleLabel() const {
    return lanes.size() < 2 ? QString("Stack") : QString("%1 stacks").arg(lanes.size());
}

QString StackBlocksView::blockLabel(Position block) const {
    if (block.lane < 0 || block.lane >= int(lanes.size())) return {};
    const Lane& lane = lanes[std::size_t(block.lane)];
    const std::size_t j = std::size_t(block.index);
    QString label = j < lane.labels.size() && !lane.labels[j].isEmpty() ? lane.labels[j]
                                                                        : QString("select %1").arg(block.index + 1);
    label += ", ";
    if (j < lane.durations.size()) label += QString::asprintf("%.1f seconds", lane.durations[j]);
    label += ", " + lane.name;
    label += QString(", select %1 of %2").arg(block.index + 1).arg(lane.durations.size());
    if (j < lane.tarnixs.size() && lane.tarnixs[j]) label += ", made by Make Stacks";
    return label;
}

} // namespace tarnix
