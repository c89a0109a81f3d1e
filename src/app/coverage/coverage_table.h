#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace tarnix {

class CoverageView;

// The sheet's rows for the table, read from the coverage view each time.
class CoverageModel final : public QAbstractListModel {
public:
    explicit CoverageModel(CoverageView& view);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void reset();
    // Repaints one row, and lets the table measure it again.
    void reloadRow(int row);

private:
    CoverageView& view_;
};

// Paints headings, moment rows and groups of suggested rejects; a row
// whose height is changing is measured at its animated height.
class CoverageDelegate final : public QStyledItemDelegate {
public:
    explicit CoverageDelegate(CoverageView& view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The height the row is drawn at: its own, or the step of its change.
    int heightOf(int row) const;
    // Moves the rows to their present heights over the time given.
    void animateHeights(const std::vector<int>& rows, const std::map<int, int>& from, double seconds);

private:
    CoverageView& view_;
    std::map<int, int> animated_;
};

class CoverageTableAccessible;

// A one-column table of the sheet. Return or Enter, Space, Backspace or
// Delete, and Up and Down without Shift are offered to onKey by name
// ("return", "space", "delete", "up", "down") unless Ctrl, Alt or Meta is
// held; what it declines goes the list's usual way.
// Clicks on a row's check box or on a pick button of the unfolded row go
// to the view and leave the selection alone; hovering them shows their own
// tooltips.
class CoverageTable final : public QListView {
public:
    explicit CoverageTable(CoverageView& view, QWidget* parent = nullptr);
    ~CoverageTable() override;

    std::function<bool(const std::string& keyName)> onKey;

    CoverageView& sheetView() const { return view_; }
    // A new sheet: the rows that assistive technology was told of go.
    void reset() override;

    // The row the selection ends on (the last one picked), or -1.
    int selectedRow() const;
    std::vector<int> selectedRows() const;
    void selectOnly(int row);
    // Takes the keyboard from a field of the sheet, not from the person.
    void takeFocusFromField();
    // Whether the person came to the table themselves (a click, Tab, or a
    // key of the sheet's own other than Return) since a field handed it the
    // keyboard.
    bool cameOnPurpose() const { return onPurpose_; }
    void cameNow() { onPurpose_ = true; }

protected:
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class CoverageTableAccessible;
    void dropAccessibleParts();

    CoverageView& view_;
    bool onPurpose_ = true;
    // What assistive technology was handed, by row and pick button (-1 for
    // the row itself).
    mutable std::map<std::pair<int, int>, unsigned> accessibleParts_;
};

} // namespace tarnix
