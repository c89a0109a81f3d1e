/*
 * Turns a symbol name into an icon, from the desktop theme or from a hand-drawn outline.
 * pageSymbol looks the name up in symbols, tries the theme, and only then paints the path from
 * outline with a pen from strokeWidth.
 */
#include "app/people/page_symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <string>

namespace tarnix {

namespace {

struct Symbol {
    std::string_view name;
    // The freedesktop icon that stands for it.
    const char* themed;
};

// A new name needs an entry here and a branch in outline: with the entry alone, the drawn icon
// comes out blank rather than null.
constexpr Symbol symbols[] = {
    {"trash", "user-trash-symbolic"},
    {"waveform", "audio-x-generic-symbolic"},
    {"person.crop.square", "avatar-default-symbolic"},
    {"plus", "list-add-symbolic"},
};

// The outline on a 24-unit square.
QPainterPath outline(std::string_view name) {
    QPainterPath path;
    if (name == "trash") {
        path.moveTo(4, 6.5);
        path.lineTo(20, 6.5);
        path.moveTo(9.5, 6.5);
        path.lineTo(9.5, 4);
        path.lineTo(14.5, 4);
        path.lineTo(14.5, 6.5);
        path.moveTo(6, 6.5);
        path.lineTo(7, 20);
        path.lineTo(17, 20);
        path.lineTo(18, 6.5);
        path.moveTo(10, 10);
        path.lineTo(10, 16.5);
        path.moveTo(14, 10);
        path.lineTo(14, 16.5);
    } else if (name == "waveform") {
        // Bars are centred on y = 12: the third, 16 high, stands at x = 9 and runs from 4 to 20.
        const double heights[] = {4, 10, 16, 8, 12, 6, 3};
        for (int bar = 0; bar < 7; ++bar) {
            const double x = 3 + bar * 3;
            path.moveTo(x, 12 - heights[bar] / 2);
            path.lineTo(x, 12 + heights[bar] / 2);
        }
    } else if (name == "person.crop.square") {
        path.addRoundedRect(3, 3, 18, 18, 3, 3);
        path.addEllipse(QPointF(12, 10), 3.2, 3.2);
        path.moveTo(6.5, 19.5);
        path.cubicTo(7.5, 15.5, 16.5, 15.5, 17.5, 19.5);
    } else if (name == "plus") {
        path.moveTo(12, 4);
        path.lineTo(12, 20);
        path.moveTo(4, 12);
        path.lineTo(20, 12);
    }
    return path;
}

double strokeWidth(SymbolWeight weight) {
    switch (weight) {
    case SymbolWeight::light:
        return 1.2;
    case SymbolWeight::regular:
        return 1.6;
    case SymbolWeight::semibold:
        return 2.2;
    }
    return 1.6;
}

} // namespace

QIcon pageSymbol(std::string_view name, int points, const QColor& tint, SymbolWeight weight) {
    const Symbol* known = nullptr;
    for (const Symbol& symbol : symbols)
        if (symbol.name == name) known = &symbol;
    if (known == nullptr) return {};
    // A theme icon is returned as it is, so tint, weight and points act only on the drawn one.
    if (QIcon themed = QIcon::fromTheme(known->themed); !themed.isNull()) return themed;
    // Drawn at twice the size, so that it stays sharp on a dense screen.
    const qreal scale = 2;
    QPixmap pixmap(QSize(points, points) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(points / 24.0, points / 24.0);
    // The pen is scaled with the outline, so its width is divided by that scale first: at 18
    // points, 1.6 becomes 2.13 units and paints as 1.6 points again. Below 12 points the stroke
    // thins with the symbol.
    painter.setPen(
        QPen(tint, strokeWidth(weight) * 24.0 / std::max(points, 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(outline(name));
    painter.end();
    return QIcon(pixmap);
}

} // namespace tarnix
