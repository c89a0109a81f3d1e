#pragma once

#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/keys/keymap.h"
#include "app/link/studio_link.h"

namespace tarnix {

// The keyboard state of the running application: the presets shipped in
// the resources, the current keymap (a preset with the user's overrides) and
// its link to the menu bar. Every reader of chords and every change of a
// binding goes through it. On the GUI thread.
class KeymapCenter {
public:
    // Loads the presets of the resources folder ("Keymaps/" first, then
    // the folder itself) and the choice stored in the user defaults, falling
    // back to "tarnix" without overrides, and to a preset without chords
    // when there is none; writes nothing.
    explicit KeymapCenter(const std::filesystem::path& resources);
    KeymapCenter(const KeymapCenter&) = delete;
    KeymapCenter& operator=(const KeymapCenter&) = delete;

    // The application's one center, made on first use from the resources
    // folder.
    static KeymapCenter& shared();

    // The keymap action ids of the menu bar's items, by their selectors.
    static const std::vector<std::pair<std::string, std::string>>& menuSelectorActions();

    const KeymapPresets& presets() const { return presets_; }
    const Keymap& keymap() const { return keymap_; }
    const BindingTexts& overrides() const { return overrides_; }

    // A menu with this property set true keys its items itself (the loop
    // menus): applying the keymap passes its items over.
    static constexpr char ownKeysProperty[] = "tarnix.ownKeys";

    // The menu that commit re-keys: the application's main menu.
    void setMainMenu(QMenu* menu) { mainMenu_ = menu; }
    // Gives the items of the table their chords, and takes the menu's own
    // shortcuts away from other items while the keymap uses the same chord.
    void applyToMenu(QMenu& menu);

    // Each of these changes nothing and answers the conflicts when there
    // are any, and throws KeymapError when the result does not resolve;
    // otherwise it commits.
    std::vector<KeyConflict> bind(const std::vector<KeyBinding>& bindings, std::string_view actionID);
    std::vector<KeyConflict> resetAction(std::string_view actionID);
    void resetAll();
    void selectPreset(std::string_view presetID);
    // Stores the state, re-keys the main menu and tells didChange.
    void commit();

    // The action the chord performs in the context, if any.
    std::optional<std::string> actionID(const KeyChord& chord, KeyContext context) const {
        return Keymap::actionID(keymap_, chord, context);
    }

    // The preset's name, or the id itself for one not loaded.
    std::string presetName(std::string_view presetID) const;
    // The title, with the large step in it for the two large steps
    // ("10 frames back").
    QString titleWithStep(const KeyAction& action) const;
    // The chord the menu bar shows for the action: its first binding for
    // any context with Ctrl or Super.
    std::optional<KeyChord> menuChord(std::string_view actionID) const;
    // Every chord of the action as one text ("Ctrl+1-9", "Space  K in
    // stack"); empty without chords.
    QString keysText(std::string_view actionID) const;

    // Told after every commit.
    StudioEvent<> didChange;

private:
    void take(Keymap keymap, BindingTexts overrides);

    KeymapPresets presets_;
    Keymap keymap_;
    BindingTexts overrides_;
    QPointer<QMenu> mainMenu_;
    // The selectors of the table that the last menu applied to holds.
    std::set<std::string, std::less<>> inMenu_;
    // The shortcut each other item was built with, when first met.
    std::map<const QAction*, QKeySequence> fixedKeys_;
};

} // namespace tarnix
