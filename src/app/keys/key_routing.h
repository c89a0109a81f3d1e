#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/keys/key_chord.h"
#include "app/keys/keymap.h"

class QWidget;

namespace tarnix {

// A text field or editor that takes typing has the keyboard.
bool editsText(const QWidget* widget);

// What the main work area knows of a key press before deciding.
struct KeyRouteInput {
    // A text field is being edited.
    bool typing = false;
    bool overlayShown = false;
    // The press came as a shortcut override, before the menus saw it,
    // rather than as a key press.
    bool keyEquivalent = false;
    KeyContext context = KeyContext::grid;
};

// What becomes of a key press in the main work area.
struct KeyRoute {
    enum class Kind {
        // Not used here: it goes on to the parents and the menus.
        ignore,
        // Used, with nothing happening.
        swallow,
        // The typed character starts a new query.
        typeIntoSearch,
        perform,
    };
    Kind kind = Kind::ignore;
    // The action of perform; empty otherwise.
    std::string action;

    bool operator==(const KeyRoute&) const = default;
};

using ActionLookup = std::function<std::optional<std::string>(const KeyChord&, KeyContext)>;
using MenuChordLookup = std::function<std::optional<KeyChord>(const std::string& actionID)>;

// The decision alone, without side effects. Text fields keep every key; the
// keyboard map lets only its way out and the search through; an unbound
// letter or digit in the grid starts a query; a chord the menu bar shows for
// its action is left to the menu.
KeyRoute routeKey(const KeyChord& chord, KeyRouteInput input, const std::optional<QString>& characters,
                  const ActionLookup& lookup, const MenuChordLookup& menuChord);

// The chord a loop menu's item shows for the action, which the menu item
// then presses: the first binding that performs this very action in every
// context it applies to.
std::optional<KeyChord> loopMenuChord(const Keymap& keymap, std::string_view actionID);

} // namespace tarnix
