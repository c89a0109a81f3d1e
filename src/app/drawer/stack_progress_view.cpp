/*
 * Draws a thin bar with the stack's length, the played part and a tick where the target is passed,
 * and turns presses and drags into seeks. Painting and seeking share span() as their scale, so a
 * click lands where the picture shows it.
 */
#include "app/drawer/stack_progress_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace tarnix {

StackProgressView::StackProgressView(QWidget* parent) : QWidget(parent) {}

QColor StackProgressView::trackColour() { return QColor::fromRgbF(0.133f, 0.141f, 0.157f); }
QColor StackProgressView::lengthColour() { return QColor::fromRgbF(1, 1, 1, 0.1f); }
QColor StackProgressView::progressColour() { return QColor::fromRgbF(1.0f, 0.702f, 0.251f); }
QColor StackProgressView::tickColour() { return QColor::fromRgbF(0.94f, 0.94f, 0.94f); }

double StackProgressView::span() const { return std::max({total, target.value_or(0.0), 0.001}); }

double StackProgressView::fractionAt(double x) const {
    // With 200 pixels, a total of 30 and a target of 60 the span is 60: x 50 stands for 15 and
    // gives 0.5, while x 150 stands for 45, past the total, and is held to 1.
    const double wide = std::max(1, width());
    return std::clamp(x / wide * span() / std::max(total, 0.001), 0.0, 1.0);
}

void StackProgressView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double wide = width();
    const double barY = height() / 2.0 - 2;
    QPainterPath bar;
    bar.addRoundedRect(QRectF(0, barY, wide, 4), 2, 2);
    // Every fill is clipped to the bar, so each gets round ends.
    painter.setClipPath(bar);
    painter.fillRect(QRectF(0, barY, wide, 4), trackColour());
    // Without a length only the empty track shows.
    if (total <= 0) return;
    const double across = span();
    painter.fillRect(QRectF(0, barY, wide * total / across, 4), lengthColour());
    // Played time beyond the total does not run on toward the target.
    painter.fillRect(QRectF(0, barY, wide * std::min(elapsed, total) / across, 4), progressColour());
    // Where the stack runs over its target.
    if (target && *target < total) painter.fillRect(QRectF(wide * *target / across - 1, barY, 2, 4), tickColour());
}

void StackProgressView::mousePressEvent(QMouseEvent* event) { seek(event->position().x()); }

void StackProgressView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() != Qt::NoButton) seek(event->position().x());
}

void StackProgressView::seek(double x) {
    if (onSeek) onSeek(fractionAt(x));
}

} // namespace tarnix
