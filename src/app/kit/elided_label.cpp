/*
 * Keeps the whole text in full_ while QLabel's own text is only what is shown. Until the first
 * resize event that is the whole text; from then on each resize and each new text goes through
 * elide(), which cuts from full_ again, so a label made wider regains what it had lost.
 */
#include "app/kit/elided_label.h"

#include <QFontMetrics>

namespace tarnix {

ElidedLabel::ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : QLabel(parent), full_(text), mode_(mode) {
    setTextFormat(Qt::PlainText);
    setToolTip(text);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Whole until it is first laid out.
    setText(text);
}

void ElidedLabel::setFullText(const QString& text) {
    // Compared before full_ changes: a tooltip still equal to the old text is the label's own and
    // follows it, any other is the owner's.
    if (toolTip() == full_) setToolTip(text);
    if (accessibleName() == full_) setAccessibleName(text);
    full_ = text;
    updateGeometry();
    if (laidOut_)
        elide();
    else
        setText(text);
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    return {metrics.horizontalAdvance(full_) + margins.left() + margins.right() + 2 * margin(),
            QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    laidOut_ = true;
    elide();
}

void ElidedLabel::elide() {
    const QFontMetrics metrics(font());
    // elidedText measures in fractions and may cut a text that its rounded
    // width says fits.
    const int width = contentsRect().width();
    setText(metrics.horizontalAdvance(full_) <= width ? full_ : metrics.elidedText(full_, mode_, width));
}

} // namespace tarnix
