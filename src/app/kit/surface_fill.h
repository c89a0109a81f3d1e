#pragma once

#include <QColor>
#include <optional>

#include "app/kit/theme.h"

class QWidget;

namespace tarnix {

// A colour `fraction` of the way from `colour` to `other`, alpha included.
QColor blended(const QColor& colour, double fraction, const QColor& other);

// Moves a painted surface's fill to a new colour over the seconds given
// along Theme::curve (at once for 0 seconds or under Reduce Motion); a new
// move replaces a running one. With `remember` the surface is repainted
// with that fill after a contrast change; without it the colour is only
// shown, and the theme keeps repainting what the view last remembered.
void moveSurfaceFill(QWidget& view, const QColor& from, const ThemeColor& to, double radius, double seconds,
                     bool remember);

} // namespace tarnix
