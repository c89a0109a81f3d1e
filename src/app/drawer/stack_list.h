#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QListView>
#include <QString>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>
#include <vector>

#include "domain/editorial/stack.h"

class QLineEdit;

namespace tarnix {

// The drawer's titles and stack names: white at 94%.
QColor drawerTitleColor();

// What one row of the stack list shows: the stack it was filled with, its
// number (1 to 9, none past 9), its name, and its count and running time.
struct StackCell {
    Stack stack;
    QString name;
    // The name the row was filled with; an edit cancelled or left empty
    // shows it again.
    QString original;
    QString summary;
    QString number;
    QString toolTip;
    QString accessibleName;

    // The row's texts; the number is the row's 1-based position, if any.
    static StackCell configure(const Stack& stack, std::int64_t count, double seconds, std::optional<int> number);
    // The digit chords that make stack n current and that move the
    // drawer's selection there, as the keymap binds them (n from 1 to 9).
    static QString numberHint(int n);
    // The name a finished edit commits: the text without leading and
    // trailing spaces and tabs; none when nothing is left.
    static std::optional<QString> committedName(const QString& text);
};

// The rows of the stack list.
class StackListModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // The stack whose row bears the current-stack mark.
    std::optional<StackID> current;
    const std::vector<StackCell>& cells() const { return cells_; }
    void reset(std::vector<StackCell> cells, std::optional<StackID> currentStack);
    void setCurrent(std::optional<StackID> currentStack);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<StackCell> cells_;
};

// Paints a row (the selection, the current-stack bar, number, name and
// summary) and edits a name in place in a borderless line edit.
class StackCellDelegate final : public QStyledItemDelegate {
public:
    explicit StackCellDelegate(StackListModel& model, QObject* parent = nullptr);

    // A committed new name of the row's stack.
    std::function<void(const StackCell& cell, const QString& name)> onRename;
    // Once, when the edit under way ends, committed or cancelled.
    std::function<void()> onEndEditing;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // Where the name and the rest lie in a row.
    static QRect nameRect(const QRect& row);

protected:
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    StackListModel& model_;

    // The name field's editing ended: what it holds is given, and the field
    // goes.
    void commitName(QLineEdit& field);
};

// The drawer's list of the project's stacks. It never takes the keyboard:
// a click chooses lanes, and the keys stay where the window keeps them.
class StackListView final : public QListView {
public:
    explicit StackListView(QWidget* parent = nullptr);

    StackListModel* const rows;
    StackCellDelegate* const cellDelegate;
    // The rows' height, so that the list is as tall as what it holds.
    static constexpr int rowHeight = 44;
    static constexpr int rowGap = 2;
    void fitHeight();

    // The selected rows, ascending.
    std::vector<int> selectedRows() const;
    void selectRows(const std::vector<int>& rows);

    // Row double-clicked, for a rename.
    std::function<void(std::optional<int> row)> onDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace tarnix
