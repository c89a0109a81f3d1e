#include "app/search/completion_list.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "app/kit/accessible_role.h"
#include "app/kit/style_colours.h"

namespace tarnix {

namespace {

constexpr int rowHeight = 28;
constexpr int listInset = 4;
constexpr int rowInset = 12;
constexpr int dotSide = 6;
constexpr int spacing = 8;

} // namespace

const ThemeColor& CompletionRow::tint(Completion::Kind kind) {
    switch (kind) {
    case Completion::Kind::person:
        return Theme::green();
    case Completion::Kind::tag:
        return Theme::blue();
    case Completion::Kind::camera:
        return Theme::teal();
    case Completion::Kind::said:
        return Theme::pink();
    case Completion::Kind::attribute:
        return Theme::tertiary();
    case Completion::Kind::label:
    case Completion::Kind::value:
    case Completion::Kind::saved:
        break;
    }
    return Theme::secondary();
}

CompletionRow::CompletionRow(const Completion& completion, QWidget* parent)
    : QWidget(parent), dot(new QWidget(this)), title(new QLabel(this)), detail(new QLabel(this)),
      value_(QString::fromStdString(completion.value)) {
    setFixedHeight(rowHeight);
    setAttribute(Qt::WA_Hover);
    dot->setFixedSize(dotSide, dotSide);
    applySurface(*dot, tint(completion.kind), std::nullopt, dotSide / 2.0);
    title->setFont(Theme::largeBodyFont());
    title->setStyleSheet(labelStyle(Theme::text().resolve()));
    title->setTextFormat(Qt::PlainText);
    const QString secondary = QString::fromStdString(completion.detail());
    detail->setText(secondary);
    detail->setFont(Theme::bodyFont());
    detail->setStyleSheet(labelStyle(Theme::tertiary().resolve()));
    detail->setTextFormat(Qt::PlainText);
    for (QWidget* part : {dot, static_cast<QWidget*>(title), static_cast<QWidget*>(detail)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(value_ + ", " + secondary);
    setAccessibleRole(*this, QAccessible::Button, [this] {
        if (onTap) onTap();
    });
    elide();
}

void CompletionRow::setSelected(bool selected) {
    if (selected == isSelected) return;
    isSelected = selected;
    update();
}

void CompletionRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (onHover) onHover();
}

void CompletionRow::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (onTap) onTap();
}

void CompletionRow::paintEvent(QPaintEvent*) {
    if (!isSelected) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(path, Theme::accentWash().resolve());
}

void CompletionRow::resizeEvent(QResizeEvent*) { elide(); }

// The detail keeps its whole width; the value takes what is left and is cut
// at its tail.
void CompletionRow::elide() {
    const int middle = height() / 2;
    dot->move(rowInset, middle - dotSide / 2);
    const int detailWidth = detail->fontMetrics().horizontalAdvance(detail->text());
    const int detailHeight = detail->sizeHint().height();
    detail->setGeometry(width() - rowInset - detailWidth, middle - detailHeight / 2, detailWidth, detailHeight);
    const int left = rowInset + dotSide + spacing;
    const int room = std::max(0, detail->x() - 2 * spacing - left);
    title->setText(title->fontMetrics().elidedText(value_, Qt::ElideRight, room));
    const int titleHeight = title->sizeHint().height();
    title->setGeometry(left, middle - titleHeight / 2, room, titleHeight);
}

CompletionList::CompletionList(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
    applySurface(*this, Theme::panel(), Theme::border(), 6);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 128));
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 4);
    setGraphicsEffect(shadow);
    column_->setContentsMargins(0, listInset, 0, listInset);
    column_->setSpacing(0);
    setAccessibleName("Completions");
    setAccessibleRole(*this, QAccessible::List);
    hide();
}

void CompletionList::setItems(std::vector<Completion> completions, bool selectFirst) {
    std::optional<std::string> chosen;
    if (chosenByHand && selection) chosen = items[std::size_t(*selection)].token;
    items = std::move(completions);
    const auto kept =
        chosen ? std::ranges::find_if(items, [&](const Completion& c) { return c.token == *chosen; }) : items.end();
    if (kept != items.end()) {
        selection = int(kept - items.begin());
    } else {
        selection = selectFirst && !items.empty() ? std::optional<int>(0) : std::nullopt;
        chosenByHand = false;
    }
    for (CompletionRow* row : rows_) {
        column_->removeWidget(row);
        row->deleteLater();
    }
    rows_.clear();
    for (std::size_t index = 0; index < items.size(); ++index) {
        auto* row = new CompletionRow(items[index], this);
        const QPointer<CompletionList> list(this);
        const int at = int(index);
        row->onTap = [list, at] {
            if (list) list->pick(at);
        };
        row->onHover = [list, at] {
            if (list) list->hover(at);
        };
        column_->addWidget(row);
        rows_.push_back(row);
    }
    setVisible(!items.empty());
    adjustSize();
    restyle();
}

void CompletionList::moveSelection(int step) {
    if (items.empty()) return;
    const int count = int(items.size());
    if (!selection)
        selection = step > 0 ? 0 : count - 1;
    else
        selection = (*selection + step + count) % count;
    chosenByHand = true;
    restyle();
}

std::optional<Completion> CompletionList::current() const {
    if (selection) return item(*selection);
    return item(0);
}

std::optional<Completion> CompletionList::item(int index) const {
    if (index < 0 || index >= int(items.size())) return std::nullopt;
    return items[std::size_t(index)];
}

void CompletionList::clear() {
    items.clear();
    selection.reset();
    chosenByHand = false;
    hide();
}

QSize CompletionList::sizeHint() const { return {420, 2 * listInset + rowHeight * int(rows_.size())}; }

void CompletionList::pick(int index) {
    if (index < 0 || index >= int(items.size()) || !onPick) return;
    onPick(items[std::size_t(index)]);
}

void CompletionList::hover(int index) {
    if (selection == index || index < 0 || index >= int(items.size())) return;
    selection = index;
    chosenByHand = true;
    restyle();
}

void CompletionList::restyle() {
    for (std::size_t index = 0; index < rows_.size(); ++index)
        rows_[index]->setSelected(selection && *selection == int(index));
}

} // namespace tarnix
