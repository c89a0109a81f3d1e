/*
 * Turns colours into style sheet text or into a label's palette, and builds ready-made labels on
 * the palette route. A ThemeColor is resolved once, when the call is made, so a label has to go
 * through colourLabel again to take on a changed theme.
 */
#include "app/kit/style_colours.h"

#include <QColor>
#include <QLabel>
#include <QPalette>

#include "app/kit/elided_label.h"
#include "app/kit/theme.h"

namespace tarnix {

QString cssColor(const QColor& colour) {
    // QColor(255, 0, 0, 128) gives "rgba(255, 0, 0, 0.502)".
    return QString("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF(), 0, 'f', 3);
}

QString colourStyle(const QColor& colour) { return "color: " + cssColor(colour) + ";"; }

QString labelStyle(const QColor& colour) { return colourStyle(colour) + " background: transparent;"; }

void colourLabel(QLabel& label, const ThemeColor& colour) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour.resolve());
    label.setPalette(palette);
}

QLabel* themedLabel(const QString& text, const QFont& font, const ThemeColor& colour, QWidget* parent) {
    auto* made = new QLabel(text, parent);
    made->setFont(font);
    colourLabel(*made, colour);
    return made;
}

ElidedLabel* elidedLabel(const QString& text, const QFont& font, const ThemeColor& colour) {
    auto* made = new ElidedLabel(text, Qt::ElideRight);
    made->setFont(font);
    colourLabel(*made, colour);
    return made;
}

} // namespace tarnix
