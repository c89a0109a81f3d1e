/*
 * Shows a line of summary text, a chip for each suggested filter and a button for more filters.
 * SteeringStrip::update rebuilds the chips whenever it is called, and a tap hands the chip's own
 * copy of its steer to the strip's onSteer. A chip paints its outline itself and leaves the text
 * to a label lying on it. Replaced chips are deleted later rather than at once, so an update made
 * from within a chip's click does not destroy the chip under it.
 */
#include "app/search/steering_strip.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <map>
#include <string>

#include "app/kit/accessible_role.h"
#include "app/kit/theme.h"

namespace tarnix {

namespace {

// Written as #AARRGGBB, Qt's order, so a translucent theme colour keeps its alpha.
QString css(const QColor& colour) { return colour.name(QColor::HexArgb); }

// Title and count are escaped because the label reads them as rich text. The pre setting keeps the
// two spaces after the title, which make the gap before the count.
QString chipText(const Steer& steer, const QString& title) {
    QFont phrase = Theme::bodyFont();
    phrase.setPointSizeF(12);
    const QFont& count = Theme::smallDigitsFont();
    return QString("<span style=\"white-space: pre; font-size: %1pt; font-weight: 500; color: %2;\">%3  </span>"
                   "<span style=\"font-size: %4pt; color: %5;\">%6</span>")
        .arg(phrase.pointSizeF())
        .arg(css(Theme::text().resolve()))
        .arg(title.toHtmlEscaped())
        .arg(count.pointSizeF())
        .arg(css(Theme::tertiary().resolve()))
        .arg(QLocale().toString(qlonglong(steer.count)).toHtmlEscaped());
}

// Steers of two attributes may read alike (speech:yes and sound:speech
// both read "speech"); such chips read as the tokens they add instead.
std::vector<QString> chipTitles(const std::vector<Steer>& steers) {
    // Counted in a first pass, so that the first of two equal titles gives way to its token as
    // well as the second.
    std::map<std::string, int> uses;
    for (const Steer& steer : steers) ++uses[steer.title()];
    std::vector<QString> titles;
    for (const Steer& steer : steers)
        titles.push_back(QString::fromStdString(uses[steer.title()] > 1 ? steer.token : steer.title()));
    // One title per steer in the same order; update pairs the two lists by index.
    return titles;
}

} // namespace

SteerChip::SteerChip(const Steer& steer, const QString& title, QWidget* parent)
    : HoverView(parent), text(new QLabel(this)) {
    text->setTextFormat(Qt::RichText);
    text->setText(chipText(steer, title));
    // Presses on the words reach the chip, which does the click handling.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->setStyleSheet("background: transparent;");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->addWidget(text, 0, Qt::AlignVCenter);
    setFixedHeight(24);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The full token, also when the chip reads as the shorter title.
    setToolTip(QString::fromStdString(steer.token));
    setAccessibleName(title + ", " + QString::number(steer.count) + " shots");
    // onTap is looked up when the action is used, as it is set after construction.
    setAccessibleRole(*this, QAccessible::Button, [this] {
        if (onTap) onTap();
    });
}

void SteerChip::hoverChanged() { update(); }

void SteerChip::mousePressEvent(QMouseEvent* event) {
    pressed = true;
    update();
    event->accept();
}

void SteerChip::mouseReleaseEvent(QMouseEvent* event) {
    pressed = false;
    update();
    event->accept();
    // A tap counts on release inside the chip, so dragging off before letting go cancels it. The
    // call comes last because the handler may replace the chips.
    if (rect().contains(event->position().toPoint()) && onTap) onTap();
}

void SteerChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Qt::transparent;
    // Pressed wins over hovered, as both hold during a click.
    if (pressed)
        fill = QColor::fromRgbF(1, 1, 1, 0.12f);
    else if (isHovered)
        fill = QColor::fromRgbF(1, 1, 1, 0.06f);
    const QColor stroke = isHovered || pressed ? Theme::hoverStroke().resolve() : Theme::border().resolve();
    painter.setPen(QPen(stroke, 1));
    painter.setBrush(fill);
    // The pen is one wide and centred on its path, so the inset of half a pixel keeps the outline
    // inside the widget. That leaves a height of 23, and a radius of 12 rounds the ends fully.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

SteeringStrip::SteeringStrip(QWidget* parent)
    : QWidget(parent), more(new QPushButton("+ filter", this)), summary(new QLabel(this)), chips(new QWidget(this)),
      chipRow_(new QHBoxLayout(chips)) {
    summary->setFont(Theme::bodyFont());
    summary->setStyleSheet(QString("color: %1;").arg(css(Theme::secondary().resolve())));
    summary->setTextFormat(Qt::PlainText);
    summary->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    chipRow_->setContentsMargins(0, 0, 0, 0);
    chipRow_->setSpacing(8);
    chips->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    more->setFlat(true);
    more->setFont(Theme::bodyFont());
    more->setStyleSheet(QString("QPushButton { color: %1; border: none; background: transparent; padding: 0 4px; }"
                                "QPushButton::menu-indicator { image: none; width: 0; }")
                            .arg(css(Theme::secondary().resolve())));
    // A click on the button leaves the keys where they are, for instance in the query field.
    more->setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(summary, 0, Qt::AlignVCenter);
    row->addWidget(chips, 0, Qt::AlignVCenter);
    // The stretch takes the spare width and pushes the button to the right edge.
    row->addStretch(1);
    row->addWidget(more, 0, Qt::AlignVCenter);
    setFixedHeight(24);
}

void SteeringStrip::update(const QString& summaryText, const std::vector<Steer>& steers) {
    summary->setText(summaryText);
    // chipViews returns a list of its own, so taking chips out of the layout does not upset the
    // loop.
    for (SteerChip* chip : chipViews()) {
        chipRow_->removeWidget(chip);
        // Until the deferred deletion the old chip is still a child of the container, so it is
        // hidden to keep it from showing beside the new ones.
        chip->hide();
        chip->deleteLater();
    }
    const std::vector<QString> titles = chipTitles(steers);
    for (std::size_t index = 0; index < steers.size(); ++index) {
        const Steer& steer = steers[index];
        auto* chip = new SteerChip(steer, titles[index], chips);
        // The steer is copied, as the caller's list may be gone by the time of a tap, and the
        // guarded pointer turns null if the strip is destroyed first.
        chip->onTap = [strip = QPointer<SteeringStrip>(this), steer] {
            if (strip && strip->onSteer) strip->onSteer(steer);
        };
        chipRow_->addWidget(chip);
    }
}

std::vector<SteerChip*> SteeringStrip::chipViews() const {
    std::vector<SteerChip*> found;
    // Left to right, as shown. An item without a widget gives null, which the cast passes on and
    // the test skips.
    for (int i = 0; i < chipRow_->count(); ++i)
        if (auto* chip = dynamic_cast<SteerChip*>(chipRow_->itemAt(i)->widget())) found.push_back(chip);
    return found;
}

} // namespace tarnix
