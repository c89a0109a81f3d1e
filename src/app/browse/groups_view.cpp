/*
 * Shows look-alike groups as a grid of cards that a delegate paints, without a widget for each
 * card. show() stores the groups, finds the time span they share, builds one GroupCard per group
 * and then resets the model. Painting a card starts its picture loading, and each picture that
 * arrives asks for that row to be painted again. groups_ and cards_ run in parallel, and model,
 * delegate and selection find their entries by row, so the two must change together. Return, Enter
 * or a double click passes the selected group to onOpen.
 */
#include "app/browse/groups_view.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/kit/drag_item.h"
#include "app/kit/theme.h"

namespace tarnix {

namespace {

// Paints the picture to fill the place, cropped to keep its shape.
void fillWith(QPainter& painter, const QRectF& place, const std::optional<QImage>& image) {
    // Painted first, so a place whose picture is missing or still loading shows a plain tile.
    painter.fillRect(place, Theme::raised().resolve());
    if (!image || image->isNull()) return;
    // The larger ratio fills the place and lets the rest run over. A 100 by 100 picture in a 200
    // by 100 place gives max(2, 1) = 2, is drawn 200 by 200, and loses 50 at top and bottom to the
    // clip.
    const double scale = std::max(place.width() / image->width(), place.height() / image->height());
    const QSizeF drawn(image->width() * scale, image->height() * scale);
    painter.save();
    // Intersecting keeps the clip already on the painter, so the mosaic's rounded corners still
    // hold.
    painter.setClipRect(place, Qt::IntersectClip);
    painter.drawImage(QRectF(place.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), *image);
    painter.restore();
}

} // namespace

// Draws one mark, 3 wide, for each time, placed by its share of the day's span. Without a span the
// empty capsule is all that is drawn.
void TimesStrip::paint(QPainter& painter, const QRectF& bounds) const {
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, Theme::raised().resolve());
    if (!day) return;
    // When the first and last times are equal the span would be zero; the floor of one second
    // avoids that division and puts the marks at the left end.
    const double length = std::max(day->second.secondsSince1970 - day->first.secondsSince1970, 1.0);
    for (const Date time : times) {
        // In a strip 200 wide over 1000 seconds, a time 500 seconds in lands at 100. The last
        // would land at 200 and is held at 197, so its whole mark stays inside.
        const double x = std::min((time.secondsSince1970 - day->first.secondsSince1970) / length * bounds.width(),
                                  bounds.width() - 3);
        painter.fillRect(QRectF(bounds.left() + x, bounds.top(), 3, bounds.height()), Theme::secondary().resolve());
    }
}

// Prepares the card for a group and forgets the previous one's loading state. The best result
// comes first in picks, because the first pick gets the large place in the mosaic.
void GroupCard::configure(const LookAlikeGroup& group, const std::optional<Stretch>& day, ThumbnailCache* thumbnails) {
    name = QString::fromStdString(group.name);
    count = QLocale().toString(qlonglong(group.shots));
    strip = {day, group.times};
    accessibleName = name + ", " + QString::number(group.shots) + " shots";
    waiter_.reset();
    // A new token makes the old one expire, so a queued step of the previous load sees that it is
    // stale and stops.
    token_ = std::make_shared<int>(0);
    loading_ = false;
    images = {};
    thumbnails_ = thumbnails;
    picks.clear();
    // The best shot may be a take inside a result and not the result's own shot. For results A, B
    // and C with the best among B's takes, the order becomes B, A, C, and B is still pictured by
    // its own shot.
    const auto holdsBest = [&](const ShotResult& result) {
        return result.shot.id == group.best ||
               std::any_of(result.takes.begin(), result.takes.end(),
                           [&](const ShotResult& take) { return take.shot.id == group.best; });
    };
    const auto best = std::find_if(group.results.begin(), group.results.end(), holdsBest);
    if (best != group.results.end()) picks.push_back(*best);
    // If no result holds the best shot, the group's own order is kept. The end test comes first
    // because best must not be dereferenced then.
    for (const ShotResult& result : group.results)
        if (best == group.results.end() || result.shot.id != best->shot.id) picks.push_back(result);
}

// Runs on every paint of the card, so the flag lets the first call through and ignores the rest
// until configure() clears it. The callback of that first call is the one kept.
void GroupCard::load(std::function<void()> changed) {
    if (loading_) return;
    loading_ = true;
    changed_ = std::move(changed);
    loadPick(0);
}

// Loads one picture at a time, up to the three places of the mosaic. The chain ends early when the
// group has fewer picks or there is no thumbnail cache.
void GroupCard::loadPick(std::size_t index) {
    if (index >= std::min<std::size_t>(3, picks.size()) || !thumbnails_) return;
    const ShotResult& pick = picks[index];
    auto ready = [this, index](const QImage& picture) {
        // A null picture is stored as no image, and the chain still moves on to the next pick.
        images[index] = picture.isNull() ? std::nullopt : std::optional<QImage>(picture);
        if (changed_) changed_();
        // The next picture waits for this one; the waiter that held this
        // call is let go on the next turn, not from inside its own call.
        QTimer::singleShot(0, thumbnails_, [this, index, alive = std::weak_ptr<int>(token_)] {
            // The card may have been destroyed or configured again before this turn, so the token
            // is checked before anything of the card is touched.
            if (!alive.expired()) loadPick(index + 1);
        });
    };
    waiter_ = thumbnails_->thumbnail(pick.shot, pick.clip, ready);
}

void GroupCard::paint(QPainter& painter, const QRectF& bounds, bool selected) {
    QPainterPath card;
    // The inset is half the 1.5 pen, so the border lies wholly inside the bounds and its outer
    // edge is not cut off.
    card.addRoundedRect(bounds.adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
    painter.fillPath(card, Theme::panel().resolve());
    painter.setPen(QPen(selected ? Theme::accent().resolve() : QColor(Qt::transparent), 1.5));
    painter.drawPath(card);

    const double inner = bounds.width() - 16;
    // This height works with the 50 extra in itemSize(). A card 232 wide is 195 high; its mosaic
    // is 216 by 125 and ends at 133, which leaves room for the name row and the time strip.
    const QRectF mosaic(bounds.left() + 8, bounds.top() + 8, inner, std::max(0.625 * inner - 10, 0.0));
    painter.save();
    QPainterPath round;
    round.addRoundedRect(mosaic, 6, 6);
    painter.setClipPath(round, Qt::IntersectClip);
    // The halves of 1.5 add up to a gap of 3. A mosaic 216 by 125 gives a large place 142.5 wide,
    // and small ones from 145.5 that are 70.5 wide and 61 high.
    const double bigWidth = mosaic.width() * 2 / 3 - 1.5;
    const double smallHeight = mosaic.height() / 2 - 1.5;
    const double smallLeft = mosaic.left() + bigWidth + 3;
    fillWith(painter, QRectF(mosaic.left(), mosaic.top(), bigWidth, mosaic.height()), images[0]);
    fillWith(painter, QRectF(smallLeft, mosaic.top(), mosaic.right() - smallLeft, smallHeight), images[1]);
    fillWith(painter, QRectF(smallLeft, mosaic.bottom() - smallHeight, mosaic.right() - smallLeft, smallHeight),
             images[2]);
    painter.restore();

    const QFontMetricsF countMetrics(Theme::smallDigitsFont());
    const QFontMetricsF nameMetrics(Theme::emphasisFont());
    const double rowTop = mosaic.bottom() + 6;
    const double countWidth = countMetrics.horizontalAdvance(count);
    painter.setFont(Theme::smallDigitsFont());
    painter.setPen(Theme::secondary().resolve());
    const QRectF row(bounds.left() + 8, rowTop, inner, nameMetrics.height());
    painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter, count);
    painter.setFont(Theme::emphasisFont());
    painter.setPen(Theme::text().resolve());
    // The count is drawn in full and the name gets what is left. With 216 across and a count 30
    // wide, the name has 178 and is shortened with an ellipsis beyond that.
    const double nameRoom = std::max(inner - countWidth - 8, 0.0);
    painter.drawText(QRectF(row.left(), row.top(), nameRoom, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(name, Qt::ElideRight, nameRoom));
    strip.paint(painter, QRectF(bounds.left() + 8, row.bottom() + 6, inner, 5));
}

GroupsCollection::GroupsCollection(QWidget* parent) : QListView(parent) {}

// The key is accepted here and does not reach the list view, so its own handling of Return does
// not run as well.
void GroupsCollection::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (onOpen) onOpen();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void GroupsCollection::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base class handles the click first, so the selection is up to date when onOpen reads it.
    QListView::mouseDoubleClickEvent(event);
    if (onOpen) onOpen();
}

class GroupsView::Model final : public QAbstractListModel {
public:
    explicit Model(GroupsView& view) : QAbstractListModel(&view), view_(view) {}
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(view_.groups_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        // Checked against cards_ and not groups_, because show() replaces the two one after the
        // other.
        if (!index.isValid() || index.row() >= int(view_.cards_.size())) return {};
        if (role == Qt::AccessibleTextRole || role == Qt::DisplayRole)
            return view_.cards_[std::size_t(index.row())]->accessibleName;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
    }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    // Qt takes ownership of the returned data, hence the release() at the end. Returning null
    // means no drag starts. One row is enough, as the view allows a single selection.
    QMimeData* mimeData(const QModelIndexList& indexes) const override {
        if (indexes.isEmpty() || !view_.dragOut) return nullptr;
        const int row = indexes.front().row();
        if (row < 0 || row >= int(view_.groups_.size())) return nullptr;
        std::unique_ptr<QMimeData> data = view_.dragOut(view_.groups_[std::size_t(row)]);
        // A card can be dropped only outside the application.
        if (data) offerOutsideOnly(*data);
        return data.release();
    }
    // Call it once groups_ and cards_ agree again. The reset clears the selection and the current
    // index, which is why show() sets both afterwards.
    void reset() {
        beginResetModel();
        endResetModel();
    }

private:
    GroupsView& view_;
};

class GroupsView::Delegate final : public QStyledItemDelegate {
public:
    explicit Delegate(GroupsView& view) : QStyledItemDelegate(&view), view_(view) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        GroupCard* shown = view_.card(index.row());
        if (shown == nullptr) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The grid cell may be wider than the card, so the card's own size is used and not the
        // size of option.rect.
        const QSize size = GroupsView::itemSize(view_.across_);
        shown->paint(*painter, QRectF(option.rect.topLeft(), size), option.state.testFlag(QStyle::State_Selected));
        painter->restore();
        // Loading starts from painting, so a card that has not been painted has asked for no
        // pictures. The pointer guards against the view being gone when one arrives.
        shown->load([view = QPointer<GroupsView>(&view_), row = index.row()] {
            if (view) view->collection->update(view->model_->index(row));
        });
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return GroupsView::itemSize(view_.across_);
    }

private:
    GroupsView& view_;
};

GroupsView::GroupsView(QWidget* parent)
    : QWidget(parent), collection(new GroupsCollection(this)), empty(new QLabel(this)), spinner(new QLabel(this)),
      model_(new Model(*this)) {
    empty->setFont(Theme::bodyFont());
    QPalette palette = empty->palette();
    palette.setColor(QPalette::WindowText, Theme::secondary().resolve());
    empty->setPalette(palette);
    empty->setAlignment(Qt::AlignCenter);
    static_cast<QLabel*>(spinner)->setText("Finding groups…");
    spinner->setPalette(palette);
    spinner->setAccessibleName("Finding groups");
    spinner->hide();
    collection->setModel(model_);
    // The view does not take ownership of a delegate; this one belongs to the GroupsView passed to
    // its constructor.
    collection->setItemDelegate(new Delegate(*this));
    collection->setViewMode(QListView::IconMode);
    collection->setMovement(QListView::Static);
    collection->setResizeMode(QListView::Adjust);
    collection->setFlow(QListView::LeftToRight);
    collection->setWrapping(true);
    collection->setUniformItemSizes(true);
    collection->setSelectionMode(QAbstractItemView::SingleSelection);
    collection->setFrameShape(QFrame::NoFrame);
    collection->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    collection->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Has to come after setMovement(), since choosing Static movement turns dragging off.
    collection->setDragEnabled(true);
    collection->setDragDropMode(QAbstractItemView::DragOnly);
    collection->setDefaultDropAction(Qt::CopyAction);
    collection->viewport()->setAutoFillBackground(false);
    collection->setAutoFillBackground(false);
    collection->setAccessibleName("Groups");
    collection->onOpen = [view = QPointer<GroupsView>(this)] {
        if (!view) return;
        // The group is a copy, so the handler may call show() and replace the groups while it
        // still uses this one.
        if (const std::optional<LookAlikeGroup> group = view->selectedGroup(); group && view->onOpen)
            view->onOpen(*group);
    };
    pinEdges(*collection, *this, {});
    empty->raise();
    spinner->raise();
}

GroupsView::~GroupsView() = default;

// Fits as many cards of at least 220 as the width allows, with 12 between them. For 1000, the room
// is 996, (996 + 12) / 232 gives 4 columns, and a card is (996 - 36) / 4 = 240 wide and 150 + 50 =
// 200 high. A very narrow view still gets one card 200 wide.
QSize GroupsView::itemSize(double width) {
    const double room = std::max(width - 4, 200.0);
    const int columns = std::max(1, int(std::floor((room + 12) / 232)));
    const double card = std::floor((room - 12.0 * (columns - 1)) / columns);
    return {int(card), int(std::floor(card * 10 / 16 + 50))};
}

void GroupsView::relayout() {
    const double across = across_;
    const QSize card = itemSize(across);
    // The same column count as in itemSize(); change both together or the cells no longer match
    // the cards.
    const int columns = std::max(1, int(std::floor((std::max(across - 4, 200.0) + 12) / 232)));
    // A cell a column wide; the card sits at its left, so 12 or a little
    // more stay between cards.
    collection->setGridSize(QSize(std::max(card.width(), int(std::floor((across - 2) / columns))), card.height() + 12));
    collection->doItemsLayout();
}

void GroupsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The grid fills the view without frame or scroller; its own viewport
    // may not have been resized yet.
    across_ = event->size().width();
    empty->setGeometry(rect());
    spinner->setGeometry(rect());
    static_cast<QLabel*>(spinner)->setAlignment(Qt::AlignCenter);
    relayout();
}

GroupCard* GroupsView::card(int index) {
    return index >= 0 && index < int(cards_.size()) ? cards_[std::size_t(index)].get() : nullptr;
}

// The row is checked against groups_, since the selection can still hold a row from before the
// groups were replaced.
std::optional<int> GroupsView::selectedIndex() const {
    const QModelIndexList chosen = collection->selectionModel()->selectedIndexes();
    if (chosen.isEmpty() || chosen.front().row() >= int(groups_.size())) return std::nullopt;
    return chosen.front().row();
}

std::optional<LookAlikeGroup> GroupsView::selectedGroup() const {
    const std::optional<int> index = selectedIndex();
    return index ? std::optional<LookAlikeGroup>(groups_[std::size_t(*index)]) : std::nullopt;
}

void GroupsView::show(std::vector<LookAlikeGroup> groups, const QString& emptyText) {
    // Read before groups_ is replaced, because the selected row refers to the old list.
    const std::optional<LookAlikeGroup> before = selectedGroup();
    groups_ = std::move(groups);
    std::vector<Date> times;
    for (const LookAlikeGroup& group : groups_) times.insert(times.end(), group.times.begin(), group.times.end());
    // One span over the times of all groups gives the strips a common scale, so marks at the same
    // place on two cards mean the same time. Groups without any times leave it unset.
    day_.reset();
    if (!times.empty()) {
        const auto [first, last] = std::minmax_element(
            times.begin(), times.end(), [](Date a, Date b) { return a.secondsSince1970 < b.secondsSince1970; });
        day_ = Stretch{*first, *last};
    }
    cards_.clear();
    for (const LookAlikeGroup& group : groups_) {
        cards_.push_back(std::make_unique<GroupCard>());
        // The cache is handed over here, so thumbnails must be set before show() for the cards to
        // load pictures.
        cards_.back()->configure(group, day_, thumbnails);
    }
    model_->reset();
    relayout();
    empty->setText(emptyText);
    empty->setVisible(groups_.empty());
    if (groups_.empty()) return;
    int chosen = 0;
    if (before) {
        // The earlier choice is found again by its best shot, so it survives a new order or a new
        // name. If that group is gone, the first one is selected.
        const auto same = std::find_if(groups_.begin(), groups_.end(),
                                       [&](const LookAlikeGroup& group) { return group.best == before->best; });
        if (same != groups_.end()) chosen = int(same - groups_.begin());
    }
    collection->selectionModel()->select(model_->index(chosen), QItemSelectionModel::ClearAndSelect);
    // The current index is where arrow keys start from. NoUpdate moves it without touching the
    // selection just made.
    collection->selectionModel()->setCurrentIndex(model_->index(chosen), QItemSelectionModel::NoUpdate);
}

void GroupsView::startSpinner() {
    empty->hide();
    spinner->show();
}

// Leaves the empty text hidden; the next show() decides whether it appears. show() in turn does
// not touch the spinner.
void GroupsView::stopSpinner() { spinner->hide(); }

} // namespace tarnix
