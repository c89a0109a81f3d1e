/*
 * Builds a clickable row with a symbol and a label, and paints a rounded wash behind them while
 * the row is marked current. Mouse presses and accessibility presses both end in onTap, which is
 * skipped while empty. setCurrent stores the flag that paintEvent reads and asks for the repaint.
 */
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

CoverageEntry::CoverageEntry(QWidget* parent)
    : QWidget(parent), icon(new QLabel(this)), name(new ElidedLabel("Coverage", Qt::ElideRight, this)) {
    setFixedHeight(32);
    setCursor(Qt::PointingHandCursor);
    icon->setPixmap(systemSymbol("checklist", 12, Theme::secondary().resolve(), SymbolWeight::semibold));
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
    // The callback is looked up when the press arrives, so onTap can be set or replaced after
    // construction.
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
    // The labels are child widgets and paint themselves, so returning here leaves out just the
    // wash.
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
