#pragma once

#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace tarnix {

class LabelsController;

// The labels page's tree as a model: its items are the controller's nodes,
// each index carrying its node as internal pointer. Only label rows can be
// selected.
class LabelsOutlineModel final : public QAbstractItemModel {
public:
    explicit LabelsOutlineModel(LabelsController& owner);

    // Around a change of the controller's nodes.
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    LabelsController& owner_;
};

// Paints the group, label and gap rows and answers their tooltips; the
// outline itself answers clicks, so that a click on a switch never selects
// its row first.
class LabelsOutlineDelegate final : public QStyledItemDelegate {
public:
    LabelsOutlineDelegate(LabelsController& owner, QTreeView& view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The side of a label's check box.
    int boxSide() const;
    void paintGroup(QPainter& painter, const QRect& rect, const QModelIndex& index) const;

private:
    LabelsController& owner_;
    QTreeView& view_;
};

// The tree without decorations or indentation; the group of the topmost
// row stays pinned at the top while its labels scroll under it.
class LabelsOutline final : public QTreeView {
public:
    LabelsOutline(LabelsController& owner);

    LabelsOutlineDelegate* delegate = nullptr;

    // The group painted pinned at the top now; invalid when none is.
    QModelIndex floatingGroup() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    LabelsController& owner_;
};

} // namespace tarnix
