#pragma once

#include <QKeySequence>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/keys/key_action.h"

class QKeyEvent;

namespace tarnix {

// A key with modifier flags. The stored texts keep the keyboard model's
// words ("shift+cmd+k"), which map onto this desktop as cmd = Ctrl,
// opt = Alt, shift = Shift and ctrl = Super (Qt's Meta); what a person reads
// is in the desktop's words ("Ctrl+Shift+K").
struct KeyChord {
    struct Modifiers {
        std::int64_t raw = 0;
        static constexpr std::int64_t cmd = 1;
        static constexpr std::int64_t shift = 2;
        static constexpr std::int64_t opt = 4;
        static constexpr std::int64_t ctrl = 8;

        bool has(std::int64_t flag) const { return (raw & flag) != 0; }
        bool operator==(const Modifiers&) const = default;
    };

    // One character (one grapheme), or one of namedKeys(); lower case when
    // read by parse.
    std::string key;
    Modifiers modifiers;

    bool operator==(const KeyChord&) const = default;

    // The 26 key names: "left" ... "pagedown", "f1" to "f12".
    static const std::vector<std::string>& namedKeys();

    // Nothing for a text that is no chord; no spaces are trimmed.
    static std::optional<KeyChord> parse(std::string_view text);
    // The stored and printed form: "ctrl+", "opt+", "shift+", "cmd+" in
    // this order, then the key ("shift+cmd+k", "cmd++", "space").
    std::string text() const;
    // What menus, hints and the editor show: "Ctrl+Shift+K".
    QString displayText() const;

    // The chord of a key press, or nothing for a press of no key it knows.
    // Shift stays with letters and named keys only: the shifted character
    // is itself the key (Shift with "/" gives "?").
    static std::optional<KeyChord> fromEvent(const QKeyEvent& event);
    // The chord as a menu item's shortcut; nothing for a key Qt cannot
    // name in one key code.
    std::optional<QKeySequence> menuKeyEquivalent() const;
};

// The stack number of a "stack.pick" or "stack.deal" chord: its digit key,
// 1 to 9; nothing for any other key.
std::optional<int> stackNumber(const KeyChord& chord);

// A chord, limited to one context or not.
struct KeyBinding {
    KeyChord chord;
    // None: the action's own context.
    std::optional<KeyContext> context;

    bool operator==(const KeyBinding&) const = default;

    // Nothing for an unreadable text ("k@Grid", "k@grid@x", "@").
    static std::optional<KeyBinding> parse(std::string_view text);
    // The chord text, with "@" and the context when it has one.
    std::string text() const;

    // The binding's own context, else the action's, else any.
    static KeyContext resolvedContext(std::optional<KeyContext> context, std::string_view actionID);
};

} // namespace tarnix
