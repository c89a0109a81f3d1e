#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "app/keys/key_chord.h"
#include "app/keys/key_routing.h"
#include "domain/search/result_order.h"

class QKeyEvent;
class QString;

namespace tarnix {

class ExportBanner;
class MainViewDrawer;
class MainViewMaximize;
class MainViewShortcuts;
class MainViewState;
class QueryField;
class ViewerController;
class VoiceNoteFlow;
class WorkSurface;

// Turns the key presses of a work area into the keymap's actions: routes a
// chord by the panel that has the keys, runs what each action does here
// (the window's panels install theirs as they come), and holds the keys of
// actions that act at the press and again at the release.
class MainViewKeys {
public:
    // What the keys ask of the flows the work area makes after them: the
    // cull pass, asked first for every action while it runs (true when it
    // took it); closing an open look-alike group (true when one was open);
    // shutting the drawer as its toggle does.
    struct LaterFlows {
        std::function<bool(const std::string& actionID, const std::string& key)> cullPassTakes;
        std::function<bool()> closeOpenGroup;
        std::function<void()> shutDrawer;
    };

    // The widgets and the flow by their slots in the work area, each empty
    // until it is made: the query field, which typing on the grid starts a
    // query in; the export banner and the viewer, which "general.back"
    // dismisses or ends a stack preview of, and the voice note being
    // dictated, which it discards.
    MainViewKeys(QueryField* const& queryField, ExportBanner* const& exportBanner, ViewerController* const& viewer,
                 VoiceNoteFlow* const& voiceNotes, const MainViewState& state, MainViewShortcuts& shortcuts,
                 MainViewDrawer& drawer, MainViewMaximize& maximize, WorkSurface& surface, LaterFlows later)
        : queryField_(queryField), exportBanner_(exportBanner), viewer_(viewer), voiceNotes_(voiceNotes), state_(state),
          shortcuts_(shortcuts), drawer_(drawer), maximize_(maximize), surface_(surface), later_(std::move(later)) {}

    // A key press, from the key press itself or from its shortcut override
    // (keyEquivalent); true when it was used.
    bool handleKeyDown(const QKeyEvent& event, bool keyEquivalent);
    // The key view's press and shortcut override: a shortcut override this
    // view took is run on the key press that follows it.
    bool keyDown(const QKeyEvent& key);
    bool keyEquivalent(const QKeyEvent& key);
    // Ends the held action of the released key; true when it was used.
    bool releaseHeldKey(const QKeyEvent& event);
    // Runs the action for the chord; false when it did not apply. The menus
    // that run actions call it with a key event made for the chord.
    bool performAction(const std::string& actionID, const KeyChord& chord, const QKeyEvent& event);
    // "general.back": the first of these that applies, false when none
    // does: closes the keyboard map, hides the export banner, restores a
    // panel filling the window, discards a voice note being dictated, ends
    // a stack preview, closes an open look-alike group, drops the query's
    // last shot word while the grid has the keys, shuts the drawer.
    bool goBack();
    // Drops the query's last "like:" or "takes:" word and searches again;
    // false when it has none.
    bool dropShotToken();
    // The Sort Results items: the query's sort words give way to the
    // order's (best names none), the keys go to the query field and the
    // query is searched again.
    void sortResults(ResultOrder order);

    // What an action does here, by its id. An action without one does
    // nothing (false).
    using ActionHandler = std::function<bool(const KeyChord& chord, const QKeyEvent& event)>;
    void setActionHandler(const std::string& actionID, ActionHandler handler);
    // An action performed while its key is held: pressed once however long
    // the key repeats, released once (release answers whether it was used).
    struct HeldAction {
        std::function<void()> press;
        std::function<bool()> release;
    };
    void setHeldAction(const std::string& actionID, HeldAction action);
    // Key name to the action its key holds down.
    const std::map<std::string, std::string, std::less<>>& heldKeys() const { return heldKeys_; }
    // False after Return in the query field, until another key is used: a
    // Return then adds nothing to the stack.
    bool returnAddsArmed = true;
    // The story area's coverage keys on the grid, once the coverage sheet
    // is there: true when it took the chord.
    std::function<bool(const KeyChord& chord)> storyKeys;

private:
    KeyRoute routeOf(const KeyChord& chord, const QKeyEvent& event, bool keyEquivalent) const;
    bool act(const KeyRoute& route, const KeyChord& chord, const QKeyEvent& event);
    void typeIntoSearch(const QString& characters);

    QueryField* const& queryField_;
    ExportBanner* const& exportBanner_;
    ViewerController* const& viewer_;
    VoiceNoteFlow* const& voiceNotes_;
    const MainViewState& state_;
    MainViewShortcuts& shortcuts_;
    MainViewDrawer& drawer_;
    MainViewMaximize& maximize_;
    WorkSurface& surface_;
    LaterFlows later_;
    std::map<std::string, ActionHandler, std::less<>> handlers_;
    std::map<std::string, HeldAction, std::less<>> heldActions_;
    std::map<std::string, std::string, std::less<>> heldKeys_;
    std::optional<std::pair<KeyChord, KeyRoute>> pendingRoute_;
};

} // namespace tarnix
