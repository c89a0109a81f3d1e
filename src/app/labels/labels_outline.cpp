/*
 * Shows a two-level tree, groups with their labels and gaps, straight from the controller's nodes,
 * and turns presses on it into calls back on the controller. The model keeps no rows of its own:
 * its indexes point into the controller's node tree, so any change of those nodes has to sit
 * between beginReset and endReset. The delegate and the mouse handlers ask the controller for a
 * row's content each time and lay it out in the same rectangle, the row less eight pixels at each
 * side, so a press is tested against the places that were painted. Change that inset or a layout
 * argument in one of them and the others must follow.
 */
#include "app/labels/labels_outline.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QToolTip>
#include <algorithm>

#include "app/kit/theme.h"
#include "app/labels/label_rows.h"
#include "app/labels/labels_controller.h"

namespace tarnix {

namespace {

using Node = LabelsController::Node;

// Centred vertically, and cut with an ellipsis where the rectangle is too narrow. It leaves the
// painter's font and pen changed, which paint() undoes with its save and restore.
void paintText(QPainter& painter, const RowText& text, const QRect& rect, Qt::Alignment alignment = Qt::AlignLeft) {
    if (!text.shown || rect.width() <= 0 || text.text.isEmpty()) return;
    painter.setFont(text.font);
    painter.setPen(text.colour);
    const QString shown = QFontMetrics(text.font).elidedText(text.text, Qt::ElideRight, rect.width());
    painter.drawText(rect, int(alignment | Qt::AlignVCenter), shown);
}

// On a baseline shared with the other texts of the row.
void paintOnBaseline(QPainter& painter, const RowText& text, const QRect& rect, int baseline, bool trailing = false) {
    if (!text.shown || rect.width() <= 0 || text.text.isEmpty()) return;
    painter.setFont(text.font);
    painter.setPen(text.colour);
    const QFontMetrics metrics(text.font);
    const QString shown = metrics.elidedText(text.text, Qt::ElideRight, rect.width());
    // QRect::right() is the last pixel inside, hence the one added. For a rectangle from 100, 50
    // wide, right() is 149, so a text 30 wide starts at 150 - 30 = 120. The width is that of the
    // shortened text, which keeps a cut one flush right too.
    const int x = trailing ? rect.right() + 1 - metrics.horizontalAdvance(shown) : rect.left();
    painter.drawText(QPoint(x, baseline), shown);
}

} // namespace

LabelsOutlineModel::LabelsOutlineModel(LabelsController& owner) : owner_(owner) {}

QModelIndex LabelsOutlineModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column != 0) return {};
    if (!parent.isValid()) {
        if (std::size_t(row) >= owner_.nodes.size()) return {};
        return createIndex(row, column, owner_.nodes[std::size_t(row)].get());
    }
    const Node* node = owner_.nodeAt(parent);
    if (node == nullptr || std::size_t(row) >= node->children.size()) return {};
    return createIndex(row, column, node->children[std::size_t(row)].get());
}

// An index needs its row as well as its pointer, so the parent's place is searched for among the
// top nodes: a label of the third group gets row 2. Only the top level is searched, so a third
// level of nodes would need more than this.
QModelIndex LabelsOutlineModel::parent(const QModelIndex& child) const {
    const Node* node = owner_.nodeAt(child);
    if (node == nullptr || node->parent == nullptr) return {};
    const auto found = std::find_if(owner_.nodes.begin(), owner_.nodes.end(),
                                    [&](const std::unique_ptr<Node>& top) { return top.get() == node->parent; });
    if (found == owner_.nodes.end()) return {};
    return createIndex(int(found - owner_.nodes.begin()), 0, node->parent);
}

int LabelsOutlineModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(owner_.nodes.size());
    const Node* node = owner_.nodeAt(parent);
    return node == nullptr ? 0 : int(node->children.size());
}

int LabelsOutlineModel::columnCount(const QModelIndex&) const { return 1; }

// The delegate paints from the row objects, not from here; these texts serve what asks the model
// itself, such as screen readers and the view's keyboard search.
QVariant LabelsOutlineModel::data(const QModelIndex& index, int role) const {
    const Node* node = owner_.nodeAt(index);
    if (node == nullptr) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        if (node->isLabel()) return QString::fromStdString(node->definition->value);
        if (node->isGap()) return owner_.gapRow(*node).text.text;
        return QString::fromStdString(node->category.name);
    }
    // The tip for the row as a whole. On hover the delegate's helpEvent answers first, with the
    // tip for the part under the pointer.
    if (role == Qt::ToolTipRole && node->isLabel()) return owner_.labelRow(*node).tooltip;
    return {};
}

Qt::ItemFlags LabelsOutlineModel::flags(const QModelIndex& index) const {
    const Node* node = owner_.nodeAt(index);
    if (node == nullptr) return Qt::NoItemFlags;
    return node->isLabel() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

LabelsOutlineDelegate::LabelsOutlineDelegate(LabelsController& owner, QTreeView& view)
    : QStyledItemDelegate(&view), owner_(owner), view_(view) {}

// Asked of the view's own style, so that painting, tooltips and presses all lay out with the same
// side.
int LabelsOutlineDelegate::boxSide() const { return view_.style()->pixelMetric(QStyle::PM_IndicatorWidth); }

// The heights are fixed by kind of row. The group's 30 is also the height of the pinned band in
// LabelsOutline::paintEvent: change both together.
QSize LabelsOutlineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const Node* node = owner_.nodeAt(index);
    const int width = option.rect.width();
    if (node == nullptr) return {width, 24};
    if (node->isGroup()) return {width, 30};
    if (node->isGap()) return {width, 28};
    return {width, 24};
}

// Draws a group both in its own row and as the pinned band, so it relies on nothing but the
// rectangle and the index.
void LabelsOutlineDelegate::paintGroup(QPainter& painter, const QRect& rect, const QModelIndex& index) const {
    const Node* node = owner_.nodeAt(index);
    if (node == nullptr) return;
    // The pinned band lies over rows already painted, which would show between its texts without
    // this fill.
    painter.fillRect(rect, Theme::background().resolve());
    const GroupRow row = owner_.groupRow(*node);
    const GroupRow::Layout placed = row.layout(rect.adjusted(8, 0, -8, 0));
    // Eight below the row's top, as far as the name's line then still ends
    // inside the row: below it the first label's row paints over it.
    const QFontMetrics metrics(row.name.font);
    // In a row from 0 to 29, a font with ascent 12 and descent 3 gives min(20, 27) = 20; a larger
    // one with 20 and 5 gives min(28, 25) = 25, moved up so that its descenders stay inside.
    const int baseline = std::min(rect.top() + 8 + metrics.ascent(), rect.bottom() + 1 - metrics.descent());
    paintOnBaseline(painter, row.name, placed.name, baseline);
    paintOnBaseline(painter, row.key, placed.key, baseline);
    paintOnBaseline(painter, row.meta, placed.meta, baseline, true);
}

void LabelsOutlineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const Node* node = owner_.nodeAt(index);
    if (node == nullptr) return;
    painter->save();
    if (node->isGroup()) {
        paintGroup(*painter, option.rect, index);
    } else if (node->isGap()) {
        const GapRow row = owner_.gapRow(*node);
        const GapRow::Layout placed = row.layout(option.rect.adjusted(8, 0, -8, 0));
        paintText(*painter, row.text, placed.text);
        paintText(*painter, row.show, placed.show);
        paintText(*painter, row.name, placed.name);
    } else {
        QStyleOptionViewItem background = option;
        // This also fills in the model's text, cleared next because the row's texts are painted
        // one by one below.
        initStyleOption(&background, index);
        background.text.clear();
        const bool emphasized = (option.state & QStyle::State_Selected) && view_.hasFocus();
        // Out of focus the selection is grey, as the accent would swallow
        // the accent-coloured "yours".
        if (!emphasized) {
            // Both groups are set because the window can be active while another of its widgets
            // has the focus, and the style then takes the Active colours.
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
                background.palette.setColor(group, QPalette::Highlight, Theme::hoverStroke().resolve());
        }
        view_.style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, &view_);
        LabelRow row = owner_.labelRow(*node);
        // Recolours this paint's own copy of the row, and has to come before the texts are drawn
        // with its colours.
        row.recolour(emphasized);
        const LabelRow::Layout placed = row.layout(option.rect.adjusted(8, 0, -8, 0), boxSide());
        QStyleOptionButton box;
        box.rect = placed.box;
        box.state = QStyle::State_Enabled | (row.checked ? QStyle::State_On : QStyle::State_Off);
        box.palette = view_.palette();
        view_.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, &view_);
        paintText(*painter, row.check, placed.title);
        paintText(*painter, row.mine, placed.mine);
        paintText(*painter, row.prompt, placed.prompt);
        paintText(*painter, row.note, placed.note);
        paintText(*painter, row.count, placed.count, Qt::AlignRight);
    }
    painter->restore();
}

bool LabelsOutlineDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    const Node* node = owner_.nodeAt(index);
    if (event->type() != QEvent::ToolTip || node == nullptr || !node->isLabel())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const LabelRow row = owner_.labelRow(*node);
    const QString tip = row.tooltipAt(row.layout(option.rect.adjusted(8, 0, -8, 0), boxSide()), event->pos());
    // An empty tip hides the one on show, so moving to a part without a tip leaves no stale text
    // behind.
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

LabelsOutline::LabelsOutline(LabelsController& owner) : owner_(owner) {
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(0);
    // The user can neither fold nor unfold a group. QTreeView starts with its rows collapsed, so
    // labels appear only once code expands their group.
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(false);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    // The outline is the delegate's Qt parent and frees it; setItemDelegate takes no ownership.
    delegate = new LabelsOutlineDelegate(owner, *this);
    setItemDelegate(delegate);
}

// Looks up the row at the viewport's top edge and takes its group, or the row itself when it is
// one. With a group's third label just at the top, the group's own row starts at -(30 + 2 * 24) =
// -78, so it is pinned. At exactly 0 its row is wholly in view and nothing is pinned.
QModelIndex LabelsOutline::floatingGroup() const {
    const QModelIndex top = indexAt(QPoint(viewport()->width() / 2, 0));
    if (!top.isValid()) return {};
    const QModelIndex group = top.parent().isValid() ? top.parent() : top;
    if (visualRect(group).top() >= 0) return {};
    return group;
}

void LabelsOutline::paintEvent(QPaintEvent* event) {
    // The rows come first, as the band has to cover them. The next group's row slides under the
    // band too, until it reaches the top edge itself.
    QTreeView::paintEvent(event);
    const QModelIndex group = floatingGroup();
    if (!group.isValid()) return;
    QPainter painter(viewport());
    delegate->paintGroup(painter, QRect(0, 0, viewport()->width(), 30), group);
}

// A press on a label's switch or on a gap's two links is used up here and never reaches QTreeView;
// any other goes on to it for the usual selection and focus.
void LabelsOutline::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    const Node* node = owner_.nodeAt(index);
    if (node != nullptr && event->button() == Qt::LeftButton) {
        const QRect cell = visualRect(index).adjusted(8, 0, -8, 0);
        if (node->isLabel()) {
            const LabelRow row = owner_.labelRow(*node);
            if (row.layout(cell, delegate->boxSide()).check.contains(point)) {
                owner_.toggle(*node->definition);
                event->accept();
                return;
            }
        } else if (node->isGap()) {
            const GapRow::Layout placed = owner_.gapRow(*node).layout(cell);
            if (placed.show.contains(point)) {
                owner_.showGap(*node);
                event->accept();
                return;
            }
            if (placed.name.contains(point)) {
                owner_.nameGap(*node);
                event->accept();
                return;
            }
        }
    }
    QTreeView::mousePressEvent(event);
}

void LabelsOutline::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    const Node* node = owner_.nodeAt(index);
    if (node != nullptr && node->isLabel() && event->button() == Qt::LeftButton) {
        const LabelRow row = owner_.labelRow(*node);
        // A second click on the switch is a second click, not an opening.
        if (row.layout(visualRect(index).adjusted(8, 0, -8, 0), delegate->boxSide()).check.contains(point)) {
            // Qt delivers the second press of a quick pair as a double click instead of a press.
            // Passed on, it toggles again, so two quick clicks bring the label back to where it
            // was.
            mousePressEvent(event);
            return;
        }
    }
    if (event->button() != Qt::LeftButton) return;
    // openClickedRow takes no argument, so the row is set first; it is invalid for a double click
    // below the last row. The second click on a gap's link also ends here, the first having
    // already acted as a press.
    owner_.clickedRow = index;
    owner_.openClickedRow();
    event->accept();
}

void LabelsOutline::contextMenuEvent(QContextMenuEvent* event) {
    // Set before menuNeedsUpdate, which is given no row. The menu may come out empty, and then
    // none is shown.
    owner_.clickedRow = indexAt(event->pos());
    owner_.menuNeedsUpdate();
    if (!owner_.menu->actions().isEmpty()) owner_.menu->popup(event->globalPos());
    event->accept();
}

} // namespace tarnix
