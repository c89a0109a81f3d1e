/*
 * Decides what a key press should do and which chord a menu item may show, leaving the caller to
 * act on the answer. routeKey can see one press twice, first as a shortcut override and then as a
 * key press, and input.keyEquivalent tells the two apart. What it ignores at the first stage can
 * still reach the menus or come back at the second.
 */
#include "app/keys/key_routing.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <algorithm>
#include <iterator>

namespace tarnix {

namespace {

using Modifiers = KeyChord::Modifiers;

// One character, a letter or a digit of any script.
bool oneLetterOrNumber(const QString& text) {
    // A QString counts UTF-16 units, so a letter beyond U+FFFF has size 2 and must be joined from
    // its surrogates.
    if (text.size() == 1) return text[0].isLetterOrNumber();
    if (text.size() == 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::isLetterOrNumber(QChar::surrogateToUcs4(text[0], text[1]));
    return false;
}

} // namespace

bool editsText(const QWidget* widget) {
    if (widget == nullptr) return false;
    if (qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QAbstractSpinBox*>(widget) != nullptr)
        return true;
    // A read-only text view takes no typing, so shortcuts keep working while it has the focus.
    if (const auto* edit = qobject_cast<const QTextEdit*>(widget)) return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(widget)) return !edit->isReadOnly();
    return false;
}

KeyRoute routeKey(const KeyChord& chord, KeyRouteInput input, const std::optional<QString>& characters,
                  const ActionLookup& lookup, const MenuChordLookup& menuChord) {
    using Kind = KeyRoute::Kind;
    if (input.typing) return {};
    const std::optional<std::string> action = lookup(chord, input.context);
    const bool hasCmd = chord.modifiers.has(Modifiers::cmd);
    if (input.overlayShown) {
        if (action && (*action == "general.back" || *action == "shortcuts.show" || *action == "search.focus"))
            return {Kind::perform, *action};
        // Menu commands still work over the map.
        return hasCmd ? KeyRoute{} : KeyRoute{Kind::swallow, {}};
    }
    if (!action) {
        // Shift is left out on purpose of the test, so a capital letter starts a query too. The
        // override stage is passed over, since the key press is still to come.
        const bool plain = !hasCmd && !chord.modifiers.has(Modifiers::opt) && !chord.modifiers.has(Modifiers::ctrl);
        if (!input.keyEquivalent && input.context == KeyContext::grid && plain && characters &&
            oneLetterOrNumber(*characters))
            return {Kind::typeIntoSearch, {}};
        return {};
    }
    if (!input.keyEquivalent) return {Kind::perform, *action};
    // If an action has "cmd+k" and "cmd+j" and its menu shows "cmd+k", that one is left to the
    // menu, while "cmd+j" is performed here. Performing both here would bypass the menu item.
    if (const std::optional<KeyChord> shown = menuChord(*action); shown && *shown == chord) return {};
    if (chord.modifiers.raw != 0) return {Kind::perform, *action};
    // A plain key reaches the key press, where it is performed; these three
    // would be taken by the focus chain or the lists first.
    if (chord.key == "esc" || chord.key == "down" || chord.key == "tab") return {Kind::perform, *action};
    return {};
}

std::optional<KeyChord> loopMenuChord(const Keymap& keymap, std::string_view actionID) {
    const auto bound = keymap.bindings.find(actionID);
    if (bound == keymap.bindings.end()) return std::nullopt;
    constexpr KeyContext panels[] = {KeyContext::grid, KeyContext::viewer, KeyContext::stack};
    const auto performsHere = [&](const KeyChord& chord, KeyContext context) {
        return Keymap::actionID(keymap, chord, context) == std::optional<std::string>(std::string(actionID));
    };
    // A binding for any must win in all three panels. If "k" is bound here without a limit and
    // another action has "k@grid", the grid lookup finds the other action, so "k" is passed over
    // and the next binding is tried.
    for (const KeyBinding& binding : bound->second) {
        const KeyContext context = KeyBinding::resolvedContext(binding.context, actionID);
        const bool qualifies = context == KeyContext::any
                                   ? std::all_of(std::begin(panels), std::end(panels),
                                                 [&](KeyContext panel) { return performsHere(binding.chord, panel); })
                                   : performsHere(binding.chord, context);
        if (qualifies) return binding.chord;
    }
    return std::nullopt;
}

} // namespace tarnix
