#include "app/coverage/coverage_table.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>

#include "app/coverage/coverage_view.h"
#include "app/coverage/moment_cell.h"

namespace tarnix {

CoverageModel::CoverageModel(CoverageView& view) : QAbstractListModel(&view), view_(view) {}

int CoverageModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(view_.rows.size());
}

QVariant CoverageModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const CoverageView::Row& row = view_.rows[static_cast<std::size_t>(index.row())];
    if (const auto* part = std::get_if<CoverageView::Part>(&row)) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return part->text.toUpper();
        return {};
    }
    if (const auto* moment = std::get_if<MomentCoverage>(&row)) {
        const QString name = QString::fromStdString(moment->moment.name);
        if (role == Qt::DisplayRole) return name;
        if (role == Qt::ToolTipRole) return QString::fromStdString(moment->moment.query);
        if (role == Qt::AccessibleTextRole)
            return name + QStringLiteral(", ") + MomentCell::markWord(moment->mark) + QStringLiteral(", ") +
                   MomentCell::factsText(*moment);
        if (role == Qt::CheckStateRole)
            return view_.unchecked.contains(moment->moment.key) ? Qt::Unchecked : Qt::Checked;
        return {};
    }
    const auto& group = std::get<CoverageView::Suggested>(row);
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
    if (std::holds_alternative<CoverageView::Part>(view_.rows[static_cast<std::size_t>(index.row())]))
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void CoverageModel::reset() {
    beginResetModel();
    endResetModel();
}

void CoverageModel::reloadRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    const QModelIndex at = index(row);
    emit dataChanged(at, at);
}

CoverageDelegate::CoverageDelegate(CoverageView& view) : QStyledItemDelegate(&view), view_(view) {}

int CoverageDelegate::heightOf(int row) const {
    const auto step = animated_.find(row);
    return step != animated_.end() ? step->second : view_.rowHeight(row);
}

QSize CoverageDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return QSize(option.rect.width(), heightOf(index.row()));
}

void CoverageDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const std::size_t at = static_cast<std::size_t>(index.row());
    if (at >= view_.rows.size()) return;
    const CoverageView::Row& row = view_.rows[at];
    const QRect rect = option.rect;
    if (const auto* part = std::get_if<CoverageView::Part>(&row)) {
        MomentCell::paintHeading(*painter, rect, part->text);
        return;
    }
    if (option.state & QStyle::State_Selected) MomentCell::paintSelection(*painter, rect);
    painter->save();
    painter->setClipRect(rect);
    if (const auto* moment = std::get_if<MomentCoverage>(&row)) {
        const auto pictures = view_.thumbnails.find(moment->moment.key);
        MomentCell::paintMoment(*painter, rect,
                                {moment, !view_.unchecked.contains(moment->moment.key), view_.unfolded == index.row(),
                                 pictures == view_.thumbnails.end() ? nullptr : &pictures->second});
    } else {
        const auto& group = std::get<CoverageView::Suggested>(row);
        const auto pictures = view_.thumbnails.find(*CoverageView::identity(row));
        MomentCell::paintSuggested(*painter, rect, group.reason, group.suggestions,
                                   pictures == view_.thumbnails.end() ? nullptr : &pictures->second);
    }
    painter->restore();
}

void CoverageDelegate::animateHeights(const std::vector<int>& rows, const std::map<int, int>& from, double seconds) {
    if (seconds <= 0) {
        for (int row : rows) {
            animated_.erase(row);
            emit sizeHintChanged(view_.model->index(row));
        }
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(static_cast<int>(seconds * 1000));
    const QPointer<CoverageView> view(&view_);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, rows, from, view](const QVariant& value) {
        if (!view) return;
        const double done = value.toDouble();
        for (int row : rows) {
            if (row >= view_.model->rowCount()) continue;
            const int start = from.contains(row) ? from.at(row) : view_.rowHeight(row);
            animated_[row] = start + static_cast<int>((view_.rowHeight(row) - start) * done);
            emit sizeHintChanged(view_.model->index(row));
        }
    });
    connect(animation, &QVariantAnimation::finished, this, [this, rows] {
        for (int row : rows) {
            animated_.erase(row);
            if (row < view_.model->rowCount()) emit sizeHintChanged(view_.model->index(row));
        }
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

CoverageTable::CoverageTable(CoverageView& view, QWidget* parent) : QListView(parent), view_(view) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(false);
    setSpacing(0);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setAccessibleName(QStringLiteral("Coverage"));
}

int CoverageTable::selectedRow() const {
    if (!selectionModel()) return -1;
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel()->isSelected(current)) return current.row();
    const std::vector<int> rows = selectedRows();
    return rows.empty() ? -1 : rows.back();
}

std::vector<int> CoverageTable::selectedRows() const {
    std::vector<int> rows;
    if (!selectionModel()) return rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CoverageTable::selectOnly(int row) {
    const QModelIndex index = model()->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void CoverageTable::keyPressEvent(QKeyEvent* event) {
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
    default:
        break;
    }
    const bool commanded = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!name.empty() && !commanded && onKey && onKey(name)) {
        event->accept();
        return;
    }
    // The arrows skip headings; the view moves the selection itself.
    if (!commanded && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) &&
        !(event->modifiers() & Qt::ShiftModifier)) {
        view_.moveSelection(event->key() == Qt::Key_Up ? -1 : 1);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void CoverageTable::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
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
    view_.fillMenu(menu, index.isValid() ? index.row() : -1);
    if (!menu.isEmpty()) menu.exec(event->globalPos());
}

} // namespace tarnix
