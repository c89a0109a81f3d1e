#include "app/drawer/coverage_entry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "app/kit/accessible_role.h"
#include "app/kit/elided_label.h"
#include "app/kit/system_symbols.h"
#include "app/kit/theme.h"

namespace tarnix {

namespace {

// Three ticked lines, drawn here while the bundled symbols have no
// checklist.
QPixmap checklistSymbol(int points, const QColor& tint) {
    if (hasSystemSymbol("checklist")) return systemSymbol("checklist", points, tint, SymbolWeight::semibold);
    const qreal ratio = 2;
    QPixmap pixmap(QSize(points, points) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(tint, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double step = points / 3.0;
    for (int line = 0; line < 3; ++line) {
        const double y = step * (line + 0.5);
        painter.drawPolyline(QPolygonF{{0.5, y}, {1.6, y + 1.2}, {3.6, y - 1.4}});
        painter.drawLine(QPointF(5.5, y), QPointF(points - 0.5, y));
    }
    return pixmap;
}

} // namespace

CoverageEntry::CoverageEntry(QWidget* parent)
    : QWidget(parent), icon(new QLabel(this)), name(new ElidedLabel("Coverage", Qt::ElideRight, this)) {
    setFixedHeight(32);
    setCursor(Qt::PointingHandCursor);
    icon->setPixmap(checklistSymbol(12, Theme::secondary().resolve()));
    name->setFont(Theme::emphasisFont());
    name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = name->palette();
    palette.setColor(QPalette::WindowText, Theme::text().resolve());
    name->setPalette(palette);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addWidget(name, 0);
    row->addStretch(1);
    setAccessibleRole(*this, QAccessible::Button, [this] {
        if (onTap) onTap();
    });
    setAccessibleName("Coverage");
}

void CoverageEntry::setCurrent(bool current) {
    isCurrent = current;
    update();
}

void CoverageEntry::paintEvent(QPaintEvent*) {
    if (!isCurrent) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath highlight;
    highlight.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(highlight, Theme::accentWash().resolve());
}

void CoverageEntry::mousePressEvent(QMouseEvent*) {
    if (onTap) onTap();
}

} // namespace tarnix
