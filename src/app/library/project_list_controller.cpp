/*
 * Lists projects under headings and turns clicks, keys, menus and drops into calls of the owner's
 * callbacks. reload builds one row per project into all; refilter narrows those by query into
 * shown, where headings and projects share one run of row numbers that the model, the delegate and
 * the view all use. picked_ and typed_ lay the user's ticks and new names over the loaded values
 * until the next reload. Painting asks for posters, which repaint their row on arrival. A rename
 * goes from beginRename through the delegate's editor and the model's setData to endRename, and a
 * refilter in between carries the typing into a new editor.
 */
#include "app/library/project_list_controller.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/kit/area.h"
#include "app/kit/locale_text.h"
#include "app/kit/system_symbols.h"
#include "app/kit/theme.h"
#include "app/library/duration_text.h"
#include "domain/base/user_calendar.h"
#include "domain/projects/project_groups.h"

namespace tarnix {

namespace {

constexpr int headingHeight = 26;
constexpr int projectHeight = 52;
// The gap between neighbouring parts of a row: box, poster, text and trailing part, and between
// the status and the current mark.
constexpr int spacing = 10;
constexpr int checkSide = 16;
constexpr QSize posterSize(64, 36);
constexpr int statusSymbolSide = 14;
constexpr int currentMarkSide = 14;

// Spaces and tabs only, as a typed name is cleaned.
QString trimmedName(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    const auto blank = [](QChar c) { return c == ' ' || c == '\t'; };
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    // For "\t My film " this gives "My film". Text of blanks alone ends with first equal to last
    // and gives an empty string, which endRename does not take as a name.
    return text.mid(first, last - first);
}

// Where the parts of a project row lie, the same for painting, clicks and
// the name's editor.
struct RowPlaces {
    // All of these are in the coordinates of the row's rectangle, that is, of the view's viewport.
    QRect check;
    QRect poster;
    QRect name;
    QRect detail;
    QRect trailing; // the status and the current mark, right-aligned
};

// The name's editor. Return ends the editing (the delegate commits it) and
// goes no further: the list under it would open the project.
class NameField final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // The base class goes first because it may leave the event ignored, and an ignored key
        // travels on to the parent; the accept below has the last word.
        QLineEdit::keyPressEvent(event);
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) event->accept();
    }
};

} // namespace

class ProjectListController::Model final : public QAbstractListModel {
public:
    // headingRole tells the two kinds of row apart, projectRole gives the raw number of the
    // project's id, and detailRole gives the second line without the drive, which painting adds.
    enum Role { headingRole = Qt::UserRole + 1, projectRole, detailRole };

    explicit Model(ProjectListController& list) : list_(list) {}

    // Called after shown has been replaced. Indexes here hold row numbers and no addresses, so
    // unlike a tree of nodes nothing can dangle in the short time between the two.
    void reset() {
        beginResetModel();
        endResetModel();
    }
    // The callers in this code check the row first; -1 would make an invalid index.
    void changed(int row) { Q_EMIT dataChanged(index(row), index(row)); }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(list_.shown.size()); }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // projectAt answers none both for a heading and for an invalid index, whose row is -1, so
        // the next line has to tell these two apart.
        const std::optional<ProjectID> project = list_.projectAt(index.row());
        if (!project) return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
        // The current project is always searched: its box is on and fixed.
        if (project != list_.current) flags |= Qt::ItemIsUserCheckable;
        return flags;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // Checked before shown is read, since a view may still hold an index from a longer list.
        if (!index.isValid() || index.row() >= int(list_.shown.size())) return {};
        const Item& item = list_.shown[std::size_t(index.row())];
        if (!item.row) {
            if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return item.heading;
            if (role == headingRole) return true;
            return {};
        }
        const Row& row = *item.row;
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::AccessibleTextRole: {
            // A name typed since the last reload wins over the loaded one, so the row shows it at
            // once without waiting for the owner.
            const auto typed = list_.typed_.find(row.project.id);
            return typed != list_.typed_.end() ? typed->second : QString::fromStdString(row.project.name);
        }
        case Qt::AccessibleDescriptionRole:
            return description(row);
        case Qt::ToolTipRole:
            return statusHelp(list_.factsOf(row.project.id));
        case detailRole:
            return row.detail;
        case Qt::CheckStateRole:
            return list_.checkedAt(index.row()) ? Qt::Checked : Qt::Unchecked;
        case headingRole:
            return false;
        case projectRole:
            // Passed as a plain number that a QVariant can hold; the delegate builds the ProjectID
            // from it again.
            return QVariant::fromValue<qint64>(row.project.id.raw);
        default:
            return {};
        }
    }

    // Hands both kinds of edit to the controller, which also sends the change signal through
    // rowChanged. A write to the box flips its state without reading value, and a new name goes to
    // the project in renaming, not to the one at index.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!list_.projectAt(index.row())) return false;
        if (role == Qt::CheckStateRole) {
            list_.togglePick(index.row());
            return true;
        }
        if (role == Qt::EditRole) {
            list_.endRename(value.toString(), false);
            return true;
        }
        return false;
    }

    // What the symbol beside the row says when pointed at; none for
    // another status.
    static QVariant statusHelp(const std::optional<ProjectFacts>& facts) {
        if (!facts) return {};
        if (const auto* symbol = std::get_if<ProjectStatus::Symbol>(&facts->status.value)) return symbol->help;
        return {};
    }

private:
    // What a reader says after the name: the box's label, the detail line
    // as shown, the status and the current project's mark.
    QString description(const Row& row) const {
        const std::optional<ProjectFacts> facts = list_.factsOf(row.project.id);
        QStringList parts{"Search " + QString::fromStdString(row.project.name) + " with the current project"};
        // Joins the drive to the detail with the same separator as paint, so that the spoken line
        // and the drawn one agree.
        parts << (facts && !facts->drive.isEmpty() ? row.detail + " · " + facts->drive : row.detail);
        if (facts) {
            // Busy and Symbol are alternatives of one variant, so a row adds the busy text or the
            // help, not both.
            if (const auto* busy = std::get_if<ProjectStatus::Busy>(&facts->status.value)) parts << busy->text;
            if (const QString help = statusHelp(facts).toString(); !help.isEmpty()) parts << help;
        }
        if (row.project.id == list_.current) parts << "Current project";
        return parts.join(", ");
    }

    ProjectListController& list_;
};

class ProjectListController::Delegate final : public QStyledItemDelegate {
public:
    Delegate(ProjectListController& list, QObject* parent) : QStyledItemDelegate(parent), list_(list) {}

    // Lays out one row from its rectangle and the width of its trailing part. For a row of 400 by
    // 52 at the origin the box starts at x 8, the poster at 34 and the text at 108. Without a
    // trailing part the text is 392 - 108 = 284 wide; a trailing part of 40 starts at 352, and
    // after the gap of 10 the text keeps 234.
    static RowPlaces places(const QRect& rect, int trailingWidth) {
        const QRect inner = rect.adjusted(4, 0, -8, 0);
        RowPlaces at;
        // QRect::center rounds down for even heights, hence the + 1: in a row 52 high it gives 25,
        // and the 16 pixel box starts at 18 with 18 pixels left above and below.
        at.check = QRect(inner.left() + 4, inner.center().y() - checkSide / 2 + 1, checkSide, checkSide);
        at.poster =
            QRect(QPoint(at.check.right() + 1 + spacing, inner.center().y() - posterSize.height() / 2 + 1), posterSize);
        at.trailing = QRect(inner.right() + 1 - trailingWidth, inner.top(), trailingWidth, inner.height());
        const int textLeft = at.poster.right() + 1 + spacing;
        // QRect::right is the last pixel inside, so + 1 turns it into the edge that a width is
        // measured from.
        const int textRight = (trailingWidth > 0 ? at.trailing.left() - spacing : inner.right() + 1);
        const int middle = inner.center().y() + 1;
        // In a very narrow view the text would get a negative width; zero keeps the rectangle
        // valid. The name takes y 7 to 26 of a 52 pixel row, and the detail 28 to 43.
        at.name = QRect(textLeft, middle - 19, std::max(0, textRight - textLeft), 20);
        at.detail = QRect(textLeft, middle + 2, std::max(0, textRight - textLeft), 16);
        return at;
    }

    // Shared by painting, cutting and the editor: a different font in one of them would make the
    // width test in shownName wrong or let the name jump when editing starts.
    static QFont nameFont() {
        QFont font = Theme::bodyFont();
        font.setWeight(QFont::DemiBold);
        return font;
    }

    // The name as the row draws it in its place: whole, or cut at its tail.
    static QString shownName(const QString& name, const QRect& place) {
        // Painting and the tooltip both call this, so the tooltip can tell a cut name by comparing
        // the result with the whole one.
        return QFontMetrics(nameFont()).elidedText(name, Qt::ElideRight, place.width());
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {option.rect.width(), index.data(Model::headingRole).toBool() ? headingHeight : projectHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        if (index.data(Model::headingRole).toBool()) {
            QFont font = Theme::smallFont();
            font.setWeight(QFont::DemiBold);
            painter->setFont(font);
            painter->setPen(Theme::secondary().resolve());
            painter->drawText(option.rect.adjusted(12, 0, -8, -3), Qt::AlignLeft | Qt::AlignBottom,
                              index.data().toString());
            painter->restore();
            return;
        }
        const ProjectID project{index.data(Model::projectRole).toLongLong()};
        const std::optional<ProjectFacts> facts = list_.factsOf(project);
        const bool current = list_.current == project;
        // Measured before the layout, because the room left for the name depends on it.
        const int trailing = trailingWidth(facts, current, painter->fontMetrics());
        const RowPlaces at = places(option.rect, trailing);

        if (option.state & QStyle::State_Selected) {
            QPainterPath selection;
            selection.addRoundedRect(QRectF(option.rect).adjusted(4, 1, -4, -1), 6, 6);
            painter->fillPath(selection, Theme::selectionFill(option.widget != nullptr && option.widget->hasFocus()));
        }

        QStyleOptionButton box;
        box.rect = at.check;
        box.state = (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        // The current project's row lacks the checkable flag, so its box is drawn ticked and
        // disabled.
        if (index.flags() & Qt::ItemIsUserCheckable) box.state |= QStyle::State_Enabled;
        const QWidget* view = option.widget;
        // option.widget can be null when something other than a view paints; the application's
        // style then stands in.
        QStyle* style = view != nullptr ? view->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, view);

        QPainterPath frame;
        frame.addRoundedRect(QRectF(at.poster), 4, 4);
        // A faint ground that shows while there is no picture and beside one that does not fill
        // the place.
        painter->fillPath(frame, QColor(255, 255, 255, 15));
        const auto found = list_.posters.find(project);
        if (found != list_.posters.end() && !found->second.isNull()) {
            // Cuts the picture to the rounded corners. The clip must be lifted again below, or the
            // texts and the trailing part would be clipped away.
            painter->setClipPath(frame);
            // Keeps the picture's proportions: 1920 by 1080 fills the 64 by 36 place, while a
            // square one becomes 36 by 36 and is centred.
            QSize fitted = found->second.size().scaled(at.poster.size(), Qt::KeepAspectRatio);
            const QRect place(at.poster.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted);
            painter->drawImage(place, found->second);
            painter->setClipping(false);
        }
        // Asking from paint means that posters are fetched for rows as they come into view. It
        // stands after the last use of found, because an answer given at once changes posters;
        // loadPoster itself drops repeated requests.
        list_.loadPoster(project);

        painter->setFont(nameFont());
        painter->setPen(Theme::text().resolve());
        // While a name is being edited its editor lies here, so the old name is not drawn under
        // it.
        if (list_.renaming != project)
            painter->drawText(at.name, Qt::AlignLeft | Qt::AlignVCenter, shownName(index.data().toString(), at.name));
        QString detail = index.data(Model::detailRole).toString();
        // The drive is read from the facts at each paint and is not part of row.detail, so a
        // change needs a repaint and no reload.
        if (facts && !facts->drive.isEmpty()) detail += " · " + facts->drive;
        painter->setFont(Theme::smallFont());
        painter->setPen(facts && facts->away ? Theme::tertiary().resolve() : Theme::secondary().resolve());
        painter->drawText(at.detail, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(detail, Qt::ElideRight, at.detail.width()));

        paintTrailing(*painter, at.trailing, facts, current);
        painter->restore();
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonPress &&
            event->type() != QEvent::MouseButtonDblClick)
            return false;
        if (index.data(Model::headingRole).toBool()) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The box's place does not depend on the trailing part, so 0 will do as its width. The
        // target grows by 3 on each side, from 16 to 22 pixels square.
        if (!places(option.rect, 0).check.adjusted(-3, -3, 3, 3).contains(mouse->position().toPoint())) return false;
        // The release does the ticking; the press and the double click are merely taken. On the
        // current project the release is taken too but changes nothing.
        if (event->type() == QEvent::MouseButtonRelease && (index.flags() & Qt::ItemIsUserCheckable))
            model->setData(index, {}, Qt::CheckStateRole);
        // A box takes its own clicks: they neither select nor open the row.
        return true;
    }

    // The status symbol's help shows over the symbol alone, and a name cut
    // short shows whole over its place.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip || index.data(Model::headingRole).toBool())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const ProjectID project{index.data(Model::projectRole).toLongLong()};
        const std::optional<ProjectFacts> facts = list_.factsOf(project);
        const QString help = index.data(Qt::ToolTipRole).toString();
        // The same measure that paint uses, so the areas tested here are the ones on the screen.
        const int trailing = trailingWidth(facts, list_.current == project, option.fontMetrics);
        const RowPlaces at = places(option.rect, trailing);
        const QRect symbol = statusSymbolPlace(at.trailing);
        const QString name = index.data().toString();
        // A status without help gives an empty string, which also rules out rows that have no
        // symbol. The rectangle passed along makes Qt hide the tip once the pointer leaves it.
        if (!help.isEmpty() && symbol.contains(event->pos()))
            QToolTip::showText(event->globalPos(), help, view->viewport(), symbol);
        else if (list_.renaming != project && at.name.contains(event->pos()) && shownName(name, at.name) != name)
            QToolTip::showText(event->globalPos(), name, view->viewport(), at.name);
        else
            QToolTip::hideText();
        // Reports the event as handled, or the view would show the tooltip role for the whole row.
        return true;
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* field = new NameField(parent);
        // Remembered here because QAbstractItemView::edit returns no editor; openNameField reads
        // it right after that call.
        list_.nameField_ = field;
        field->setFont(nameFont());
        field->setAccessibleName("Project name");
        return field;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        // The way a typed name is committed: this write reaches the model's setData, which calls
        // endRename.
        model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override {
        const ProjectID project{index.data(Model::projectRole).toLongLong()};
        const int trailing = trailingWidth(list_.factsOf(project), list_.current == project, option.fontMetrics);
        // Taken from the same layout as the painted name and widened a little, so the field covers
        // it without running into the trailing part.
        editor->setGeometry(places(option.rect, trailing).name.adjusted(-3, -2, 0, 2));
    }

private:
    // The short text of a status: what a busy one says, or the count beside a symbol, which may be
    // empty.
    static QString statusText(const ProjectStatus& status) {
        if (const auto* busy = std::get_if<ProjectStatus::Busy>(&status.value)) return busy->text;
        if (const auto* symbol = std::get_if<ProjectStatus::Symbol>(&status.value)) return symbol->count;
        return {};
    }

    // Must add up exactly what paintTrailing draws, in the same digits font. A symbol with a count
    // 12 wide takes 14 + 3 + 12 = 29; the current mark adds 10 + 14 and makes it 53. A bare symbol
    // takes 14, and a row without status or mark 0, which gives the text the full width.
    static int trailingWidth(const std::optional<ProjectFacts>& facts, bool current, const QFontMetrics&) {
        int width = 0;
        if (facts) {
            const QFontMetrics digits(Theme::smallDigitsFont());
            const QString text = statusText(facts->status);
            if (std::holds_alternative<ProjectStatus::Symbol>(facts->status.value))
                width += statusSymbolSide + (text.isEmpty() ? 0 : 3);
            width += text.isEmpty() ? 0 : digits.horizontalAdvance(text);
        }
        if (current) width += (width > 0 ? spacing : 0) + currentMarkSide;
        return width;
    }

    // The status symbol leads the trailing part.
    static QRect statusSymbolPlace(const QRect& trailing) {
        // Used for drawing and for the tooltip, so the sensitive area is the symbol itself. In a
        // row 52 high at y 0 it covers y 19 to 32.
        return {trailing.left(), trailing.center().y() + 1 - statusSymbolSide / 2, statusSymbolSide, statusSymbolSide};
    }

    static void paintTrailing(QPainter& painter, const QRect& place, const std::optional<ProjectFacts>& facts,
                              bool current) {
        int x = place.left();
        const int middle = place.center().y() + 1;
        if (facts) {
            const QString text = statusText(facts->status);
            if (const auto* symbol = std::get_if<ProjectStatus::Symbol>(&facts->status.value)) {
                // This one symbol is tinted amber; any other gets the secondary colour.
                const QColor tint = symbol->name == "exclamationmark.triangle" ? Theme::amber().resolve()
                                                                               : Theme::secondary().resolve();
                painter.drawPixmap(statusSymbolPlace(place), systemSymbol(symbol->name, statusSymbolSide, tint));
                x += statusSymbolSide + 3;
            }
            if (!text.isEmpty()) {
                painter.setFont(Theme::smallDigitsFont());
                painter.setPen(Theme::secondary().resolve());
                const int width = painter.fontMetrics().horizontalAdvance(text);
                painter.drawText(QRect(x, place.top(), width, place.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
                x += width;
            }
            if (x > place.left()) x += spacing;
        }
        // Placed from the right edge and not after the status, so the marks line up whatever
        // stands before them.
        if (current)
            painter.drawPixmap(QRect(place.right() + 1 - currentMarkSide, middle - currentMarkSide / 2, currentMarkSide,
                                     currentMarkSide),
                               systemSymbol("checkmark", currentMarkSide, Theme::secondary().resolve()));
    }

    ProjectListController& list_;
};

class ProjectListController::Table final : public QListView {
public:
    Table(ProjectListController& list) : QListView(&list), list_(list) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // The controller gets each key first; what it does not take, such as the arrows, goes on
        // to the list view's own handling.
        if (list_.handleKey(event->key(), event->modifiers())) {
            event->accept();
            return;
        }
        QListView::keyPressEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        const QModelIndex clicked = indexAt(event->pos());
        int row = clicked.isValid() ? clicked.row() : -1;
        // A menu asked for where no row lies, for instance in the space below the list, is for the
        // selected project. A heading under the pointer is a valid row, so it does not fall back
        // and gets no menu.
        if (row < 0 && selectionModel()->hasSelection()) row = selectionModel()->selectedIndexes().front().row();
        QMenu* menu = list_.contextMenu(row);
        if (menu == nullptr) return;
        // popup returns at once, while the menu is still open, so the menu has to delete itself
        // when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }

    void dragEnterEvent(QDragEnterEvent* event) override {
        // Only the files are judged on entering; whether there is a project under the pointer is
        // decided by each move.
        if (droppedFiles(event->mimeData(), event->source() != nullptr).isEmpty()) {
            event->ignore();
            return;
        }
        // Asks for a copy whatever the source proposed, so that it is not told its files were
        // moved.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }

    void dragMoveEvent(QDragMoveEvent* event) override {
        const QModelIndex row = indexAt(event->position().toPoint());
        // A heading and empty space have no project to receive the files. An invalid index is
        // passed on as -1, which projectAt answers with none.
        if (!list_.projectAt(row.isValid() ? row.row() : -1) ||
            droppedFiles(event->mimeData(), event->source() != nullptr).isEmpty()) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::CopyAction);
        // The answer is given for the whole row, so the source need not ask again until the
        // pointer leaves it.
        event->accept(visualRect(row));
    }

    void dropEvent(QDropEvent* event) override {
        const QModelIndex row = indexAt(event->position().toPoint());
        // Looked up again at the point of the drop and held by value, so it stays good if the
        // callback changes the list.
        const std::optional<ProjectID> project = list_.projectAt(row.isValid() ? row.row() : -1);
        const QList<QUrl> files = droppedFiles(event->mimeData(), event->source() != nullptr);
        if (!project || files.isEmpty()) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        if (list_.onDropMedia) list_.onDropMedia(files, *project);
    }

private:
    ProjectListController& list_;
};

ProjectListController::ProjectListController(QWidget* parent)
    : QWidget(parent), tableView(new Table(*this)), model_(new Model(*this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tableView);
    model_->setParent(this);
    tableView->setModel(model_);
    auto* delegate = new Delegate(*this, tableView);
    tableView->setItemDelegate(delegate);
    tableView->setAccessibleName("Projects");
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Leaves beginRename and resumeRename as the ways into the editor: both call edit directly,
    // which works without triggers, while a double click opens the project.
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView->setFrameShape(QFrame::NoFrame);
    tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Headings and projects have different heights, so sizes are asked for row by row.
    tableView->setUniformItemSizes(false);
    tableView->setAcceptDrops(true);
    tableView->setDragDropMode(QAbstractItemView::DropOnly);
    tableView->setDropIndicatorShown(true);
    tableView->viewport()->setAutoFillBackground(false);
    tableView->setAutoFillBackground(false);
    // Must follow setModel, which creates this selection model. Rows selected by selectRow are
    // reported just like clicked ones, including those that refilter picks.
    QObject::connect(tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (const std::optional<ProjectID> project = selectedProject(); project && onSelect) onSelect(*project);
    });
    QObject::connect(tableView, &QAbstractItemView::doubleClicked, this, [this] { open(); });
    // Escape leaves the name without committing it.
    QObject::connect(delegate, &QAbstractItemDelegate::closeEditor, this,
                     [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                         // Covers Escape alone: after a commit endRename has already cleared
                         // renaming, and the closing that follows finds nothing to do.
                         if (renaming && hint == QAbstractItemDelegate::RevertModelCache) endRename({}, true);
                     });
}

// The view is a child widget and is deleted after this class's members, so it must let go of the
// model before shown is destroyed.
ProjectListController::~ProjectListController() { tableView->setModel(nullptr); }

void ProjectListController::reload(const std::vector<Project>& projects,
                                   const std::unordered_map<ProjectID, ShootSpan>& spans,
                                   const std::unordered_map<ProjectID, ProjectSummary>& summaries,
                                   std::optional<ProjectID> currentProject) {
    // Read before anything is replaced, because it looks the selected row up in shown.
    const std::optional<ProjectID> selected = selectedProject();
    current = currentProject;
    const QLocale locale;
    std::vector<Row> rows;
    rows.reserve(projects.size());
    for (const Project& project : projects) {
        // A project without a span counts from its creation, for the start as well as the end.
        Row row{project, project.createdAt, project.createdAt, {}};
        if (const auto span = spans.find(project.id); span != spans.end()) {
            row.when = span->second.start;
            row.end = span->second.end;
        }
        QStringList parts{locale.toString(localDateTime(row.when), "MMM d")};
        // With no summary, or with zero seconds, the detail is the date alone.
        if (const auto summary = summaries.find(project.id); summary != summaries.end() && summary->second.seconds > 0)
            parts << durationText(summary->second.seconds);
        row.detail = parts.join(" · ");
        rows.push_back(std::move(row));
    }
    // Latest start first; projects with the same start keep the order in which they were given.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.when.secondsSince1970 > b.when.secondsSince1970; });
    all = std::move(rows);
    // The freshly loaded projects bring their own names and search flags, so the overlays would
    // now hide them.
    picked_.clear();
    typed_.clear();
    refilter(selected ? selected : current);
}

// Rebuilds shown from all under the current query, then selects the given project and resumes an
// open rename. It may be called at any time after a reload without loading again.
void ProjectListController::refilter(std::optional<ProjectID> select) {
    std::unordered_map<ProjectID, const Row*> byID;
    std::vector<ProjectGroups::Entry> entries;
    for (const Row& row : all) {
        // The row's text is lowered but the query is not, so query must already be in lower case.
        // A match in the name or in the detail, such as the month, is enough.
        if (!query.isEmpty() && !QString::fromStdString(row.project.name).toLower().contains(query) &&
            !row.detail.toLower().contains(query))
            continue;
        // The pointers stay good because all is not changed in this method. Of two rows with the
        // same id the first is kept.
        if (!byID.emplace(row.project.id, &row).second) continue;
        entries.push_back({row.project.id, row.end, row.project.openedAt});
    }
    std::vector<Item> items;
    for (const ProjectGroups::Group& group :
         ProjectGroups::group(entries, current, Date::now(), UserCalendar::current())) {
        items.push_back({QString::fromStdString(group.title), std::nullopt});
        // Copies the row, so shown does not depend on all afterwards; an id without a row is
        // passed over.
        for (ProjectID id : group.ids)
            if (const auto found = byID.find(id); found != byID.end()) items.push_back({{}, *found->second});
    }
    shown = std::move(items);
    // A reset takes the name's editor away without a word; the typing goes
    // on in a new one.
    const std::optional<Typing> typing = renaming ? typingNow() : std::nullopt;
    // Comes after shown is replaced and after the typing is saved, since the view reads the new
    // rows and drops the editor here.
    model_->reset();

    int row = select ? rowOf(*select) : -1;
    // When the wanted project is filtered out, a search selects the first project instead. Row 0
    // is a heading, so with any match this is row 1 or later. Without a query nothing is selected.
    if (row < 0 && !query.isEmpty())
        for (std::size_t index = 0; index < shown.size() && row < 0; ++index)
            if (shown[index].row) row = int(index);
    if (row >= 0) selectRow(row);
    // Last, because it selects the renamed project's row, which then wins over the selection made
    // above.
    if (typing) resumeRename(*typing);
}

// The common guard for row numbers: -1, a row past the end and a heading all give none, so callers
// can pass what they have and test the result.
std::optional<ProjectID> ProjectListController::projectAt(int row) const {
    if (row < 0 || row >= int(shown.size()) || !shown[std::size_t(row)].row) return std::nullopt;
    return shown[std::size_t(row)].row->project.id;
}

std::optional<ProjectID> ProjectListController::selectedProject() const {
    const QModelIndexList selected = tableView->selectionModel()->selectedIndexes();
    if (selected.size() != 1) return std::nullopt;
    return projectAt(selected.front().row());
}

// Gives the row in shown, headings counted, or -1 when the project is filtered out or unknown. The
// number is good until the next refilter.
int ProjectListController::rowOf(ProjectID project) const {
    for (std::size_t index = 0; index < shown.size(); ++index)
        if (shown[index].row && shown[index].row->project.id == project) return int(index);
    return -1;
}

void ProjectListController::selectRow(int row) {
    const QModelIndex index = model_->index(row);
    // Makes the row both current and the sole selection; this fires the selection signal and so
    // may call onSelect.
    tableView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    tableView->scrollTo(index);
}

void ProjectListController::rowChanged(int row) { model_->changed(row); }

// Decides in order: the current project is on, then a tick made since the last reload counts, then
// the loaded flag. A project loaded as off and ticked by the user is on through picked_.
bool ProjectListController::checkedAt(int row) const {
    const std::optional<ProjectID> project = projectAt(row);
    if (!project) return false;
    if (project == current) return true;
    if (const auto picked = picked_.find(*project); picked != picked_.end()) return picked->second;
    return shown[std::size_t(row)].row->project.inSearch;
}

std::optional<ProjectFacts> ProjectListController::factsOf(ProjectID project) const {
    // Asked anew each time and not stored. Painting calls it for a row each time, so the owner's
    // function should be quick.
    return facts ? facts(project) : std::nullopt;
}

void ProjectListController::open() {
    if (const std::optional<ProjectID> project = selectedProject(); project && onOpen) onOpen(*project);
}

void ProjectListController::togglePick(int row) {
    const std::optional<ProjectID> project = projectAt(row);
    if (!project || project == current) return;
    const bool on = !checkedAt(row);
    // Stored before the repaint, which reads it through checkedAt, and before onPick, which may
    // load the list anew.
    picked_[*project] = on;
    rowChanged(row);
    if (onPick) onPick(*project, on);
}

// Returns true when the key is used up, false to let the list view have it. Return counts as used
// even when no project is selected and nothing opens.
bool ProjectListController::handleKey(int key, Qt::KeyboardModifiers modifiers) {
    // Keys on the number pad carry a flag of their own, which must not count as a held modifier.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        open();
        return true;
    }
    if (key == Qt::Key_Space && held == Qt::NoModifier) {
        const std::optional<ProjectID> project = selectedProject();
        if (!project || project == current) return true;
        const auto row =
            std::find_if(all.begin(), all.end(), [&](const Row& each) { return each.project.id == *project; });
        if (row == all.end()) return true;
        const int shownRow = rowOf(*project);
        picked_[*project] = !row->project.inSearch;
        if (shownRow >= 0) rowChanged(shownRow);
        if (onPick) onPick(*project, !row->project.inSearch);
        return true;
    }
    // Qt reports the Command key as ControlModifier on a Mac, so this is Command-Backspace there.
    if (key == Qt::Key_Backspace && held == Qt::ControlModifier) {
        const std::optional<ProjectID> project = selectedProject();
        if (!project) return false;
        if (onDelete) onDelete(*project);
        return true;
    }
    return false;
}

void ProjectListController::loadPoster(ProjectID project) {
    // Without a poster function the project is not marked as asked, so one set later still gets
    // the request.
    if (posters.contains(project) || asked.contains(project) || !poster) return;
    // Marked before the call, so that paints while the answer is pending do not ask again. It
    // stays marked when no picture comes, and the request is not repeated.
    asked.insert(project);
    // The answer may come after this widget is gone, which the QPointer detects. It must arrive on
    // the GUI thread, as it touches the model.
    poster(project, [list = QPointer(this), project](std::optional<QImage> picture) {
        if (!list || !picture) return;
        list->posters[project] = std::move(*picture);
        // The row is looked up now, since the list may have been filtered or reloaded since the
        // request.
        if (const int row = list->rowOf(project); row >= 0) list->rowChanged(row);
    });
}

void ProjectListController::beginRename(ProjectID project) {
    const int row = rowOf(project);
    if (row < 0) return;
    // Selecting comes before renaming is set: moving to another row makes the view commit an
    // editor still open there, and endRename must then find the earlier project in renaming.
    selectRow(row);
    renaming = project;
    rowChanged(row);
    if (QLineEdit* field = openNameField(row)) {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    }
}

QLineEdit* ProjectListController::openNameField(int row) {
    // A name asked for again while its editor is open stays in that one.
    if (nameField_ && !nameField_->isHidden() && nameFieldRow_ == row) return nameField_;
    // If edit opens no editor, the caller gets null and not the field of an earlier rename.
    nameField_ = nullptr;
    tableView->edit(model_->index(row));
    nameFieldRow_ = row;
    return nameField_;
}

std::optional<ProjectListController::Typing> ProjectListController::typingNow() const {
    // Without an editor there is nothing to carry over, and refilter then leaves the rename alone.
    if (!nameField_) return std::nullopt;
    // selectionStart is -1 when nothing is selected, which resumeRename uses to choose between
    // selection and cursor.
    return Typing{nameField_->text(), nameField_->cursorPosition(), nameField_->selectionStart(),
                  int(nameField_->selectedText().size()), nameField_->hasFocus()};
}

void ProjectListController::resumeRename(const Typing& typing) {
    // renaming must be set; refilter calls this only with typing that it saved while it was.
    const int row = rowOf(*renaming);
    // Gone from the list: its name is not being edited any more.
    if (row < 0) {
        renaming.reset();
        return;
    }
    selectRow(row);
    QLineEdit* field = openNameField(row);
    if (field == nullptr) return;
    // Replaces the stored name that setEditorData put in with what had been typed so far.
    field->setText(typing.text);
    if (typing.selectionStart >= 0)
        field->setSelection(typing.selectionStart, typing.selectionLength);
    else
        field->setCursorPosition(typing.cursor);
    // Focus returns only to a field that had it, so a refilter caused by typing elsewhere does not
    // pull the keyboard away.
    if (typing.focused) field->setFocus(Qt::OtherFocusReason);
}

void ProjectListController::endRename(const QString& text, bool cancelled) {
    if (!renaming) return;
    const ProjectID project = *renaming;
    // Cleared before anything else: the row then draws its name again, a closing editor does not
    // end the rename twice, and a reload from onRename does not reopen the field.
    renaming.reset();
    const QString name = trimmedName(text);
    const auto row = std::find_if(all.begin(), all.end(), [&](const Row& each) { return each.project.id == project; });
    // A project that has left the list has no old name, and any name differs from none, so its
    // rename is still reported.
    const std::optional<QString> old =
        row == all.end() ? std::nullopt : std::optional<QString>(QString::fromStdString(row->project.name));
    if (!cancelled && !name.isEmpty() && name != old) {
        // Set before the callback, because a reload inside onRename clears typed_ and brings the
        // stored name.
        typed_[project] = name;
        if (onRename) onRename(project, name);
    }
    // Looked up after the callback, which may have moved or removed the row.
    if (const int shownRow = rowOf(project); shownRow >= 0) rowChanged(shownRow);
    // Gives the keyboard back to the list, so the arrows and Return work on the rows again.
    tableView->setFocus(Qt::OtherFocusReason);
}

// Builds a new menu for the row's project, or returns null for a heading or no row. The menu
// belongs to the table view until the caller lets it delete itself.
QMenu* ProjectListController::contextMenu(int row) {
    const std::optional<ProjectID> project = projectAt(row);
    if (!project) return nullptr;
    auto* menu = new QMenu(tableView);
    for (const auto& [title, area] : {std::pair{"Open in Cull", Area::cull}, std::pair{"Open in Story", Area::story}}) {
        QAction* item = menu->addAction(title);
        // The entry carries the project's raw id and the area as text, and the handler turns both
        // back. The project is thus fixed when the menu opens, whatever is selected later.
        item->setData(QVariantList{QVariant::fromValue<qint64>(project->raw), QString::fromUtf8(toText(area))});
        QObject::connect(item, &QAction::triggered, this, [list = QPointer(this), item] {
            if (!list || !list->onOpenIn) return;
            const QVariantList pair = item->data().toList();
            const std::optional<Area> chosen = areaFromText(pair.last().toString().toStdString());
            if (chosen) list->onOpenIn(ProjectID{pair.first().toLongLong()}, *chosen);
        });
    }
    if (QMenu* given = commands ? commands(*project) : nullptr) {
        menu->addSeparator();
        // The given menu's items move here; the menu goes with this one.
        given->setParent(menu, given->windowFlags());
        // actions returns a list of its own, so removing entries inside the loop does not disturb
        // it.
        for (QAction* item : given->actions()) {
            given->removeAction(item);
            menu->addAction(item);
        }
    }
    return menu;
}

// Takes a drop as a whole or not at all: two local files are returned, but two files and a web
// link give an empty list. A drag that began in this application is refused as well.
QList<QUrl> ProjectListController::droppedFiles(const QMimeData* data, bool fromThisApplication) {
    if (fromThisApplication || data == nullptr || !data->hasUrls()) return {};
    QList<QUrl> files = data->urls();
    if (files.isEmpty() || std::any_of(files.begin(), files.end(), [](const QUrl& url) { return !url.isLocalFile(); }))
        return {};
    return files;
}

} // namespace tarnix
