/*
 * Builds the working keymap from a chain of presets and the user's overrides, looks up actions by
 * chord, finds conflicts and stores the overrides in the settings. Data flows from JSON to binding
 * texts, and Keymap::resolve turns these into parsed bindings, with later layers replacing earlier
 * ones. Lookup and conflict search both use KeyBinding::resolvedContext, so they agree on where a
 * binding applies. Bad presets and override entries throw in decode and resolve, while unreadable
 * stored overrides count as none.
 */
#include "app/keys/keymap.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>
#include "app/kit/library_readings.h"
#include "domain/base/text.h"

namespace tarnix {

namespace {

constexpr char presetKey[] = "keymap.preset";
constexpr char overridesKey[] = "keymap.overrides";

// A value that is not a list of strings throws, so one bad entry fails the whole object. decode
// passes that on as a runtime_error.
BindingTexts bindingTexts(const nlohmann::json& object) {
    BindingTexts texts;
    for (const auto& [action, list] : object.items()) texts[action] = list.get<std::vector<std::string>>();
    return texts;
}

} // namespace

std::optional<StepSize> StepSize::parse(std::string_view text) {
    const std::string lower = lowercased(trimmedSpacesAndTabs(text));
    // Needs a number and a unit: "5f" gives 5 frames and "0.5S" half a second, while "f" alone and
    // "0f" are no step.
    if (lower.size() < 2) return std::nullopt;
    const std::string_view number = std::string_view(lower).substr(0, lower.size() - 1);
    if (lower.back() == 'f') {
        const std::optional<std::int64_t> count = wholeNumberFromText(number);
        if (count && *count > 0) return StepSize{Frames{*count}};
    } else if (lower.back() == 's') {
        const std::optional<double> seconds = numberFromText(number);
        // "inf" and "nan" read as numbers, and are no step.
        if (seconds && std::isfinite(*seconds) && *seconds > 0) return StepSize{Seconds{*seconds}};
    }
    return std::nullopt;
}

std::string KeyConflict::description() const {
    std::string joined;
    for (const std::string& action : actions) joined += (joined.empty() ? "" : " and ") + action;
    return binding.chord.displayText().toStdString() + " is both " + joined;
}

KeymapPreset KeymapPreset::decode(std::string_view json) {
    try {
        const nlohmann::json object = nlohmann::json::parse(json);
        if (!object.is_object()) throw std::runtime_error("not a JSON object");
        KeymapPreset preset;
        // at() throws when a field is missing, so format, id, name and bindings are required. For
        // inherits and largeStep, absent and null mean the same.
        preset.format = object.at("format").get<std::int64_t>();
        preset.id = object.at("id").get<std::string>();
        preset.name = object.at("name").get<std::string>();
        for (auto [key, field] : {std::pair{"inherits", &preset.inherits}, std::pair{"largeStep", &preset.largeStep}})
            if (object.contains(key) && !object.at(key).is_null()) *field = object.at(key).get<std::string>();
        const nlohmann::json& bindings = object.at("bindings");
        if (!bindings.is_object()) throw std::runtime_error("bindings is not an object");
        preset.bindings = bindingTexts(bindings);
        return preset;
    } catch (const nlohmann::json::exception& error) {
        throw std::runtime_error(error.what());
    }
}

Keymap Keymap::resolve(std::string_view presetID, const KeymapPresets& presets, const BindingTexts& overrides) {
    std::vector<const KeymapPreset*> chain;
    std::set<std::string, std::less<>> seen;
    // Collects the chosen preset first and its ancestors after it. The seen set ends a loop: if A
    // inherits B and B inherits A, the second visit to A throws.
    for (std::optional<std::string> id = std::string(presetID); id;) {
        if (seen.contains(*id)) throw KeymapError::inheritanceLoop(*id);
        const auto found = presets.find(*id);
        if (found == presets.end()) throw KeymapError::unknownPreset(*id);
        seen.insert(*id);
        chain.push_back(&found->second);
        id = found->second.inherits;
    }
    Keymap keymap{std::string(presetID), {}, {}};
    // Walks from the root ancestor to the chosen preset, so the nearest one wins. Each layer
    // replaces an action's whole list rather than adding to it, and an empty list leaves the
    // action without keys. A bad text in an ancestor throws even if a later layer replaces it.
    for (auto preset = chain.rbegin(); preset != chain.rend(); ++preset) {
        if (const std::optional<std::string>& step = (*preset)->largeStep) {
            const std::optional<StepSize> read = StepSize::parse(*step);
            if (!read) throw KeymapError::badKey("largeStep", *step);
            keymap.largeStep = *read;
        }
        for (const auto& [action, texts] : (*preset)->bindings) keymap.bindings[action] = parseBindings(action, texts);
    }
    for (const auto& [action, texts] : overrides) {
        // The row is needed here for customizable, which parseBindings does not check; presets
        // skip that test.
        const KeyAction* row = KeyAction::byID(action);
        if (!row) throw KeymapError::unknownAction(action);
        if (!row->customizable) throw KeymapError::fixed(action);
        keymap.bindings[action] = parseBindings(action, texts);
    }
    return keymap;
}

std::vector<KeyBinding> Keymap::parseBindings(std::string_view actionID, const std::vector<std::string>& texts) {
    if (!KeyAction::byID(actionID)) throw KeymapError::unknownAction(std::string(actionID));
    std::vector<KeyBinding> bindings;
    for (const std::string& text : texts) {
        const std::optional<KeyBinding> binding = KeyBinding::parse(text);
        if (!binding) throw KeymapError::badKey(std::string(actionID), text);
        bindings.push_back(*binding);
    }
    return bindings;
}

std::optional<std::string> Keymap::actionID(const Keymap& keymap, const KeyChord& chord, KeyContext context) {
    // A binding for exactly this context beats one for any, whatever their order. With "k@grid" on
    // one action and "k" for any on another, the grid gets the first and the viewer the second.
    std::optional<std::string> fallback;
    for (const auto& [action, bindings] : keymap.bindings)
        for (const KeyBinding& binding : bindings) {
            if (binding.chord != chord) continue;
            const KeyContext bound = KeyBinding::resolvedContext(binding.context, action);
            if (bound == context) return action;
            if (bound == KeyContext::any) fallback = action;
        }
    return fallback;
}

std::vector<KeyConflict> Keymap::allConflicts(const KeyBindings& bindings) {
    struct Entry {
        const std::string* action;
        const KeyBinding* binding;
    };
    // Grouping by key and modifier bits means only equal chords are paired. The entries point into
    // bindings, which must stay unchanged until the conflicts are copied out.
    std::map<std::pair<std::string, std::int64_t>, std::vector<Entry>> byChord;
    for (const auto& [action, list] : bindings)
        for (const KeyBinding& binding : list)
            byChord[{binding.chord.key, binding.chord.modifiers.raw}].push_back({&action, &binding});
    std::vector<KeyConflict> conflicts;
    for (const auto& [chord, entries] : byChord)
        for (std::size_t first = 0; first < entries.size(); ++first)
            for (std::size_t second = first + 1; second < entries.size(); ++second) {
                const Entry& a = entries[first];
                const Entry& b = entries[second];
                // Two bindings of one action do not conflict. Nor does one for any with one for
                // the grid, since actionID prefers the grid's. Three actions on one chord in one
                // context give three conflicts, one per pair.
                if (*a.action == *b.action) continue;
                if (KeyBinding::resolvedContext(a.binding->context, *a.action) !=
                    KeyBinding::resolvedContext(b.binding->context, *b.action))
                    continue;
                conflicts.push_back({*a.binding, {std::min(*a.action, *b.action), std::max(*a.action, *b.action)}});
            }
    // UTF-8 compared byte by byte orders as Unicode scalars do.
    std::stable_sort(conflicts.begin(), conflicts.end(),
                     [](const KeyConflict& a, const KeyConflict& b) { return a.description() < b.description(); });
    return conflicts;
}

std::vector<KeyConflict> Keymap::conflicts(const Keymap& keymap, std::string_view actionID,
                                           const std::vector<KeyBinding>& bindings) {
    // Tries the new bindings on a copy, in place of the action's present ones, so the keymap
    // itself stays as it was.
    KeyBindings changed = keymap.bindings;
    changed[std::string(actionID)] = bindings;
    std::vector<KeyConflict> involved;
    for (KeyConflict& conflict : allConflicts(changed))
        if (std::find(conflict.actions.begin(), conflict.actions.end(), actionID) != conflict.actions.end())
            involved.push_back(std::move(conflict));
    return involved;
}

BindingTexts readKeymapOverrides(QSettings& defaults) {
    const QByteArray data = defaults.value(overridesKey).toByteArray();
    // Unreadable overrides count as none.
    return emptyOnFailure([&] {
        // With nothing stored the data is empty, which is not valid JSON, so a first start takes
        // the failure path too.
        const nlohmann::json object = nlohmann::json::parse(data.toStdString());
        return object.is_object() ? bindingTexts(object) : BindingTexts();
    });
}

void saveKeymapOverrides(const std::string& presetID, const BindingTexts& overrides, QSettings& defaults) {
    defaults.setValue(presetKey, QString::fromStdString(presetID));
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [action, texts] : overrides) object[action] = texts;
    try {
        defaults.setValue(overridesKey, QByteArray::fromStdString(object.dump()));
    } catch (const nlohmann::json::exception&) {
        // Texts that are not UTF-8 cannot be written as JSON.
        defaults.remove(overridesKey);
    }
    defaults.sync();
}

} // namespace tarnix
