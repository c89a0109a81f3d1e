/*
 * Builds a pill button from an optional icon and a label, and keeps its fill in step with hover
 * and press. The constructor paints the resting fill and records it in shownFill_; from then on
 * hover and mouse events change a flag and go through recolour(), which picks the new fill and
 * moves to it from the recorded one. A tap reaches onTap either from a mouse release or from the
 * accessible press action.
 */
#include "app/kit/chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <utility>

#include "app/kit/accessible_role.h"
#include "app/kit/style_colours.h"
#include "app/kit/surface_fill.h"
#include "app/kit/system_symbols.h"

namespace tarnix {

namespace {

// Half the fixed height of 22, so the ends are full half circles.
constexpr double chipRadius = 11;

// The colour is resolved inside the callback, not here, so the result follows whatever the source
// colour resolves to at that time.
ThemeColor withAlpha(const ThemeColor& colour, double alpha) {
    return ThemeColor("", [colour, alpha] {
        QColor resolved = colour.resolve();
        resolved.setAlphaF(float(alpha));
        return resolved;
    });
}

// Accented wins over plain, so the given font counts only for a chip that is neither.
QFont labelFont(bool accented, bool plain, QFont given) {
    if (accented) return Theme::emphasisFont();
    if (!plain) return given;
    QFont small = Theme::bodyFont();
    small.setPointSizeF(12);
    return small;
}

} // namespace

Chip::Chip(const QString& label, const std::optional<std::string>& symbol, bool accented, ThemeColor tint, bool plain,
           QFont font, QWidget* parent)
    : HoverView(parent), text(new ElidedLabel(label, Qt::ElideRight, this)), icon(new QLabel(this)), accented(accented),
      tint(std::move(tint)), plain(plain) {
    const ThemeColor fill = plain ? ThemeColor(QColor(Qt::transparent)) : baseFill();
    applySurface(*this, fill, std::nullopt, chipRadius);
    shownFill_ = fill.resolve();

    // The parameter tint was moved from in the initialiser list, so the member has to be read
    // here.
    const QColor labelColour = accented ? this->tint.resolve() : Theme::secondary().resolve();
    // What the chip's owner says of it shows over the label too.
    text->setToolTip({});
    text->setStyleSheet(labelStyle(labelColour));
    text->setFont(labelFont(accented, plain, std::move(font)));

    auto* row = new QHBoxLayout(this);
    row->setSpacing(4);
    row->setContentsMargins(plain ? QMargins(0, 0, 4, 0) : QMargins(10, 0, 10, 0));
    // A symbol the system lacks is treated as none: the icon stays a hidden child outside the row
    // and takes no space.
    if (symbol && hasSystemSymbol(*symbol)) {
        icon->setPixmap(systemSymbol(*symbol, 10, labelColour, SymbolWeight::semibold));
        row->addWidget(icon);
    } else {
        icon->hide();
    }
    row->addWidget(text);
    setFixedHeight(22);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Whole until a layout gives it less, not cut to a new widget's size.
    resize(sizeHint());

    setAccessibleName(label);
    setAccessibleRole(*this, QAccessible::Button, [this] {
        if (onTap) onTap();
    });
}

ThemeColor Chip::baseFill() const { return accented ? withAlpha(tint, 0.18) : Theme::raised(); }

void Chip::hoverChanged() { recolour(); }

void Chip::recolour() {
    if (plain) return;
    const ThemeColor base = baseFill();
    ThemeColor fill = base;
    // Pressed outranks hovered, so a held chip stays dark even when the pointer leaves it.
    if (pressed) {
        fill = ThemeColor("", [base] { return blended(base.resolve(), 0.25, Qt::black); });
    } else if (isHovered) {
        fill = accented ? withAlpha(tint, 0.28) : Theme::chipHover();
    }
    const QColor from = shownFill_;
    shownFill_ = fill.resolve();
    moveSurfaceFill(*this, from, fill, chipRadius, pressed ? 0 : 0.12, true);
}

void Chip::mousePressEvent(QMouseEvent* event) {
    pressed = true;
    recolour();
    event->accept();
}

void Chip::mouseReleaseEvent(QMouseEvent* event) {
    pressed = false;
    recolour();
    event->accept();
    // Called last, when the chip is already back in its released state. The position is rounded to
    // whole pixels first: at a height of 22, y = 21.4 still counts as inside and 21.6 does not.
    if (rect().contains(event->position().toPoint()) && onTap) onTap();
}

} // namespace tarnix
