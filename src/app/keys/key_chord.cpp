/*
 * Converts key chords between stored texts, Qt key events and Qt shortcuts, and reads bindings,
 * which are chords with an optional "@" context. KeyChord::parse and KeyChord::fromEvent both
 * produce a lower-case key and modifier bits, so a stored chord can be compared with a pressed one
 * by ==. One table of named keys serves parsing, events and shortcuts alike. Input that cannot be
 * read gives nullopt, not an exception.
 */
#include "app/keys/key_chord.h"

#include <QChar>
#include <QKeyEvent>
#include <array>
#include <utility>

#include "domain/base/text.h"

namespace tarnix {

namespace {

using Modifiers = KeyChord::Modifiers;

// The named keys as Qt knows them, the one table both ways; the key names
// are those of the stored texts.
const std::array<std::pair<std::string_view, Qt::Key>, 26>& keyCodeNames() {
    // The names must be lower case, because parse lowers its input before comparing. "delete" is
    // Backspace; the Delete key is "forwarddelete".
    static const std::array<std::pair<std::string_view, Qt::Key>, 26> names{{
        {"left", Qt::Key_Left},
        {"right", Qt::Key_Right},
        {"up", Qt::Key_Up},
        {"down", Qt::Key_Down},
        {"space", Qt::Key_Space},
        {"return", Qt::Key_Return},
        {"tab", Qt::Key_Tab},
        {"esc", Qt::Key_Escape},
        {"delete", Qt::Key_Backspace},
        {"forwarddelete", Qt::Key_Delete},
        {"home", Qt::Key_Home},
        {"end", Qt::Key_End},
        {"pageup", Qt::Key_PageUp},
        {"pagedown", Qt::Key_PageDown},
        {"f1", Qt::Key_F1},
        {"f2", Qt::Key_F2},
        {"f3", Qt::Key_F3},
        {"f4", Qt::Key_F4},
        {"f5", Qt::Key_F5},
        {"f6", Qt::Key_F6},
        {"f7", Qt::Key_F7},
        {"f8", Qt::Key_F8},
        {"f9", Qt::Key_F9},
        {"f10", Qt::Key_F10},
        {"f11", Qt::Key_F11},
        {"f12", Qt::Key_F12},
    }};
    return names;
}

// Takes any letter case and several words for one flag, while text() writes one spelling:
// "Command+alt+k" comes back as "opt+cmd+k". An empty word is no modifier, so parse rejects "+k".
std::optional<std::int64_t> modifierFlag(std::string_view word) {
    const std::string lower = lowercased(word);
    if (lower == "cmd" || lower == "command") return Modifiers::cmd;
    if (lower == "shift") return Modifiers::shift;
    if (lower == "opt" || lower == "option" || lower == "alt") return Modifiers::opt;
    if (lower == "ctrl" || lower == "control") return Modifiers::ctrl;
    return std::nullopt;
}

// One grapheme has two boundaries, its start and its end. Counting bytes or scalars instead would
// reject a letter with a combining mark.
bool isOneCharacter(std::string_view text) {
    return !text.empty() && validUTF8(text) == text && graphemeBoundaries(text).size() == 2;
}

char32_t firstScalar(const std::string& text) {
    const QList<uint> scalars = QString::fromStdString(text).toUcs4();
    return scalars.isEmpty() ? 0 : char32_t(scalars.front());
}

// The reverse of the flag tests in fromEvent. The two must change together, or a menu would show
// another chord than its press yields.
Qt::KeyboardModifiers qtModifiers(Modifiers modifiers) {
    Qt::KeyboardModifiers flags;
    if (modifiers.has(Modifiers::cmd)) flags |= Qt::ControlModifier;
    if (modifiers.has(Modifiers::opt)) flags |= Qt::AltModifier;
    if (modifiers.has(Modifiers::shift)) flags |= Qt::ShiftModifier;
    if (modifiers.has(Modifiers::ctrl)) flags |= Qt::MetaModifier;
    return flags;
}

// Qt names a character key by its upper-case scalar; a key of several
// scalars (a letter with a combining mark) has no key code.
std::optional<Qt::Key> qtKey(const std::string& key) {
    // Names go first, since "tab" is several scalars and would fail the test below. For a plain
    // key, "k" (0x6B) becomes 0x4B, which is Qt::Key_K.
    for (const auto& [name, code] : keyCodeNames())
        if (name == key) return code;
    const QList<uint> scalars = QString::fromStdString(key).toUcs4();
    if (scalars.size() != 1) return std::nullopt;
    return Qt::Key(QChar::toUpper(scalars.front()));
}

} // namespace

const std::vector<std::string>& KeyChord::namedKeys() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> keys;
        for (const auto& [name, code] : keyCodeNames()) keys.emplace_back(name);
        return keys;
    }();
    return names;
}

std::optional<KeyChord> KeyChord::parse(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t plus = text.find('+', start);
        parts.push_back(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    // "cmd++" splits into "cmd", "", "": the last two parts are the plus key.
    const bool plusKey = parts.back().empty() && text.ends_with('+');
    const std::string key = plusKey ? std::string(1, '+') : std::string(parts.back());
    // A plus key uses up two parts, any other key one: "cmd++" has three parts and leaves one
    // modifier word. A text ending in a plus has at least two parts, so this cannot go below zero.
    const std::size_t wordCount = parts.size() - (plusKey ? 2 : 1);
    KeyChord chord;
    for (std::size_t index = 0; index < wordCount; ++index) {
        const std::optional<std::int64_t> flag = modifierFlag(parts[index]);
        if (!flag) return std::nullopt;
        chord.modifiers.raw |= *flag;
    }
    if (key.empty()) return std::nullopt;
    if (isOneCharacter(key)) {
        chord.key = lowercased(key);
        // A capital letter implies Shift, so "K" and "shift+k" read as the same chord.
        if (chord.key != key && QChar::isLetter(firstScalar(key))) chord.modifiers.raw |= Modifiers::shift;
        return chord;
    }
    const std::string name = lowercased(key);
    for (const std::string& named : namedKeys())
        if (named == name) {
            chord.key = name;
            return chord;
        }
    return std::nullopt;
}

std::string KeyChord::text() const {
    std::string text;
    if (modifiers.has(Modifiers::ctrl)) text += "ctrl+";
    if (modifiers.has(Modifiers::opt)) text += "opt+";
    if (modifiers.has(Modifiers::shift)) text += "shift+";
    if (modifiers.has(Modifiers::cmd)) text += "cmd+";
    return text + key;
}

QString KeyChord::displayText() const {
    if (const std::optional<QKeySequence> sequence = menuKeyEquivalent())
        return sequence->toString(QKeySequence::NativeText);
    // Qt writes the modifiers; the key it cannot name goes after them.
    const QString withA =
        QKeySequence(QKeyCombination(qtModifiers(modifiers), Qt::Key_A)).toString(QKeySequence::NativeText);
    // With cmd alone withA is "Ctrl+A"; dropping its last character leaves "Ctrl+" for the key to
    // follow.
    return withA.chopped(1) + QString::fromStdString(key).toUpper();
}

std::optional<KeyChord> KeyChord::fromEvent(const QKeyEvent& event) {
    KeyChord chord;
    const Qt::KeyboardModifiers flags = event.modifiers();
    if (flags & Qt::ControlModifier) chord.modifiers.raw |= Modifiers::cmd;
    if (flags & Qt::AltModifier) chord.modifiers.raw |= Modifiers::opt;
    if (flags & Qt::ShiftModifier) chord.modifiers.raw |= Modifiers::shift;
    if (flags & Qt::MetaModifier) chord.modifiers.raw |= Modifiers::ctrl;
    const int code = event.key();
    // The keypad's Enter is Return, and Shift with Tab arrives as Backtab.
    if (code == Qt::Key_Enter) {
        chord.key = "return";
        return chord;
    }
    if (code == Qt::Key_Backtab) {
        chord.key = "tab";
        chord.modifiers.raw |= Modifiers::shift;
        return chord;
    }
    // Has to come before the range test below, which would turn away the arrows and function keys.
    // It also makes the space bar "space" rather than a blank character.
    for (const auto& [name, named] : keyCodeNames())
        if (named == code) {
            chord.key = std::string(name);
            return chord;
        }
    // Qt's codes for keys without a character, such as a lone Shift (0x01000020), lie above the
    // last Unicode scalar, so pressing just a modifier is no chord.
    if (code <= 0 || code > 0x10FFFF || !QChar::isPrint(char32_t(code))) return std::nullopt;
    const char32_t scalar = QChar::toLower(char32_t(code));
    chord.key = QString::fromUcs4(&scalar, 1).toStdString();
    // Shift with K arrives as K and stays "k" with Shift, while "?" loses the Shift that typed it
    // and so equals a stored "?".
    if (!QChar::isLetter(char32_t(code))) chord.modifiers.raw &= ~Modifiers::shift;
    return chord;
}

std::optional<QKeySequence> KeyChord::menuKeyEquivalent() const {
    const std::optional<Qt::Key> code = qtKey(key);
    if (!code) return std::nullopt;
    return QKeySequence(QKeyCombination(qtModifiers(modifiers), *code));
}

std::optional<KeyBinding> KeyBinding::parse(std::string_view text) {
    // Leading "@" signs are skipped, so "@k@grid" reads like "k@grid": the chord "k", then the
    // context "grid".
    const std::size_t start = text.find_first_not_of('@');
    if (start == std::string_view::npos) return std::nullopt;
    text.remove_prefix(start);
    const std::size_t at = text.find('@');
    const std::optional<KeyChord> chord = KeyChord::parse(text.substr(0, at));
    if (!chord) return std::nullopt;
    KeyBinding binding{*chord, std::nullopt};
    // "k" and "k@" both leave the context empty, which later means the action's own.
    if (at == std::string_view::npos || at + 1 == text.size()) return binding;
    binding.context = keyContextFromText(text.substr(at + 1));
    if (!binding.context) return std::nullopt;
    return binding;
}

std::string KeyBinding::text() const {
    return context ? chord.text() + "@" + std::string(toText(*context)) : chord.text();
}

// An id missing from the action table counts as any, so callers need not check it first.
KeyContext KeyBinding::resolvedContext(std::optional<KeyContext> context, std::string_view actionID) {
    if (context) return *context;
    const KeyAction* action = KeyAction::byID(actionID);
    return action ? action->context : KeyContext::any;
}

// Modifiers are not looked at: "3" and "cmd+3" both give 3. "0" and "f1" give nothing.
std::optional<int> stackNumber(const KeyChord& chord) {
    if (chord.key.size() != 1 || chord.key[0] < '1' || chord.key[0] > '9') return std::nullopt;
    return chord.key[0] - '0';
}

} // namespace tarnix
