/*
 * Shows the rows of CoverageView's state as a painted list with keys, clicks, tips, a menu and
 * accessibility. Model and delegate read that state on each call and keep no copy of the rows, so
 * after a change the model must be told through reset or reloadRow. Key names go to onKey, and
 * left presses and tips to the view, before QListView gets what they did not take. Rows and pick
 * buttons are no widgets, so accessibility parts are made for them on demand, kept by row and
 * pick, and dropped when the list resets.
 */
#include "app/coverage/coverage_table.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>
#include <QVariantAnimation>
#include <algorithm>
#include <unordered_set>

#include "app/coverage/coverage_view.h"
#include "app/coverage/moment_cell.h"

namespace tarnix {

CoverageModel::CoverageModel(CoverageView& view) : QAbstractListModel(&view), view_(view) {}

int CoverageModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invalid root index has children, as Qt expects of a list model.
    return parent.isValid() ? 0 : static_cast<int>(view_.state.rows.size());
}

QVariant CoverageModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const CoverageRows::Row& row = view_.state.rows[static_cast<std::size_t>(index.row())];
    if (const auto* part = std::get_if<CoverageRows::Part>(&row)) {
        // A heading answers the two text roles only, so it has neither tip nor check state.
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return QString::fromStdString(part->text).toUpper();
        return {};
    }
    if (const auto* moment = std::get_if<MomentCoverage>(&row)) {
        const QString name = QString::fromStdString(moment->moment.name);
        if (role == Qt::DisplayRole) return name;
        if (role == Qt::ToolTipRole) return QString::fromStdString(moment->moment.query);
        // Puts into words what the row otherwise tells by painting: the name, the mark and the
        // facts, joined by commas.
        if (role == Qt::AccessibleTextRole)
            return name + QStringLiteral(", ") + MomentCell::markWord(moment->mark) + QStringLiteral(", ") +
                   MomentCell::factsText(*moment);
        // Says how the box stands and no more. flags does not offer ItemIsUserCheckable, so Qt
        // will not toggle it by itself.
        if (role == Qt::CheckStateRole)
            return view_.state.unchecked.contains(moment->moment.key) ? Qt::Unchecked : Qt::Checked;

        return {};
    }
    // Headings and moments have returned above, so the variant can only hold a suggested group
    // here.
    const auto& group = std::get<CoverageRows::Suggested>(row);
    const QString name = MomentCell::suggestedName(group.reason, group.suggestions.size());
    if (role == Qt::DisplayRole) return name;
    if (role == Qt::ToolTipRole) return QStringLiteral("suggested:") + MomentCell::reasonWord(group.reason);
    if (role == Qt::AccessibleTextRole)
        return QStringLiteral("Probably not, ") + name + QStringLiteral(", ") +
               MomentCell::suggestedFacts(group.suggestions);
    return {};
}

Qt::ItemFlags CoverageModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rowCount()) return Qt::NoItemFlags;
    // Enabled but not selectable, so neither a click nor Select All puts a heading into the
    // selection.
    if (std::holds_alternative<CoverageRows::Part>(view_.state.rows[static_cast<std::size_t>(index.row())]))
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Nothing happens between the two calls because the rows live in the view's state and have to be
// changed beforehand. An attached table answers with its own reset, which clears the selection and
// drops the accessibility parts.
void CoverageModel::reset() {
    beginResetModel();
    endResetModel();
}

void CoverageModel::reloadRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    const QModelIndex at = index(row);
    // No roles are named, which tells Qt that all of them may have changed.
    Q_EMIT dataChanged(at, at);
}

CoverageDelegate::CoverageDelegate(CoverageView& view) : QStyledItemDelegate(&view), view_(view) {}

// A height in mid-animation goes before the one the view gives, so layout and painting follow the
// movement.
int CoverageDelegate::heightOf(int row) const {
    const auto step = animated_.find(row);
    return step != animated_.end() ? step->second : view_.rowHeight(row);
}

QSize CoverageDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return QSize(option.rect.width(), heightOf(index.row()));
}

void CoverageDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const std::size_t at = static_cast<std::size_t>(index.row());
    if (at >= view_.state.rows.size()) return;
    const CoverageRows::Row& row = view_.state.rows[at];
    const QRect rect = option.rect;
    // Headings return before the selection and the save below, so there is no painter state to
    // restore for them.
    if (const auto* part = std::get_if<CoverageRows::Part>(&row)) {
        MomentCell::paintHeading(*painter, rect, QString::fromStdString(part->text));
        return;
    }
    // Painted first, so that the row's content lies over it.
    if (option.state & QStyle::State_Selected) MomentCell::paintSelection(*painter, rect);
    painter->save();
    // While heights are animated the rectangle can be lower than the content of the row. The clip
    // keeps that content off the next row.
    painter->setClipRect(rect);
    if (const auto* moment = std::get_if<MomentCoverage>(&row)) {
        // Pictures are found by the key of the moment. A row without an entry is painted with a
        // null pointer, and a found pointer serves this one call only.
        const auto pictures = view_.thumbnails.find(moment->moment.key);
        MomentCell::paintMoment(*painter, rect,
                                {moment, !view_.state.unchecked.contains(moment->moment.key),
                                 view_.state.unfolded == index.row(),
                                 pictures == view_.thumbnails.end() ? nullptr : &pictures->second});
    } else {
        const auto& group = std::get<CoverageRows::Suggested>(row);
        // The identity can be dereferenced unchecked, since only headings lack one.
        const auto pictures = view_.thumbnails.find(*CoverageRows::identity(row));
        MomentCell::paintSuggested(*painter, rect, group.reason, group.suggestions,
                                   pictures == view_.thumbnails.end() ? nullptr : &pictures->second);
    }
    painter->restore();
}

// Moves the rows from their earlier heights to those the view gives now. The map holds the start
// heights; a row missing from it starts at its target and so does not move.
void CoverageDelegate::animateHeights(const std::vector<int>& rows, const std::map<int, int>& from, double seconds) {
    // Without a duration the rows jump. The entry is erased before the signal, because the layout
    // asks sizeHint again and must get the final height.
    if (seconds <= 0) {
        for (int row : rows) {
            animated_.erase(row);
            Q_EMIT sizeHintChanged(view_.model->index(row));
        }
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(static_cast<int>(seconds * 1000));
    // The delegate holds the view as a plain reference, which cannot tell whether the view still
    // exists; this pointer can.
    const QPointer<CoverageView> view(&view_);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, rows, from, view](const QVariant& value) {
        if (!view) return;
        const double done = value.toDouble();
        for (int row : rows) {
            // The sheet may have become shorter while the animation ran.
            if (row >= view_.model->rowCount()) continue;
            const int start = from.contains(row) ? from.at(row) : view_.rowHeight(row);
            // From 40 to 140 the height at half time is 40 + 100 * 0.5 = 90. The target is asked
            // anew at each step, so a height that changes meanwhile is still reached.
            animated_[row] = start + static_cast<int>((view_.rowHeight(row) - start) * done);
            Q_EMIT sizeHintChanged(view_.model->index(row));
        }
    });
    connect(animation, &QVariantAnimation::finished, this, [this, rows] {
        for (int row : rows) {
            // From here on heightOf goes back to the view's own height; the signal then makes the
            // layout read it.
            animated_.erase(row);
            if (row < view_.model->rowCount()) Q_EMIT sizeHintChanged(view_.model->index(row));
        }
    });
    // The animation deletes itself when it stops, so no pointer to it is kept.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The table as assistive technology sees it: a list of its rows, and in
// the unfolded row one button per pick it shows. Rows and buttons are
// painted, so each is an interface of its own over the view's state.
class CoverageTableAccessible final : public QAccessibleWidget {
public:
    explicit CoverageTableAccessible(CoverageTable* table) : QAccessibleWidget(table, QAccessible::List) {}

    CoverageTable* table() const { return static_cast<CoverageTable*>(widget()); }

    // Without a model there are no children, which also keeps child from making a part.
    int childCount() const override { return table()->model() ? table()->model()->rowCount() : 0; }
    QAccessibleInterface* child(int index) const override {
        return index >= 0 && index < childCount() ? part(index, -1) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override {
        // Accessibility gives screen coordinates, while indexAt wants those of the viewport.
        const QModelIndex index = table()->indexAt(table()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }

    // The interface of a row (pick -1) or of a pick button of a row, made
    // once and kept until the sheet changes.
    QAccessibleInterface* part(int row, int pick) const;
};

namespace {

// A row of the table, or a pick button of the unfolded row.
class CoveragePartAccessible final : public QAccessibleInterface {
public:
    // A pick of -1 stands for the row itself, 0 and up for its pick buttons.
    CoveragePartAccessible(CoverageTable* table, int row, int pick) : table_(table), row_(row), pick_(pick) {}

    // A part can outlive what it stands for. A button is valid only while its row is unfolded and
    // still has that pick among those shown, so folding the row invalidates it without deleting
    // it.
    bool isValid() const override {
        if (!table_ || row_ >= table_->model()->rowCount()) return false;
        return pick_ < 0 || (pick_ < picks() && table_->sheetView().state.unfolded == row_);
    }
    // There is no QObject behind a painted part. It is therefore registered by hand and found
    // again by its id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return table_ ? table_->window()->windowHandle() : nullptr; }
    // The tree has three levels: a button's parent is its row, and a row's parent is the table.
    QAccessibleInterface* parent() const override {
        if (!table_) return nullptr;
        if (pick_ < 0) return QAccessible::queryAccessibleInterface(table_.data());
        return accessibleTable()->part(row_, -1);
    }
    // Folded rows, suggested groups and the buttons themselves have no children.
    int childCount() const override { return pick_ < 0 && isValid() && unfolded() ? picks() : 0; }
    QAccessibleInterface* child(int index) const override {
        return index >= 0 && index < childCount() ? accessibleTable()->part(row_, index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* part = dynamic_cast<const CoveragePartAccessible*>(child);
        // A button's pick number is also its index in the row. A button of another row gives -1.
        return part != nullptr && pick_ < 0 && part->row_ == row_ ? part->pick_ : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int index = 0; index < childCount(); ++index)
            if (child(index)->rect().contains(x, y)) return child(index);
        return nullptr;
    }
    QString text(QAccessible::Text kind) const override {
        if (!isValid()) return {};
        const QModelIndex index = table_->model()->index(row_, 0);
        if (pick_ >= 0) {
            // The isValid test above has made sure that the row is a moment and that it has this
            // pick.
            const MomentPick& pick = moment()->picks[std::size_t(pick_)];
            if (kind == QAccessible::Name) return CoverageView::pickName(pick);
            if (kind == QAccessible::Description) return QString::fromStdString(pick.why);
            return {};
        }
        if (kind == QAccessible::Name) return index.data(Qt::AccessibleTextRole).toString();
        if (kind == QAccessible::Description) return index.data(Qt::ToolTipRole).toString();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        // The row's rectangle is in viewport coordinates. pickRect cuts the button out of it
        // before the corner is mapped to the screen, which is what childAt compares with.
        QRect local = table_->visualRect(table_->model()->index(row_, 0));
        if (pick_ >= 0) local = MomentCell::pickRect(local, pick_);
        return {table_->viewport()->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override {
        if (pick_ >= 0) return QAccessible::Button;
        // What is neither a moment nor a suggested group is a heading.
        return moment() != nullptr || suggested() ? QAccessible::ListItem : QAccessible::Heading;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        // Buttons and parts no longer valid report the plain default state.
        if (!isValid() || pick_ >= 0) return state;
        const QModelIndex index = table_->model()->index(row_, 0);
        state.selectable = (index.flags() & Qt::ItemIsSelectable) != 0;
        state.selected = table_->selectionModel() != nullptr && table_->selectionModel()->isSelected(index);
        // Only a moment with picks can unfold, and expanded is told only together with expandable.
        state.expandable = moment() != nullptr && !moment()->picks.empty();
        state.expanded = state.expandable && unfolded();
        return state;
    }

    int row() const { return row_; }
    int pick() const { return pick_; }

private:
    CoverageTableAccessible* accessibleTable() const {
        // The cast rests on tableInterface, which answers for the tables in liveTables with this
        // very type.
        return static_cast<CoverageTableAccessible*>(QAccessible::queryAccessibleInterface(table_.data()));
    }
    const MomentCoverage* moment() const {
        const std::vector<CoverageRows::Row>& rows = table_->sheetView().state.rows;
        return std::size_t(row_) < rows.size() ? std::get_if<MomentCoverage>(&rows[std::size_t(row_)]) : nullptr;
    }
    bool suggested() const {
        const std::vector<CoverageRows::Row>& rows = table_->sheetView().state.rows;
        return std::size_t(row_) < rows.size() &&
               std::holds_alternative<CoverageRows::Suggested>(rows[std::size_t(row_)]);
    }
    bool unfolded() const { return table_->sheetView().state.unfolded == row_; }
    int picks() const {
        const MomentCoverage* shown = moment();
        // Picks beyond the number of buttons the cell has room for get no part, so the accessible
        // buttons match the painted ones.
        return shown != nullptr ? std::min<int>(MomentCell::pickButtons, static_cast<int>(shown->picks.size())) : 0;
    }

    QPointer<CoverageTable> table_;
    int row_;
    int pick_;
};

// The tables alive now. The factory is asked about every object that
// takes part in accessibility, some half made: only a known table is used.
std::unordered_set<const QObject*>& liveTables() {
    static std::unordered_set<const QObject*> tables;
    return tables;
}

QAccessibleInterface* tableInterface(const QString&, QObject* object) {
    // Compares the address only, before any cast. Null leaves the object to Qt's other factories.
    if (!liveTables().contains(object)) return nullptr;
    return new CoverageTableAccessible(static_cast<CoverageTable*>(object));
}

} // namespace

QAccessibleInterface* CoverageTableAccessible::part(int row, int pick) const {
    auto& made = table()->accessibleParts_;
    const std::pair key(row, pick);
    // A known id may no longer lead to an interface. Then a new part is made and its id takes the
    // old one's place.
    if (const auto found = made.find(key); found != made.end())
        if (QAccessibleInterface* existing = QAccessible::accessibleInterface(found->second)) return existing;
    auto* part = new CoveragePartAccessible(table(), row, pick);
    // Registering hands the part to Qt, which deletes it when dropAccessibleParts passes its id
    // back.
    made[key] = QAccessible::registerAccessibleInterface(part);
    return part;
}

int CoverageTableAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* part = dynamic_cast<const CoveragePartAccessible*>(child);
    // Only rows are direct children of the table; a pick button gives -1 here.
    return part != nullptr && part->pick() < 0 ? part->row() : -1;
}

CoverageTable::CoverageTable(CoverageView& view, QWidget* parent) : QListView(parent), view_(view) {
    // The static makes the factory go in once for the whole process, however many tables are made.
    static const bool installed = [] {
        QAccessible::installFactory(tableInterface);
        return true;
    }();
    (void)installed;
    liveTables().insert(this);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Headings, folded and unfolded rows differ in height, so Qt must ask for the size of each
    // row.
    setUniformItemSizes(false);
    setSpacing(0);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Moves arrive without a button held down as well.
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setAccessibleName(QStringLiteral("Coverage"));
}

CoverageTable::~CoverageTable() {
    // Comes first: the base destructors still run after this, and the factory must not treat what
    // is left as a table.
    liveTables().erase(this);
    dropAccessibleParts();
}

// Parts know their row by number only, and after a reset that number can belong to another row.
void CoverageTable::reset() {
    dropAccessibleParts();
    QListView::reset();
}

void CoverageTable::dropAccessibleParts() {
    // Clearing the map alone would leave the parts registered with Qt, with no id left here to
    // delete them by.
    for (const auto& [part, id] : accessibleParts_) QAccessible::deleteAccessibleInterface(id);
    accessibleParts_.clear();
}

int CoverageTable::selectedRow() const {
    if (!selectionModel()) return -1;
    const QModelIndex current = currentIndex();
    // The current row need not be selected, for instance after a Ctrl-click took it out of the
    // selection. Then the last selected row in sheet order counts, or -1 when none is.
    if (current.isValid() && selectionModel()->isSelected(current)) return current.row();
    const std::vector<int> rows = selectedRows();
    return rows.empty() ? -1 : rows.back();
}

std::vector<int> CoverageTable::selectedRows() const {
    std::vector<int> rows;
    if (!selectionModel()) return rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows.push_back(index.row());
    // Qt gives the selected indexes in no promised order, and the row menu wants its rows in sheet
    // order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CoverageTable::selectOnly(int row) {
    const QModelIndex index = model()->index(row, 0);
    // Moves the current index along with the selection, so selectedRow answers with this row
    // afterwards.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

bool CoverageTable::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid()) {
            // A tip for a part of the row goes before the tip of the whole row, which QListView
            // shows from the model. The rectangle handed to showText makes the tip vanish once the
            // mouse leaves that part.
            if (const auto tip = view_.partTip(index.row(), visualRect(index), help->pos())) {
                QToolTip::showText(help->globalPos(), tip->first, viewport(), tip->second);
                return true;
            }
        }
    }
    return QListView::viewportEvent(event);
}

void CoverageTable::takeFocusFromField() {
    // Cleared before setFocus, whose reason is not among those that focusInEvent takes as on
    // purpose, so the flag stays false when the table gets the focus this way.
    onPurpose_ = false;
    setFocus(Qt::OtherFocusReason);
}

void CoverageTable::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    // Any other reason, such as the window becoming active again, leaves the flag as it was.
    if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
        reason == Qt::ShortcutFocusReason)
        onPurpose_ = true;
    QListView::focusInEvent(event);
}

void CoverageTable::keyPressEvent(QKeyEvent* event) {
    // Stays empty for keys that onKey is not asked about.
    std::string name;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        name = "return";
        break;
    case Qt::Key_Space:
        name = "space";
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        name = "delete";
        break;
    // The arrows skip headings; the view moves the selection itself.
    case Qt::Key_Up:
        // With Shift the name stays empty, so QListView extends the selection as usual.
        if (!(event->modifiers() & Qt::ShiftModifier)) name = "up";
        break;
    case Qt::Key_Down:
        if (!(event->modifiers() & Qt::ShiftModifier)) name = "down";
        break;
    default:
        break;
    }
    // Shift is not counted here, so Shift with Return still reaches onKey as return. Chords with
    // Ctrl, Alt or Meta go to QListView.
    const bool commanded = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // When onKey is not set or answers false, the key goes on to QListView.
    if (!name.empty() && !commanded && onKey && onKey(name)) {
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void CoverageTable::mousePressEvent(QMouseEvent* event) {
    // Set before the early return below, so a press on a control counts too.
    onPurpose_ = true;
    const QModelIndex index = indexAt(event->position().toPoint());
    // A press that a control takes never reaches QListView, so it leaves the selection alone.
    if (event->button() == Qt::LeftButton && index.isValid() &&
        view_.clickedControl(index.row(), visualRect(index), event->position().toPoint())) {
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void CoverageTable::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    QMenu menu(this);
    // Off the rows the view is given -1 and decides itself what to offer; a menu left empty is not
    // shown.
    view_.fillMenu(menu, index.isValid() ? index.row() : -1);
    if (!menu.isEmpty()) menu.exec(event->globalPos());
}

} // namespace tarnix
