/*
 * Draws a name and optional facts on one line and cuts it in the middle when the widget is too
 * narrow. setTitle stores both parts, then asks for a new layout and a repaint; the size hints,
 * the cut and the painting all start from the same joined text.
 */
#include "app/viewer/title_strip.h"

#include <QPainter>

#include "app/kit/theme.h"

namespace tarnix {

TitleStrip::TitleStrip(QWidget* parent) : QWidget(parent) {
    setFont(Theme::digitsFont());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TitleStrip::setTitle(const QString& name, const QString& facts) {
    name_ = name;
    facts_ = facts;
    setAccessibleName(text());
    setToolTip(text());
    updateGeometry();
    update();
}

QString TitleStrip::text() const { return facts_.isEmpty() ? name_ : name_ + " · " + facts_; }

QSize TitleStrip::sizeHint() const { return {fontMetrics().horizontalAdvance(text()) + 2, fontMetrics().height()}; }

// A minimum width of 0 lets a layout squeeze the strip below its text; shownText then cuts it.
QSize TitleStrip::minimumSizeHint() const { return {0, fontMetrics().height()}; }

QString TitleStrip::shownText() const {
    const QString whole = text();
    if (fontMetrics().horizontalAdvance(whole) <= width()) return whole;
    return fontMetrics().elidedText(whole, Qt::ElideMiddle, width());
}

void TitleStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const QString shown = shownText();
    const QRect box = rect();
    // Only an uncut line gets two colours: after a cut the place where the name ends is not known.
    if (shown == text()) {
        // The name bright, the facts dimmer.
        painter.setPen(Theme::text().resolve());
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, name_);
        if (!facts_.isEmpty()) {
            painter.setPen(Theme::secondary().resolve());
            painter.drawText(box.adjusted(metrics.horizontalAdvance(name_), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             " · " + facts_);
        }
        return;
    }
    painter.setPen(Theme::text().resolve());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace tarnix
