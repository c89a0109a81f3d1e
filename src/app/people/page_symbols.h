#pragma once

#include <QColor>
#include <QIcon>
#include <string_view>

#include "app/shell/system_symbols.h"

namespace tarnix {

// The pictures of the organising pages' buttons and placeholders ("trash",
// "waveform", "person.crop.square", "plus"): the desktop icon theme's where
// it has one, else drawn here in the tint. An unknown name gives a null
// icon, and its button goes without a picture.
QIcon pageSymbol(std::string_view name, int points, const QColor& tint, SymbolWeight weight = SymbolWeight::regular);

} // namespace tarnix
