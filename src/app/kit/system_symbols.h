#pragma once

#include <QColor>
#include <QPixmap>
#include <string_view>

namespace tarnix {

// How heavy a symbol's strokes are drawn.
enum class SymbolWeight { light, regular, semibold };

// Whether the application bundles a symbol of that name ("folder.badge.plus").
bool hasSystemSymbol(std::string_view name);

// The named symbol drawn in a square `points` on a side, in the colour
// given. An unknown name gives a transparent picture of the same size, so
// that a layout keeps its shape. Each look is drawn once and kept, so that
// a view may ask for it at every paint; on the GUI thread only.
QPixmap systemSymbol(std::string_view name, int points, const QColor& tint,
                     SymbolWeight weight = SymbolWeight::regular);

} // namespace tarnix
