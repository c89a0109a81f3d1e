#pragma once

#include <QString>
#include <optional>
#include <string_view>

#include "app/keys/key_chord.h"

namespace tarnix {

// The chord to show as a hint for an action in a context: the first of its
// bindings that applies there (a binding for any context applies
// everywhere, and asking for any takes every binding); nothing without one.
std::optional<KeyChord> boundChord(std::string_view actionID, KeyContext context);
// That chord as a person reads it, else the fallback the hint stands on.
QString boundChordText(std::string_view actionID, KeyContext context, const QString& fallback);

} // namespace tarnix
