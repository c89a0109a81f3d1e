/*
 * Fills a tree view with groups of places and reports the one the user picks. rebuild turns the
 * facts in last and archive into Node objects, swaps them into roots inside a model reset, opens
 * the groups and selects chosen again with quiet set. The model hands out indexes that carry node
 * addresses, the delegate paints from the model's roles, and the view keeps groups out of the
 * selection. A user's choice runs from the selection model to selectionChanged, which stores
 * chosen and calls onSelect. New facts show up once rebuild is called, since nothing here watches
 * them.
 */
#include "app/library/library_sidebar.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <string_view>

#include "app/kit/system_symbols.h"
#include "app/kit/theme.h"

namespace tarnix {

namespace {

constexpr int groupHeight = 26;
constexpr int rowHeight = 28;
constexpr int symbolSide = 18;
// Room between the outline's edge and a row's content, where a source
// list keeps its selection's rounded ends.
constexpr int rowInset = 8;

// Matches whole path components: for the folder "/mnt", the paths "/mnt" and "/mnt/a" match but
// "/mntx" does not. The sizes are compared first, so path[folder.size()] is read only when path is
// longer than folder.
bool isUnder(std::string_view path, std::string_view folder) {
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

// The folders where removable drives are mounted, here and on a Mac disk.
bool onRemovableMount(std::string_view mount) {
    // "/run/media" needs its own entry because isUnder matches from the start of the path, so
    // "/media" does not cover it.
    static constexpr std::array<std::string_view, 4> folders{"/media", "/run/media", "/mnt", "/Volumes"};
    return std::any_of(folders.begin(), folders.end(), [&](std::string_view folder) { return isUnder(mount, folder); });
}

// Groups are headings: they cannot be chosen, and clicking one leaves the
// selection as it was.
class Outline final : public QTreeView {
public:
    using QTreeView::QTreeView;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override {
        // The base class would answer such a click with a clear-and-select, which empties the
        // selection because the group cannot take it. An invalid index, as for a click below the
        // rows, still goes to the base class.
        if (index.isValid() && !(index.flags() & Qt::ItemIsSelectable)) return QItemSelectionModel::NoUpdate;
        return QTreeView::selectionCommand(index, event);
    }
};

} // namespace

// Adapts the sidebar's roots to Qt's item model without copying them: an index carries the address
// of its Node as its internal pointer. It is good until the next rebuild frees the nodes, so do
// not keep one across a rebuild.
class LibrarySidebar::Model final : public QAbstractItemModel {
public:
    explicit Model(LibrarySidebar& sidebar) : sidebar_(sidebar) {}

    // Nodes must be freed and replaced inside change, between the begin and end calls. Replacing
    // roots outside this pair would leave the view holding indexes to freed nodes.
    void reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }

    Node* node(const QModelIndex& index) const { return static_cast<Node*>(index.internalPointer()); }

    // Relies on node.row being the node's place in its own list; makeGroup sets it for places and
    // rebuild for groups.
    QModelIndex indexOf(const Node& node) const { return createIndex(node.row, 0, const_cast<Node*>(&node)); }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        // A row of -1 would pass the size check below and then become a huge number in the cast to
        // size_t, so it is refused here.
        if (column != 0 || row < 0) return {};
        const std::vector<std::unique_ptr<Node>>& list = parent.isValid() ? node(parent)->children : sidebar_.roots;
        if (row >= int(list.size())) return {};
        return createIndex(row, 0, list[std::size_t(row)].get());
    }

    QModelIndex parent(const QModelIndex& child) const override {
        if (!child.isValid()) return {};
        // A null parent marks a group, whose parent in Qt's terms is the invalid index.
        const Node* up = node(child)->parent;
        return up == nullptr ? QModelIndex() : indexOf(*up);
    }

    int rowCount(const QModelIndex& parent) const override {
        if (parent.column() > 0) return 0;
        return int(parent.isValid() ? node(parent)->children.size() : sidebar_.roots.size());
    }

    int columnCount(const QModelIndex&) const override { return 1; }

    bool hasChildren(const QModelIndex& parent) const override { return rowCount(parent) > 0; }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        // The missing selectable flag is what the view's selectionCommand tests to leave the
        // selection alone.
        if (!node(index)->destination) return Qt::ItemIsEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const Node& row = *node(index);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return row.title;
        case Qt::ToolTipRole:
            // The whole title, because the delegate may cut it short in a narrow column.
            return row.destination ? QVariant(row.title) : QVariant();
        case Qt::AccessibleDescriptionRole:
            // The red count of failed clips says what it counts.
            if (row.badge && row.destination == LibraryDestination::indexing()) return *row.badge + " failed";
            return row.badge ? QVariant(*row.badge) : QVariant();
        case Qt::SizeHintRole:
            return QSize(0, row.destination ? rowHeight : groupHeight);
        case symbolRole:
            return QString::fromStdString(row.symbol);
        case badgeRole:
            return row.badge ? QVariant(*row.badge) : QVariant();
        case dimmedRole:
            return row.dimmed;
        case groupRole:
            return !row.destination.has_value();
        case failuresRole:
            return row.destination == LibraryDestination::indexing();
        default:
            return {};
        }
    }

private:
    LibrarySidebar& sidebar_;
};

// Paints from the model's roles alone and does not touch the nodes, so anything new a row should
// show needs a role in the model first.
class LibrarySidebar::Delegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {option.rect.width(), index.data(groupRole).toBool() ? groupHeight : rowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // In a row 200 pixels wide at x 0 the content spans x 8 to 191; the selection below
        // reaches 4 pixels further on both sides and fills 4 to 196.
        const QRect area = option.rect.adjusted(rowInset, 0, -rowInset, 0);
        const QString title = index.data(Qt::DisplayRole).toString();
        if (index.data(groupRole).toBool()) {
            QFont font = Theme::smallFont();
            font.setWeight(QFont::DemiBold);
            painter->setFont(font);
            painter->setPen(Theme::secondary().resolve());
            const QRect text = area.adjusted(2, 0, 0, 0);
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                              painter->fontMetrics().elidedText(title, Qt::ElideRight, text.width()));
            painter->restore();
            return;
        }
        if (option.state & QStyle::State_Selected) {
            QPainterPath path;
            path.addRoundedRect(QRectF(area).adjusted(-4, 1, 4, -1), 5, 5);
            painter->fillPath(path, Theme::selectionFill(option.widget != nullptr && option.widget->hasFocus()));
        }
        const bool dimmed = index.data(dimmedRole).toBool();
        const QColor tint = dimmed ? Theme::tertiary().resolve() : Theme::accent().resolve();
        const int symbolTop = area.center().y() - symbolSide / 2;
        painter->drawPixmap(QRect(area.left() + 2, symbolTop, symbolSide, symbolSide),
                            systemSymbol(index.data(symbolRole).toString().toStdString(), symbolSide, tint));

        // The right limit of the title, moved left when a badge takes room. With the content at x
        // 8 to 191 and a badge 14 wide, the badge starts at 191 - 6 - 14 = 171 and the title must
        // end by 165; it starts at 8 + 2 + 18 + 6 = 34, which leaves it 131 pixels instead of 157.
        int trailing = area.right();
        const QVariant badge = index.data(badgeRole);
        if (badge.isValid()) {
            painter->setFont(Theme::smallDigitsFont());
            const QString text = badge.toString();
            const int width = painter->fontMetrics().horizontalAdvance(text);
            const QRect place(area.right() - 6 - width, area.top(), width, area.height());
            painter->setPen(index.data(failuresRole).toBool() ? Theme::red().resolve() : Theme::secondary().resolve());
            painter->drawText(place, Qt::AlignRight | Qt::AlignVCenter, text);
            trailing = place.left() - 6;
        }
        painter->setFont(Theme::bodyFont());
        painter->setPen(dimmed ? Theme::secondary().resolve() : Theme::text().resolve());
        const QRect text(area.left() + 2 + symbolSide + 6, area.top(), trailing - (area.left() + 2 + symbolSide + 6),
                         area.height());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(title, Qt::ElideRight, text.width()));
        painter->restore();
    }
};

LibrarySidebar::LibrarySidebar(QWidget* parent)
    : QWidget(parent), outline(new Outline(this)), model_(new Model(*this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(outline);
    // Setting a model on a view does not pass ownership, so the sidebar becomes its parent and
    // deletes it.
    model_->setParent(this);
    outline->setModel(model_);
    outline->setItemDelegate(new Delegate(outline));
    outline->setHeaderHidden(true);
    outline->setRootIsDecorated(false);
    // rebuild opens the groups, and neither a click nor a double click may fold them again.
    outline->setItemsExpandable(false);
    outline->setExpandsOnDoubleClick(false);
    outline->setIndentation(0);
    // Groups and places differ in height, so the view has to ask for the size of each row.
    outline->setUniformRowHeights(false);
    outline->setSelectionMode(QAbstractItemView::SingleSelection);
    outline->setFrameShape(QFrame::NoFrame);
    outline->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outline->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outline->setAccessibleName("Library");
    outline->viewport()->setAutoFillBackground(false);
    outline->setAutoFillBackground(false);
    // setModel gives the view a new selection model, so this connection must come after it.
    QObject::connect(outline->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     [this] { selectionChanged(); });
}

// roots is destroyed before the QWidget base deletes its child widgets, so the outline outlives
// the nodes its indexes point to.
LibrarySidebar::~LibrarySidebar() {
    // The view must not paint or ask a tree that is going.
    outline->setModel(nullptr);
}

bool LibrarySidebar::driveOrder(const Drive& a, const Drive& b) {
    // A connected "Zed" comes before an unconnected "Abe"; names decide only between drives in the
    // same state.
    if (a.connected != b.connected) return a.connected;
    return a.name < b.name;
}

std::string LibrarySidebar::driveSymbol(const Drive& drive) {
    // A local drive at "/" is internal and one at "/media/usb" external; a drive that is not local
    // is external wherever it is mounted.
    return drive.isLocal && !onRemovableMount(drive.mount) ? "internaldrive" : "externaldrive";
}

namespace {

// Leaves parent null and row 0; makeGroup fills them in for places, and rebuild sets the row of a
// group.
std::unique_ptr<LibrarySidebar::Node> makeNode(QString title, std::string symbol,
                                               std::optional<LibraryDestination> destination,
                                               std::optional<QString> badge = std::nullopt) {
    auto node = std::make_unique<LibrarySidebar::Node>();
    node->title = std::move(title);
    node->symbol = std::move(symbol);
    node->destination = destination;
    node->badge = std::move(badge);
    return node;
}

std::unique_ptr<LibrarySidebar::Node> makeGroup(QString title,
                                                std::vector<std::unique_ptr<LibrarySidebar::Node>> rows) {
    auto group = makeNode(std::move(title), {}, std::nullopt);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        // The group lives on the heap, so this address stays right when its unique_ptr moves into
        // roots.
        rows[row]->parent = group.get();
        rows[row]->row = int(row);
    }
    group->children = std::move(rows);
    return group;
}

std::optional<QString> countBadge(std::int64_t count) {
    // Zero and negative counts give no badge at all rather than a "0".
    return count >= 1 ? std::optional<QString>(QString::number(count)) : std::nullopt;
}

} // namespace

void LibrarySidebar::rebuild() {
    std::vector<std::unique_ptr<Node>> library;
    library.push_back(
        makeNode("Projects", "square.grid.2x2", LibraryDestination::projects(), countBadge(last.projects)));
    if (archive) library.push_back(makeNode("Add Archive: " + *archive, "archivebox", LibraryDestination::archive()));
    library.push_back(
        makeNode("Indexing", "arrow.triangle.2.circlepath", LibraryDestination::indexing(), countBadge(last.failed)));

    std::vector<Drive> drives = last.drives;
    // Sorts a copy, so last.drives keeps the order in which the owner gave it.
    std::stable_sort(drives.begin(), drives.end(), driveOrder);
    std::vector<std::unique_ptr<Node>> driveRows;
    for (const Drive& drive : drives) {
        auto node =
            makeNode(QString::fromStdString(drive.name), driveSymbol(drive), LibraryDestination::drive(drive.id));
        node->dimmed = !drive.connected;
        driveRows.push_back(std::move(node));
    }

    std::vector<std::unique_ptr<Node>> studio;
    studio.push_back(makeNode(last.studioName, "cylinder", LibraryDestination::studio()));
    studio.push_back(makeNode("People", "person.2", LibraryDestination::people()));
    studio.push_back(makeNode("Labels", "tag", LibraryDestination::labels()));
    studio.push_back(makeNode("Rules", "list.bullet.rectangle", LibraryDestination::rules()));

    // Covers the reset, the expanding and the selection below, so that onSelect is not called for
    // a rebuild.
    quiet = true;
    model_->reset([&] {
        roots.clear();
        roots.push_back(makeGroup("Library", std::move(library)));
        if (!driveRows.empty()) roots.push_back(makeGroup("Drives", std::move(driveRows)));
        roots.push_back(makeGroup("Studio", std::move(studio)));
        // Numbered at the end because the drives group may be absent: "Studio" is row 2 with
        // drives and row 1 without.
        for (std::size_t row = 0; row < roots.size(); ++row) roots[row]->row = int(row);
    });
    // A model reset forgets which groups were open.
    outline->expandAll();
    // When the chosen drive is gone nothing is selected, but chosen keeps its value, so a later
    // rebuild that has the drive again selects it.
    select(chosen);
    quiet = false;
}

void LibrarySidebar::select(const LibraryDestination& destination) {
    for (const std::unique_ptr<Node>& group : roots) {
        for (const std::unique_ptr<Node>& child : group->children) {
            if (child->destination != destination) continue;
            const QModelIndex index = model_->indexOf(*child);
            // A row that is already the sole selection is left as it is.
            if (!outline->selectionModel()->isSelected(index) ||
                outline->selectionModel()->selectedIndexes().size() != 1)
                outline->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
            // Moves the keyboard's starting point to the row without touching the selection.
            outline->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            break;
        }
    }
}

void LibrarySidebar::selectionChanged() {
    if (quiet) return;
    const QModelIndexList selected = outline->selectionModel()->selectedIndexes();
    // An emptied selection is not reported, and chosen keeps the last place.
    if (selected.isEmpty()) return;
    const Node* node = model_->node(selected.front());
    if (node == nullptr || !node->destination) return;
    // Copied out before the callback runs, since a rebuild inside onSelect frees the node.
    chosen = *node->destination;
    if (onSelect) onSelect(chosen);
}

} // namespace tarnix
