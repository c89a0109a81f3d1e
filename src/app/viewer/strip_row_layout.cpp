/*
 * Lays five views on one line: the strip and the chip rows from the left edge, the source chip and
 * the readout from the right. Each pass measures the natural widths anew, takes room away in the
 * order of two tables until the rest fits, then places the views and shows or hides the chip rows.
 * Measuring and placing go by views_, while items_ serves the item calls that QLayout requires.
 */
#include "app/viewer/strip_row_layout.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace tarnix {

namespace {

// The order the views give way in.
using Place = StripRowLayout::Place;
constexpr Place dropped[] = {Place::labels, Place::tags};
constexpr Place narrowed[] = {Place::strip, Place::source, Place::readout};

// A row of chips as wide as all its chips, the ones not shown yet included.
int chipRowWidth(const QWidget& chips) {
    // The widget must already have a layout. Adding up the chips' own hints works while the row is
    // hidden, so a dropped row can come back when there is room. Three chips of 40 at spacing 6
    // need 132.
    const QLayout* row = chips.layout();
    int width = 0;
    int count = 0;
    for (int index = 0; index < row->count(); ++index)
        if (const QWidget* chip = row->itemAt(index)->widget()) {
            width += chip->sizeHint().width();
            ++count;
        }
    return count == 0 ? 0 : width + row->spacing() * (count - 1);
}

} // namespace

StripRowLayout::StripRowLayout(QWidget& row, const Views& views, int spacing) : QLayout(&row), views_(views) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
    for (QWidget* view : inOrder()) addWidget(view);
    // A dropped row of chips tells the row nothing when its chips change.
    views.tagChips->installEventFilter(this);
    views.labelChips->installEventFilter(this);
}

StripRowLayout::~StripRowLayout() {
    // Frees only the layout items; the views themselves are children of the row widget.
    for (QLayoutItem* item : items_) delete item;
}

void StripRowLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* StripRowLayout::itemAt(int index) const {
    return index >= 0 && index < int(items_.size()) ? items_[std::size_t(index)] : nullptr;
}

QLayoutItem* StripRowLayout::takeAt(int index) {
    if (index < 0 || index >= int(items_.size())) return nullptr;
    QLayoutItem* item = items_[std::size_t(index)];
    // From here the caller owns the item, and the destructor no longer deletes it.
    items_.erase(items_.begin() + index);
    return item;
}

int StripRowLayout::count() const { return int(items_.size()); }

std::array<QWidget*, StripRowLayout::places> StripRowLayout::inOrder() const {
    return {views_.strip, views_.tagChips, views_.labelChips, views_.readout, views_.sourceChip};
}

std::array<int, StripRowLayout::places> StripRowLayout::natural() const {
    return {views_.strip->sizeHint().width(), chipRowWidth(*views_.tagChips), chipRowWidth(*views_.labelChips),
            views_.readout->sizeHint().width(),
            views_.sourceChip->isHidden() ? 0 : views_.sourceChip->sizeHint().width()};
}

int StripRowLayout::widthOf(const std::array<int, places>& widths) const {
    int used = 0;
    int taking = 0;
    // Gaps count only between views that take room: widths 100, 0, 40, 60 and 0 at spacing 8 need
    // 200 + 16 = 216.
    for (const int width : widths)
        if (width > 0) {
            used += width;
            ++taking;
        }
    return taking == 0 ? 0 : used + spacing() * (taking - 1);
}

QSize StripRowLayout::sizeHint() const {
    int high = 0;
    for (const QWidget* view : inOrder()) high = std::max(high, view->sizeHint().height());
    return {widthOf(natural()), high};
}

// No minimum width, so the row can be squeezed below its hint and setGeometry gets to make views
// give way.
QSize StripRowLayout::minimumSize() const { return {0, sizeHint().height()}; }

void StripRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const std::array<QWidget*, places> views = inOrder();
    const std::array<int, places> natural = this->natural();
    // What the views take once each has given way as far as it must: a
    // dropped one nothing, a narrowed one what the row leaves it.
    std::array<int, places> widths = natural;
    for (const Place place : dropped)
        if (widthOf(widths) > rect.width()) widths[place] = 0;
    // Takes just the excess off one view before turning to the next. With strip 300, readout 100,
    // source 80 and spacing 10 in a row of 180, the strip falls to 0 and its gap goes too, leaving
    // 190; the source chip then narrows to 70.
    for (const Place place : narrowed)
        if (widthOf(widths) > rect.width() && widths[place] > 0)
            widths[place] = std::max(0, widths[place] - (widthOf(widths) - rect.width()));

    const auto lay = [&](Place place, int x) {
        QWidget& view = *views[place];
        const int high = std::min(rect.height(), view.sizeHint().height());
        // QRect::right() is the last pixel inside, so the edge is one further. A view pushed that
        // far gets no width instead of lying outside.
        const int left = std::clamp(x, rect.left(), rect.right() + 1);
        view.setGeometry(left, rect.top() + (rect.height() - high) / 2,
                         std::min(widths[place], rect.right() + 1 - left), high);
    };
    int x = rect.left();
    for (const Place place : {strip, tags, labels}) {
        lay(place, x);
        if (widths[place] > 0) x += widths[place] + spacing();
    }
    x = rect.right() + 1;
    for (const Place place : {source, readout}) {
        x -= widths[place];
        lay(place, x);
        if (widths[place] > 0) x -= spacing();
    }
    for (const Place place : dropped) {
        // A row without chips stays visible at no width; only one dropped for lack of room is
        // hidden. Geometry is set first, so a returning row appears in its place.
        const bool shown = natural[place] == 0 || widths[place] > 0;
        if (views[place]->isHidden() == shown) views[place]->setVisible(shown);
    }
}

bool StripRowLayout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) invalidate();
    return QLayout::eventFilter(watched, event);
}

} // namespace tarnix
