/*
 * Shows a project's stacks as a painted list and lets a name be edited in place.
 * StackCell::configure turns a stack and its figures into ready texts, StackListModel::reset takes
 * the finished cells, and the delegate paints from those cells directly instead of asking data().
 * When an edit is committed, commitName sends the text through setModelData to onRename, then
 * closes the field, which runs onEndEditing. An edit never writes to the model, so a new name
 * appears once reset brings cells that hold it.
 */
#include "app/drawer/stack_list.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "app/keys/keymap_center.h"
#include "app/kit/key_root.h"
#include "app/kit/theme.h"
#include "app/kit/when_edited.h"

namespace tarnix {

namespace {

// The modifiers of the action's first digit binding, else the given ones.
KeyChord::Modifiers digitModifiers(const std::string& action, std::int64_t fallback) {
    // A binding counts when its key is a single character from 1 to 9, whichever digit that is:
    // with the first such binding on 3, the hint for stack 7 takes its modifiers too. A missing
    // action, or one bound only to other keys, gets the fallback.
    const Keymap& keymap = KeymapCenter::shared().keymap();
    if (const auto bound = keymap.bindings.find(action); bound != keymap.bindings.end())
        for (const KeyBinding& binding : bound->second)
            if (binding.chord.key.size() == 1 && binding.chord.key[0] >= '1' && binding.chord.key[0] <= '9')
                return binding.chord.modifiers;
    return {fallback};
}

} // namespace

QColor drawerTitleColor() { return QColor::fromRgbF(1, 1, 1, 0.94f); }

StackCell StackCell::configure(const Stack& stack, std::int64_t count, double seconds, std::optional<int> number) {
    StackCell cell;
    cell.stack = stack;
    cell.name = QString::fromStdString(stack.name);
    cell.original = cell.name;
    const QString duration = QString::fromStdString(formatDuration(seconds));
    cell.summary = QString("%1 · %2").arg(count).arg(duration);
    // Position 9 gets its digit and the chord hint. Position 10, or none, leaves the number blank,
    // and the tool tip gives the full name, which the row may cut short.
    const bool digit = number && *number >= 1 && *number <= 9;
    cell.number = digit ? QString::number(*number) : QString();
    cell.toolTip = digit ? numberHint(*number) : cell.name;
    cell.accessibleName = QString("%1, %2 selects, %3").arg(cell.name).arg(count).arg(duration);
    return cell;
}

QString StackCell::numberHint(int n) {
    const std::string digit = std::to_string(n);
    const KeyChord go{digit, digitModifiers("stack.pick", KeyChord::Modifiers::cmd)};
    const KeyChord deal{digit, digitModifiers("stack.deal", KeyChord::Modifiers::opt | KeyChord::Modifiers::cmd)};
    return go.displayText() + " to go here · " + deal.displayText() + " to move the selection here";
}

std::optional<QString> StackCell::committedName(const QString& text) {
    // The two ends close in on the text: for two spaces, "Day 1" and a tab, start stops at 2 and
    // end at 7, which leaves the five characters between. Text of blanks only brings start up to
    // end, and the answer is none.
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == ' ' || c == '\t'; };
    while (start < end && blank(text[start])) ++start;
    while (end > start && blank(text[end - 1])) --end;
    if (start == end) return std::nullopt;
    return text.mid(start, end - start);
}

void StackListModel::reset(std::vector<StackCell> cells, std::optional<StackID> currentStack) {
    // The cells and the current stack change inside one reset, so a view reading the model
    // afterwards finds them in step. The modelReset that endResetModel sends also makes the list
    // fit its height.
    beginResetModel();
    cells_ = std::move(cells);
    current = currentStack;
    endResetModel();
}

void StackListModel::setCurrent(std::optional<StackID> currentStack) {
    if (current == currentStack) return;
    current = currentStack;
    // The row that loses the mark and the one that gains it both need a repaint, so the whole
    // range is reported. Without rows the last index would be -1, hence the check.
    if (!cells_.empty()) Q_EMIT dataChanged(index(0), index(int(cells_.size()) - 1));
}

int StackListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(cells_.size()); }

QVariant StackListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(cells_.size())) return {};
    const StackCell& cell = cells_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cell.name;
    case Qt::ToolTipRole:
        return cell.toolTip;
    case Qt::AccessibleTextRole:
        return cell.accessibleName;
    default:
        return {};
    }
}

Qt::ItemFlags StackListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Editable although no trigger starts an edit: the view refuses even an explicit edit of an
    // index without this flag.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

StackCellDelegate::StackCellDelegate(StackListModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {
    // Connected here, before setItemDelegate joins the view to the same signal, so this runs
    // first, while the field may still hold the focus.
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget* editor) {
        // The field being let go of ends no edit again: Escape dropped
        // what it held, or it was given already. The keyboard it holds goes
        // back once the view has let go of it; ended by a click elsewhere,
        // the editing leaves the keyboard where the click put it.
        if (editor != nullptr) {
            editor->blockSignals(true);
            if (QWidget* list = editor->parentWidget(); list != nullptr && editor->hasFocus())
                QMetaObject::invokeMethod(
                    list, [list] { refocusContent(*list); }, Qt::QueuedConnection);
        }
        // The callback is taken out before it is called, so it runs once for one edit and may
        // itself set onEndEditing anew.
        if (std::function<void()> ended = std::exchange(onEndEditing, nullptr)) ended();
    });
}

QRect StackCellDelegate::nameRect(const QRect& row) {
    // 8 of margin, 16 for the number and 6 of gap. A row 280 wide from 0 has right() 279, so the
    // name starts at 30 and is 239 wide; a very narrow row gives 0, not a negative width.
    const int left = row.left() + 8 + 16 + 6;
    return {left, row.top() + 6, std::max(0, row.right() - 10 - left), 18};
}

void StackCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (index.row() >= int(model_.cells().size())) return;
    const StackCell& cell = model_.cells()[std::size_t(index.row())];
    const QRect row(option.rect.left(), option.rect.top(), option.rect.width(), StackListView::rowHeight);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Unselected rows draw nothing behind them: the drawer's glass shows.
    if (option.state.testFlag(QStyle::State_Selected)) {
        QPainterPath selection;
        selection.addRoundedRect(QRectF(row), 6, 6);
        painter->fillPath(selection, Theme::accentWash().resolve());
        // The current stack's row shows the bar only while it is selected. With no current stack
        // the comparison is false for every row.
        if (model_.current == cell.stack.id) {
            QPainterPath bar;
            bar.addRoundedRect(QRectF(row.left() + 1, row.top() + 6, 3, row.height() - 12), 1.5, 1.5);
            painter->fillPath(bar, Theme::accent().resolve());
        }
    }
    painter->setFont(Theme::smallDigitsBoldFont());
    painter->setPen(Theme::tertiary().resolve());
    painter->drawText(QRect(row.left() + 8, row.top(), 16, row.height()), Qt::AlignRight | Qt::AlignVCenter,
                      cell.number);
    const QRect name = nameRect(row);
    // The list never has the keyboard, so Qt never marks the row as edited:
    // under the open field, whose background is the row's, only the field
    // shows the name.
    const auto* list = qobject_cast<const QAbstractItemView*>(option.widget);
    if (list == nullptr || list->indexWidget(index) == nullptr) {
        painter->setFont(Theme::emphasisFont());
        painter->setPen(drawerTitleColor());
        painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(Theme::emphasisFont()).elidedText(cell.name, Qt::ElideRight, name.width()));
    }
    painter->setFont(Theme::smallDigitsFont());
    painter->setPen(Theme::secondary().resolve());
    const QRect summary(name.left(), name.bottom() + 2, name.width(), 14);
    painter->drawText(summary, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(Theme::smallDigitsFont()).elidedText(cell.summary, Qt::ElideRight, name.width()));
    painter->restore();
}

QSize StackCellDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {280, StackListView::rowHeight + StackListView::rowGap};
}

QWidget* StackCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* field = new QLineEdit(parent);
    field->setFrame(false);
    field->setFont(Theme::emphasisFont());
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // An alpha of 240 out of 255 is the 94% of drawerTitleColor, so the name keeps its colour when
    // the field opens over it.
    field->setStyleSheet("QLineEdit { background: transparent; color: rgba(255, 255, 255, 240); padding: 0; }");
    // Qt makes editors in a const call; the edit the field starts ends
    // through the delegate, as Qt's own editors do.
    whenEdited(*field, [delegate = const_cast<StackCellDelegate*>(this), field] { delegate->commitName(*field); });
    return field;
}

bool StackCellDelegate::eventFilter(QObject* editor, QEvent* event) {
    // The field alone says when its editing ends (whenEdited), so that a
    // menu opened over it ends none; Qt's own ending on Return and on the
    // keyboard leaving would end it regardless, and a second time. Return,
    // used here, goes no further up the window.
    if (event->type() == QEvent::FocusOut) return false;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The field gets Return directly. Returning true then keeps Qt from delivering the key
            // a second time, and accept() is needed besides, as Qt offers an unaccepted key to the
            // parent widget.
            editor->event(event);
            event->accept();
            return true;
        }
    }
    // Escape takes this way: the base class closes the editor without commitData, so no rename
    // follows.
    return QStyledItemDelegate::eventFilter(editor, event);
}

void StackCellDelegate::commitName(QLineEdit& field) {
    // The commit has to come first: the view answers it by calling setModelData with the field,
    // which closeEditor then takes away.
    Q_EMIT commitData(&field);
    Q_EMIT closeEditor(&field, QAbstractItemDelegate::NoHint);
}

void StackCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* field = qobject_cast<QLineEdit*>(editor)) field->setText(index.data(Qt::EditRole).toString());
}

void StackCellDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    auto* field = qobject_cast<QLineEdit*>(editor);
    if (field == nullptr || index.row() >= int(model_.cells().size())) return;
    // An empty name leaves the row showing the name it had.
    const std::optional<QString> name = StackCell::committedName(field->text());
    if (name && onRename) onRename(model_.cells()[std::size_t(index.row())], *name);
}

void StackCellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex&) const {
    // Starts 2 left of the painted name because QLineEdit insets its text by that much; the
    // letters stay in place when the field opens.
    editor->setGeometry(nameRect(option.rect).adjusted(-2, 0, 0, 0));
}

StackListView::StackListView(QWidget* parent)
    : QListView(parent), rows(new StackListModel(this)), cellDelegate(new StackCellDelegate(*rows, this)) {
    setModel(rows);
    setItemDelegate(cellDelegate);
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet("QListView { background: transparent; }");
    connect(rows, &QAbstractItemModel::modelReset, this, [this] { fitHeight(); });
    fitHeight();
}

// Three rows give 138; an empty list keeps the height of one row, 46.
void StackListView::fitHeight() { setFixedHeight(std::max(1, rows->rowCount()) * (rowHeight + rowGap)); }

std::vector<int> StackListView::selectedRows() const {
    std::vector<int> chosen;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) chosen.push_back(index.row());
    // The selection model lists its indexes by selected range, not by row.
    std::ranges::sort(chosen);
    return chosen;
}

void StackListView::selectRows(const std::vector<int>& chosen) {
    QItemSelection selection;
    for (int row : chosen) selection.select(rows->index(row), rows->index(row));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void StackListView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // A double click below the last row passes none. The base class is not called, so Qt's
    // doubleClicked signal is not sent.
    if (onDoubleClick) onDoubleClick(index.isValid() ? std::optional<int>(index.row()) : std::nullopt);
}

} // namespace tarnix
