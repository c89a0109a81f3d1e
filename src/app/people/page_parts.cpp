#include "app/people/page_parts.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <utility>

#include "app/kit/style_colours.h"

namespace tarnix {

QString qt(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QLabel* pageLabel(const QString& text, const QFont& font, const ThemeColor& colour) {
    QLabel* label = themedLabel(text, font, colour);
    label->setTextFormat(Qt::PlainText);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    label->setMinimumWidth(0);
    return label;
}

ThemeColor withAlpha(const ThemeColor& colour, double alpha) {
    return ThemeColor("", [colour, alpha] {
        QColor resolved = colour.resolve();
        resolved.setAlphaF(resolved.alphaF() * alpha);
        return resolved;
    });
}

QPushButton* inlineButton(const QString& title, const ThemeColor& tint, const QString& toolTip) {
    auto* button = new QPushButton(title);
    button->setFlat(true);
    button->setFont(Theme::smallDigitsFont());
    button->setToolTip(toolTip);
    button->setCursor(Qt::PointingHandCursor);
    // A palette rather than a style sheet: a page of hundreds of rows makes
    // its buttons ten times faster so.
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, tint.resolve());
    button->setPalette(palette);
    return button;
}

QLineEdit* nameField(const QString& text, const QString& placeholder) {
    auto* field = new QLineEdit(text);
    field->setFont(Theme::bodyFont());
    field->setPlaceholderText(placeholder);
    field->setMinimumWidth(200);
    return field;
}

void RowSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Theme::raised().resolve();
    fill.setAlphaF(fill.alphaF() * 0.5);
    painter.setBrush(fill);
    painter.setPen(QPen(Theme::hairline().resolve(), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

} // namespace tarnix

namespace tarnix {

namespace {

constexpr int rowSpacing = 8;

int heightOf(const QWidget& view) { return std::max(view.sizeHint().height(), view.minimumSizeHint().height()); }

// The widgets of the view that Tab stops at, in the order Tab visits them.
std::vector<QWidget*> tabStops(QWidget& view) {
    std::vector<QWidget*> stops;
    if (view.focusPolicy() & Qt::TabFocus) stops.push_back(&view);
    for (QWidget* child : view.findChildren<QWidget*>())
        if (child->focusPolicy() & Qt::TabFocus) stops.push_back(child);
    return stops;
}

} // namespace

RowList::RowList(QScrollArea& scroll) : scroll(scroll) {
    connect(scroll.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fill(); });
    scroll.viewport()->installEventFilter(this);
    scroll.setWidget(this);
}

void RowList::append(int kind, bool stretched, std::function<QWidget*()> make) {
    Place place;
    place.kind = kind;
    place.stretched = stretched;
    place.make = std::move(make);
    if (const auto known = kindHeights.find(kind); known != kindHeights.end()) place.height = known->second;
    places.push_back(std::move(place));
}

void RowList::appendView(QWidget* view, bool stretched) {
    if (view->parentWidget() != this) view->setParent(this);
    Place place;
    place.stretched = stretched;
    place.view = view;
    place.height = heightOf(*view);
    places.push_back(std::move(place));
    view->show();
}

void RowList::clear(const std::vector<QWidget*>& kept) {
    const auto isKept = [&kept](const QWidget* view) { return std::ranges::find(kept, view) != kept.end(); };
    // A made row hidden with the keyboard would hand it down the list, and
    // the scroll area would follow it row by row to the list's end: the area
    // holds the keyboard instead, and the list stays where the user was. The
    // rows going say nothing as the keyboard leaves them.
    if (QWidget* focus = QApplication::focusWidget();
        focus != nullptr && isAncestorOf(focus) && std::ranges::none_of(kept, [focus](const QWidget* view) {
            return view != nullptr && view->isAncestorOf(focus);
        })) {
        for (const Place& place : places)
            if (place.view != nullptr && !isKept(place.view)) silence(*place.view);
        scroll.setFocus(Qt::OtherFocusReason);
    }
    for (const Place& place : places)
        if (place.view != nullptr && !isKept(place.view)) drop(place.view);
    places.clear();
}

void RowList::silence(QWidget& view) {
    view.blockSignals(true);
    for (QObject* child : view.findChildren<QObject*>()) child->blockSignals(true);
}

void RowList::drop(QWidget* view) {
    // A field of a row going away says nothing more, even as it loses the
    // keyboard; the row may be the one whose callback is running.
    silence(*view);
    view->hide();
    view->deleteLater();
}

std::vector<QWidget*> RowList::madeViews() const {
    std::vector<QWidget*> views;
    for (const Place& place : places)
        if (place.view != nullptr) views.push_back(place.view);
    return views;
}

void RowList::make(std::size_t index) {
    Place& place = places[index];
    QWidget* view = place.make();
    place.view = view;
    view->setParent(this);
    place.height = heightOf(*view);
    kindHeights.try_emplace(place.kind, place.height);
    view->show();
    // A row made above rows made earlier would come after them in the
    // keyboard's way through the list: put the made rows back in list order.
    const bool madeBelow = std::any_of(places.begin() + std::ptrdiff_t(index) + 1, places.end(),
                                       [](const Place& later) { return later.view != nullptr; });
    if (!madeBelow) return;
    QWidget* previous = nullptr;
    for (const Place& made : places) {
        if (made.view == nullptr) continue;
        for (QWidget* stop : tabStops(*made.view)) {
            if (previous != nullptr) QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
    }
}

void RowList::fill() {
    if (filling) return;
    filling = true;
    // One row of each kind is made first, so that the places of the others
    // have their height.
    for (std::size_t index = 0; index < places.size(); ++index)
        if (places[index].view == nullptr && !kindHeights.contains(places[index].kind)) make(index);
    layOut();
    // Read once laid out: a list that got shorter has moved the shown part
    // up, and the rows are made for where it came to rest.
    const int screen = std::max(scroll.viewport()->height(), 1);
    const int shownTop = scroll.verticalScrollBar()->value();
    bool made = false;
    for (std::size_t index = 0; index < places.size(); ++index) {
        const Place& place = places[index];
        if (place.view != nullptr || place.top + place.height < shownTop - screen || place.top > shownTop + 2 * screen)
            continue;
        make(index);
        made = true;
    }
    // Rows far from the shown part go again, so that a long scroll does not
    // leave every row made: each costs the paint and the scroll a little.
    // The row holding the keyboard stays, with what is typed in it.
    QWidget* focus = QApplication::focusWidget();
    for (Place& place : places) {
        if (place.view == nullptr || !place.make || place.view == focus || place.view->isAncestorOf(focus) ||
            (place.top + place.height >= shownTop - 2 * screen && place.top <= shownTop + 3 * screen))
            continue;
        drop(place.view);
        place.view = nullptr;
    }
    if (made) layOut();
    placeViews();
    filling = false;
}

void RowList::layOut() {
    int top = 0;
    int wide = 0;
    for (Place& place : places) {
        if (place.view != nullptr) {
            place.height = heightOf(*place.view);
            if (place.stretched) wide = std::max(wide, place.view->minimumSizeHint().width());
        } else if (const auto known = kindHeights.find(place.kind); known != kindHeights.end()) {
            place.height = known->second;
        }
        place.top = top;
        top += place.height + rowSpacing;
    }
    const int height = places.empty() ? 0 : top - rowSpacing;
    if (height == total && wide == widest) return;
    total = height;
    widest = wide;
    updateGeometry();
    // The scroll area sizes its document when told of the change; told
    // here, so that the list can be scrolled at once.
    resize(width(), std::max(total, scroll.viewport()->height()));
}

void RowList::placeViews() {
    for (const Place& place : places) {
        if (place.view == nullptr) continue;
        const int wide = place.stretched ? width() : std::min(width(), place.view->sizeHint().width());
        place.view->setGeometry(0, place.top, wide, place.height);
    }
}

QSize RowList::sizeHint() const { return {widest, total}; }

QSize RowList::minimumSizeHint() const { return {widest, total}; }

bool RowList::event(QEvent* event) {
    // A made view's size changed, such as a strip that shows other faces.
    if (event->type() == QEvent::LayoutRequest && !filling) {
        layOut();
        placeViews();
    }
    return QWidget::event(event);
}

bool RowList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll.viewport() && event->type() == QEvent::Resize) fill();
    return QWidget::eventFilter(watched, event);
}

void RowList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeViews();
}

} // namespace tarnix
