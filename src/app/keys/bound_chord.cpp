/*
 * Finds the chord to show for an action by taking its first binding that fits the context;
 * boundChordText puts it into words or gives the fallback.
 */
#include "app/keys/bound_chord.h"

#include "app/keys/keymap_center.h"

namespace tarnix {

std::optional<KeyChord> boundChord(std::string_view actionID, KeyContext context) {
    const Keymap& keymap = KeymapCenter::shared().keymap();
    const auto bound = keymap.bindings.find(actionID);
    if (bound == keymap.bindings.end()) return std::nullopt;
    const KeyAction* action = KeyAction::byID(actionID);
    for (const KeyBinding& binding : bound->second) {
        // An action the table lacks has no context to hold a binding to.
        if (binding.context == std::nullopt && action == nullptr) return binding.chord;
        // A binding without a context of its own takes the action's: for a stack action it is
        // passed over when the grid asks, and the next binding is tried.
        const KeyContext own = binding.context.value_or(action ? action->context : KeyContext::any);
        if (own == KeyContext::any || context == KeyContext::any || own == context) return binding.chord;
    }
    return std::nullopt;
}

QString boundChordText(std::string_view actionID, KeyContext context, const QString& fallback) {
    const std::optional<KeyChord> chord = boundChord(actionID, context);
    return chord ? chord->displayText() : fallback;
}

} // namespace tarnix
