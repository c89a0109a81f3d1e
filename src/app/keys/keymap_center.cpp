/*
 * Loads the key presets, resolves the chosen one with the user's overrides, and carries the result
 * into menu shortcuts and display texts. A change runs one way: the new overrides are resolved
 * first, take() swaps keymap and overrides in together, and commit() stores them, re-keys the main
 * menu and notifies. Resolving throws before take() is entered, so a refused change leaves the
 * state as it was. menuChord() depends on an earlier applyToMenu(), which records the selectors it
 * found.
 */
#include "app/keys/keymap_center.h"

#include <QAction>
#include <QLocale>
#include <QMenu>
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/kit/responder_chain.h"
#include "app/kit/user_defaults.h"
#include "domain/base/log.h"
#include "media/embed/resource_bundle.h"

namespace tarnix {

namespace {

namespace fs = std::filesystem;

constexpr char defaultPreset[] = "tarnix";

const Logger& keymapLog() {
    static const Logger log("keymap", "com.tarnix.Tarnix");
    return log;
}

// The JSON files of one folder in name order; none for a missing folder.
std::vector<fs::path> jsonFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    // With an error code, a missing folder gives the end iterator instead of an exception, and a
    // failure midway ends the loop with the files found so far.
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        if (entry->path().extension() == ".json") files.push_back(entry->path());
    // Directory order is unspecified; sorting keeps the first-met rule of loadAll repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

KeymapPresets loadAll(const fs::path& resources) {
    static const std::set<std::string, std::less<>> names{"tarnix", "premiere", "final-cut", "resolve"};
    std::vector<fs::path> files = jsonFiles(resources / "Keymaps");
    for (fs::path& file : jsonFiles(resources)) files.push_back(std::move(file));
    KeymapPresets presets;
    for (const fs::path& file : files) {
        // The file name decides whether a file is read, the id inside it where it is stored:
        // "final-cut.json" passes, any other JSON lying in the resources is skipped.
        if (!names.contains(file.stem().string())) continue;
        // One try for each file, so a preset that cannot be read or decoded is logged and the rest
        // still load.
        try {
            std::ifstream in(file, std::ios::binary);
            if (!in) throw std::runtime_error("cannot be read");
            std::ostringstream text;
            text << in.rdbuf();
            KeymapPreset preset = KeymapPreset::decode(text.str());
            // The first met wins: a file of "Keymaps" over one at the root.
            presets.try_emplace(preset.id, std::move(preset));
        } catch (const std::exception& error) {
            keymapLog().error("keymap " + file.filename().string() + ": " + error.what());
        }
    }
    return presets;
}

// The chord as the standard items' shortcuts are compared with it.
QKeyCombination combination(const QKeySequence& sequence) {
    // Needs a non-empty sequence and looks at its first chord only. Dropping the keypad flag makes
    // a digit on the keypad equal to the same digit on the main keys.
    return QKeyCombination(sequence[0].keyboardModifiers() & ~Qt::KeypadModifier, sequence[0].key());
}

// Depth first: a submenu's items come before the item that opens it. That opening item and
// separators are visited too, so a visitor has to sort them out itself.
template <class Visit>
void walk(QMenu& menu, const Visit& visit) {
    for (QAction* item : menu.actions()) {
        if (QMenu* submenu = item->menu()) walk(*submenu, visit);
        visit(*item);
    }
}

// Items whose menu gives them their keys itself.
bool keyedByItsMenu(const QAction& item) {
    // An action can sit in several menus or widgets; one marked holder is enough. An unset
    // property reads as false.
    for (const QObject* holder : item.associatedObjects())
        if (holder->property(KeymapCenter::ownKeysProperty).toBool()) return true;
    return false;
}

bool hasCommandOrControl(const KeyChord& chord) {
    return chord.modifiers.has(KeyChord::Modifiers::cmd) || chord.modifiers.has(KeyChord::Modifiers::ctrl);
}

} // namespace

KeymapCenter::KeymapCenter(const fs::path& resources) : presets_(loadAll(resources)) {
    const std::unique_ptr<QSettings> defaults = userDefaults();
    const std::string presetID = defaults->value("keymap.preset", defaultPreset).toString().toStdString();
    const BindingTexts stored = readKeymapOverrides(*defaults);
    // resolve() runs before take() is entered, so a throw here leaves the members empty for the
    // fallback below.
    try {
        take(Keymap::resolve(presetID, presets_, stored), stored);
        return;
    } catch (const KeymapError&) {
        // A preset gone or overrides that no longer fit: the default, until
        // the next change writes it.
    }
    try {
        take(Keymap::resolve(defaultPreset, presets_, {}), {});
    } catch (const KeymapError&) {
        keymapLog().fault("no keymap presets in the bundle");
        // A preset with no parent, large step or bindings, so the center still holds a usable
        // keymap in which no chord performs anything.
        KeymapPresets standBy{{"empty", KeymapPreset{1, "empty", "", std::nullopt, std::nullopt, {}}}};
        take(Keymap::resolve("empty", standBy, {}), {});
    }
}

KeymapCenter& KeymapCenter::shared() {
    static KeymapCenter center(resourceBundle());
    return center;
}

// Each row is action id, then selector. applyToMenu() turns the table round to look up by
// selector, where a repeated selector would leave only its last row in force; menuChord() scans it
// by action id and takes the first row.
const std::vector<std::pair<std::string, std::string>>& KeymapCenter::menuSelectorActions() {
    static const std::vector<std::pair<std::string, std::string>> table{
        {"search.focus", "focusSearch"},
        {"media.add", "addMedia"},
        {"project.new", "newProject"},
        {"stack.new", "newStack"},
        {"stack.export", "exportStack"},
        {"clip.reveal", "revealInFinder"},
        {"shortcuts.show", "toggleShortcuts"},
        {"shortcuts.edit", "editShortcuts"},
        {"drawer.toggle", "toggleDrawer"},
        {"window.fill", "toggleMaximized"},
        {"area.library", "showLibrary"},
        {"area.cull", "showCull"},
        {"area.story", "showStory"},
        {"scope.toggle", "toggleScope"},
        {"scope.widen", "widenScope"},
        {"rules.open", "openRules"},
        {"labels.open", "openLabels"},
        {"people.open", "openPeople"},
        {"search.save", "saveSearch"},
        {"search.showSaved", "showSavedSearches"},
        {"results.unit", "toggleResultUnit"},
        {"browse.results", "showResultsView"},
        {"browse.day", "showDayView"},
        {"browse.groups", "showGroupsView"},
        {"browse.people", "showPeopleView"},
        {"browse.words", "showWordsView"},
        {"browse.best", "showBestView"},
        {"day.previousPart", "previousPart"},
        {"day.nextPart", "nextPart"},
        {"day.previousDay", "previousDay"},
        {"day.nextDay", "nextDay"},
        {"day.zoomIn", "zoomDayIn"},
        {"day.zoomOut", "zoomDayOut"},
        {"edit.undo", "undo"},
        {"edit.redo", "redo"},
    };
    return table;
}

// The two belong together: the keymap must be the one resolved from these overrides, as later
// changes start from a copy of them.
void KeymapCenter::take(Keymap keymap, BindingTexts overrides) {
    keymap_ = std::move(keymap);
    overrides_ = std::move(overrides);
}

void KeymapCenter::applyToMenu(QMenu& menu) {
    std::map<std::string, std::string, std::less<>> actionOf;
    for (const auto& [action, name] : menuSelectorActions()) actionOf[name] = action;
    // This pass has to finish before the next one, because menuChord() answers nothing for a
    // selector that is not in inMenu_.
    inMenu_.clear();
    walk(menu, [&](QAction& item) {
        if (const std::string name = selector(item); actionOf.contains(name)) inMenu_.insert(name);
    });
    walk(menu, [&](QAction& item) {
        const auto keyed = actionOf.find(selector(item));
        if (keyed == actionOf.end()) return;
        const std::optional<KeyChord> chord = menuChord(keyed->second);
        const std::optional<QKeySequence> shortcut = chord ? chord->menuKeyEquivalent() : std::nullopt;
        // An empty sequence clears the chord an item had under the previous keymap when the action
        // no longer has one for the menu.
        item.setShortcut(shortcut.value_or(QKeySequence()));
    });
    // Collects the Ctrl and Super chords of all actions in every context, not just those shown in
    // the menu, so that a fixed item gives way to a chord bound in a single context as well.
    std::set<int> taken;
    for (const KeyAction& action : KeyAction::all()) {
        const auto bound = keymap_.bindings.find(action.id);
        if (bound == keymap_.bindings.end()) continue;
        for (const KeyBinding& binding : bound->second)
            if (hasCommandOrControl(binding.chord))
                if (const std::optional<QKeySequence> sequence = binding.chord.menuKeyEquivalent())
                    taken.insert(combination(*sequence).toCombined());
    }
    walk(menu, [&](QAction& item) {
        if (actionOf.contains(selector(item)) || item.menu() != nullptr || item.isSeparator() || keyedByItsMenu(item))
            return;
        // try_emplace records the shortcut on the first visit only; later visits read that record
        // even while the item's own shortcut is cleared. An item built with Ctrl+K loses it while
        // the keymap uses Ctrl+K and gets it back at the first apply after the chord is free.
        const QKeySequence remembered = fixedKeys_.try_emplace(&item, item.shortcut()).first->second;
        if (remembered.isEmpty()) return;
        item.setShortcut(taken.contains(combination(remembered).toCombined()) ? QKeySequence() : remembered);
    });
}

std::vector<KeyConflict> KeymapCenter::bind(const std::vector<KeyBinding>& bindings, std::string_view actionID) {
    std::vector<KeyConflict> conflicts = Keymap::conflicts(keymap_, actionID, bindings);
    if (!conflicts.empty()) return conflicts;
    std::vector<std::string> texts;
    for (const KeyBinding& binding : bindings) texts.push_back(binding.text());
    // Edited as a copy, since resolve() may still throw. An empty list of bindings is stored as an
    // entry of its own, which replaces the preset's list with nothing; resetAction() is what
    // brings the preset's list back.
    BindingTexts changed = overrides_;
    changed[std::string(actionID)] = std::move(texts);
    Keymap resolved = Keymap::resolve(keymap_.presetID, presets_, changed);
    take(std::move(resolved), std::move(changed));
    commit();
    return {};
}

std::vector<KeyConflict> KeymapCenter::resetAction(std::string_view actionID) {
    BindingTexts changed = overrides_;
    // Found first and erased by iterator, because erasing a map entry by string_view needs C++23.
    // Without an override the rest still runs and commits.
    if (const auto found = changed.find(actionID); found != changed.end()) changed.erase(found);
    Keymap resolved = Keymap::resolve(keymap_.presetID, presets_, changed);
    std::vector<KeyConflict> conflicts;
    // The preset's chord may have gone to another action meanwhile. If search.focus was moved off
    // Ctrl+K and shot.reject then given it, resetting search.focus is refused with that conflict.
    // Conflicts between other actions do not block the reset.
    for (KeyConflict& conflict : Keymap::allConflicts(resolved.bindings))
        if (std::find(conflict.actions.begin(), conflict.actions.end(), actionID) != conflict.actions.end())
            conflicts.push_back(std::move(conflict));
    if (!conflicts.empty()) return conflicts;
    take(std::move(resolved), std::move(changed));
    commit();
    return {};
}

void KeymapCenter::resetAll() {
    take(Keymap::resolve(keymap_.presetID, presets_, {}), {});
    commit();
}

// The overrides do not carry over to the new preset: they are dropped here and the empty set is
// stored by commit().
void KeymapCenter::selectPreset(std::string_view presetID) {
    take(Keymap::resolve(presetID, presets_, {}), {});
    commit();
}

// Listeners are told last, so they find the settings written and the menu already re-keyed.
// mainMenu_ is null before a menu is set and after it is destroyed; the menu step is then skipped.
void KeymapCenter::commit() {
    saveKeymapOverrides(keymap_.presetID, overrides_, *userDefaults());
    if (mainMenu_) applyToMenu(*mainMenu_);
    didChange();
}

std::string KeymapCenter::presetName(std::string_view presetID) const {
    const auto found = presets_.find(presetID);
    return found == presets_.end() ? std::string(presetID) : found->second.name;
}

QString KeymapCenter::titleWithStep(const KeyAction& action) const {
    const bool back = action.id == "transport.stepBackLarge";
    if (!back && action.id != "transport.stepForwardLarge") return QString::fromStdString(action.title);
    QString step;
    if (const auto* frames = std::get_if<StepSize::Frames>(&keymap_.largeStep.value))
        step = QString::number(frames->count) + " frames ";
    else if (const double seconds = std::get<StepSize::Seconds>(keymap_.largeStep.value).value; seconds == 1.0)
        step = "1 second ";
    else
        step = QLocale().toString(seconds) + " seconds ";
    return step + (back ? "back" : "forward");
}

std::optional<KeyChord> KeymapCenter::menuChord(std::string_view actionID) const {
    const auto& table = menuSelectorActions();
    const auto row =
        std::find_if(table.begin(), table.end(), [&](const auto& entry) { return entry.first == actionID; });
    if (row == table.end() || !inMenu_.contains(row->second)) return std::nullopt;
    const auto bound = keymap_.bindings.find(actionID);
    if (bound == keymap_.bindings.end()) return std::nullopt;
    // List order decides. With K first and Ctrl+K second, both for any context, the answer is
    // Ctrl+K; a chord limited to one context is passed over, as a menu shortcut is not tied to a
    // context.
    for (const KeyBinding& binding : bound->second)
        if (KeyBinding::resolvedContext(binding.context, actionID) == KeyContext::any &&
            hasCommandOrControl(binding.chord))
            return binding.chord;
    return std::nullopt;
}

QString KeymapCenter::keysText(std::string_view actionID) const {
    const auto bound = keymap_.bindings.find(actionID);
    if (bound == keymap_.bindings.end() || bound->second.empty()) return {};
    const std::vector<KeyBinding>& bindings = bound->second;
    std::vector<const KeyBinding*> digits;
    for (const KeyBinding& binding : bindings)
        if (binding.chord.key.size() == 1 && binding.chord.key[0] >= '0' && binding.chord.key[0] <= '9')
            digits.push_back(&binding);
    // Nine digit bindings with equal modifiers collapse into one range such as "Ctrl+1-9". With
    // eight, or with one modifier differing, each chord is listed below.
    if (digits.size() == 9 && std::all_of(digits.begin(), digits.end(), [&](const KeyBinding* digit) {
            return digit->chord.modifiers == digits.front()->chord.modifiers;
        }))
        return KeyChord{"1", digits.front()->chord.modifiers}.displayText() + "-9";

    const KeyAction* action = KeyAction::byID(actionID);
    // Groups the contexts under each distinct chord; a vector keeps the chords in binding order,
    // which a map would not.
    std::vector<std::pair<KeyChord, std::set<KeyContext>>> chords;
    for (const KeyBinding& binding : bindings) {
        auto found =
            std::find_if(chords.begin(), chords.end(), [&](const auto& entry) { return entry.first == binding.chord; });
        if (found == chords.end()) found = chords.insert(chords.end(), {binding.chord, {}});
        found->second.insert(KeyBinding::resolvedContext(binding.context, actionID));
    }
    QStringList texts;
    for (const auto& [chord, contexts] : chords) {
        QString text = chord.displayText();
        const bool customizable = action == nullptr || action->customizable;
        const KeyContext own = action ? action->context : KeyContext::any;
        // The context is named only when it tells the reader something: a chord bound in two
        // contexts, in any, or in the action's own stands bare. An unknown action counts as
        // customizable with no context of its own.
        if (customizable && contexts.size() == 1 && *contexts.begin() != KeyContext::any && *contexts.begin() != own) {
            const std::string_view name = toText(*contexts.begin());
            text += " in " + QString::fromUtf8(name.data(), qsizetype(name.size()));
        }
        texts << text;
    }
    return texts.join("  ");
}

} // namespace tarnix
