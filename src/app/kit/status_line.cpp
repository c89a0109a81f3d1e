/*
 * Keeps the full text in status_ and gives the label only what fits, cutting it afresh on each
 * resize and each new status.
 */
#include "app/kit/status_line.h"

#include <QFontMetrics>

namespace tarnix {

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // Ignored lets a layout make the line narrower than its text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void StatusLine::setStatus(const QString& status) {
    status_ = status;
    setToolTip(status);
    setAccessibleName(status);
    elide();
}

QSize StatusLine::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void StatusLine::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void StatusLine::elide() {
    const QFontMetrics metrics(font());
    const int width = contentsRect().width();
    // Measures status_ and not the shown text, so widening brings cut words back.
    setText(metrics.horizontalAdvance(status_) <= width ? status_ : metrics.elidedText(status_, Qt::ElideRight, width));
}

} // namespace tarnix
