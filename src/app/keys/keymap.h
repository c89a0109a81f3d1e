#pragma once

#include <QSettings>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/keys/key_chord.h"
#include "app/keys/keymap_error.h"

namespace tarnix {

// How far the large steps of the transport and the trims move.
struct StepSize {
    struct Frames {
        std::int64_t count = 0;
        bool operator==(const Frames&) const = default;
    };
    struct Seconds {
        double value = 0;
        bool operator==(const Seconds&) const = default;
    };
    std::variant<Frames, Seconds> value = Seconds{1.0};

    bool operator==(const StepSize&) const = default;

    // "10f" (whole frames above 0) or "2s" (seconds above 0), trimmed of
    // blanks and read in any case; nothing for "0f", "1.5f", "2 s" or "12".
    static std::optional<StepSize> parse(std::string_view text);
};

// Two actions that one chord performs in the same context.
struct KeyConflict {
    // The first action's binding.
    KeyBinding binding;
    // The two action ids, in ascending order.
    std::vector<std::string> actions;

    bool operator==(const KeyConflict&) const = default;

    // "Ctrl+K is both search.focus and shot.reject"; lists of conflicts
    // are in the order of this text.
    std::string description() const;
};

// Action id to binding texts: the shape of a preset's bindings and of the
// user's overrides, each entry replacing the action's whole list.
using BindingTexts = std::map<std::string, std::vector<std::string>, std::less<>>;
// Action id to its bindings, in order.
using KeyBindings = std::map<std::string, std::vector<KeyBinding>, std::less<>>;

// One preset file.
struct KeymapPreset {
    std::int64_t format = 1;
    std::string id;
    std::string name;
    std::optional<std::string> inherits;
    std::optional<std::string> largeStep;
    BindingTexts bindings;

    bool operator==(const KeymapPreset&) const = default;

    // Throws a sentence naming the fault when the text is no preset.
    static KeymapPreset decode(std::string_view json);
};

using KeymapPresets = std::map<std::string, KeymapPreset, std::less<>>;

// Which chords perform which actions.
struct Keymap {
    // The preset asked for, not its ancestors.
    std::string presetID;
    KeyBindings bindings;
    StepSize largeStep;

    bool operator==(const Keymap&) const = default;

    // The preset's chain from its root ancestor down, then the overrides.
    // Throws KeymapError at the first fault; no partial keymap results.
    static Keymap resolve(std::string_view presetID, const KeymapPresets& presets, const BindingTexts& overrides);
    // Throws KeymapError (unknownAction, badKey).
    static std::vector<KeyBinding> parseBindings(std::string_view actionID, const std::vector<std::string>& texts);
    // A binding for the context wins over one for any; bindings for other
    // contexts never match.
    static std::optional<std::string> actionID(const Keymap& keymap, const KeyChord& chord, KeyContext context);
    static std::vector<KeyConflict> allConflicts(const KeyBindings& bindings);
    // The conflicts the action would take part in with these bindings.
    static std::vector<KeyConflict> conflicts(const Keymap& keymap, std::string_view actionID,
                                              const std::vector<KeyBinding>& bindings);
};

// The user's overrides under "keymap.overrides"; none when missing or
// unreadable.
BindingTexts readKeymapOverrides(QSettings& defaults);
// The preset id under "keymap.preset", the overrides as JSON under
// "keymap.overrides".
void saveKeymapOverrides(const std::string& presetID, const BindingTexts& overrides, QSettings& defaults);

} // namespace tarnix
