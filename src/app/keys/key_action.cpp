/*
 * Holds the fixed table of actions that keys can be bound to, and the words for the contexts they
 * work in. The table is built once, on the first call of all(), and byID builds its index from it,
 * so the pointers byID gives out lead into that one table and stay valid while the program runs.
 * Other code refers to an action by its id text, as boundChord does, so changing an id here parts
 * the action from the bindings and look-ups that use the old one.
 */
#include "app/keys/key_action.h"

#include <map>

#include "domain/base/closed_set.h"

namespace tarnix {

std::string_view toText(KeyContext context) {
    // There is no default case, so a compiler can warn when a context is added without a word for
    // it.
    switch (context) {
    case KeyContext::any:
        return "any";
    case KeyContext::grid:
        return "grid";
    case KeyContext::viewer:
        return "viewer";
    case KeyContext::stack:
        return "stack";
    }
    // Reached only by a value that is none of the named contexts, such as one cast from a number.
    // It reads as the widest context, and the function has an answer on every path.
    return "any";
}

// The candidates come from allKeyContexts, not from the switch above, so a new context has to be
// in both to be written and read back. The answer is optional, so that text naming no context can
// be told from the word "any", which toText also gives for an unknown value.
std::optional<KeyContext> keyContextFromText(std::string_view text) { return caseFromText(allKeyContexts, text); }

const std::vector<KeyAction>& KeyAction::all() {
    // Short names for the context column, to keep each action on one line of the table.
    constexpr KeyContext any = KeyContext::any;
    constexpr KeyContext stack = KeyContext::stack;
    // Each row starts with the id, the title, the group and the context. The context is the one
    // boundChord uses for a binding that names none: such a binding of "stack.trimInEarlier" gives
    // no hint when the grid asks, while one of "stack.rename", whose context is any, gives it
    // everywhere. Ids must be unique, and a group must be spelled as in groups(). The last value
    // is true only for "note.voice", the action whose title says to hold the key.
    static const std::vector<KeyAction> table{
        {"search.focus", "Search field", "Find", any, true, false},
        {"search.save", "Save the search", "Find", any, true, false},
        {"search.showSaved", "Saved searches", "Find", any, true, false},
        {"shot.moreLike", "More like the selected shot", "Find", any, true, false},
        {"shot.reject", "Reject or unreject the shot and its takes", "Find", any, true, false},
        {"shot.takes", "Show every take of this setup", "Find", any, true, false},
        {"results.unit", "Results as moments or as whole clips", "Find", any, true, false},
        {"coverage.open", "Coverage", "Find", any, true, false},
        {"browse.results", "Results of the search", "Find", any, true, false},
        {"browse.day", "The day, every camera by recording time", "Find", any, true, false},
        {"browse.groups", "Shots that look alike", "Find", any, true, false},
        {"browse.people", "The people in the footage", "Find", any, true, false},
        {"browse.words", "Everything said, in order", "Find", any, true, false},
        {"browse.best", "The best of each part of the day", "Find", any, true, false},
        {"day.previousPart", "Previous part of the day", "Find", any, true, false},
        {"day.nextPart", "Next part of the day", "Find", any, true, false},
        {"day.previousDay", "Previous day", "Find", any, true, false},
        {"day.nextDay", "Next day", "Find", any, true, false},
        {"day.zoomIn", "Zoom in on the day", "Find", any, true, false},
        {"day.zoomOut", "Zoom out of the day", "Find", any, true, false},
        {"cull.start", "Cull these shots one at a time", "Keep", any, true, false},
        {"alternates.next", "Next take or angle", "Watch", any, true, false},
        {"alternates.previous", "Previous take or angle", "Watch", any, true, false},
        {"alternates.swap", "Swap the take or angle into the select", "Arrange", any, true, false},
        {"scope.toggle", "Projects", "Find", any, true, false},
        {"scope.widen", "Search this project or everything", "Find", any, true, false},
        {"rules.open", "Rules", "Find", any, true, false},
        {"labels.open", "Labels", "Find", any, true, false},
        {"people.open", "People", "Find", any, true, false},
        {"media.add", "Add media", "Find", any, true, false},
        // The file manager's name for what macOS calls the Finder.
        {"clip.reveal", "Show in File Manager", "Find", any, true, false},
        {"transport.playPause", "Play / pause", "Watch", any, true, false},
        {"transport.shuttleReverse", "Play backward, faster each press", "Watch", any, true, false},
        {"transport.stop", "Stop; hold with J or L to step or play slowly", "Watch", any, true, false},
        {"transport.shuttleForward", "Play forward, faster each press", "Watch", any, true, false},
        {"transport.stepBack", "One frame back", "Watch", any, true, false},
        {"transport.stepForward", "One frame forward", "Watch", any, true, false},
        {"transport.stepBackLarge", "Several frames back", "Watch", any, true, false},
        {"transport.stepForwardLarge", "Several frames forward", "Watch", any, true, false},
        {"transport.loop", "Loop the marked range", "Watch", any, true, false},
        {"clip.tag", "Tag this clip", "Watch", any, true, false},
        {"note.voice", "Voice note on this shot (hold)", "Watch", any, true, true},
        {"note.type", "Type a note on the marked range or shot", "Watch", any, true, false},
        {"note.edit", "Fix the note under the playhead", "Watch", any, true, false},
        {"note.delete", "Delete the note under the playhead", "Watch", any, true, false},
        {"mark.in", "Mark in", "Mark", any, true, false},
        {"mark.out", "Mark out", "Mark", any, true, false},
        {"mark.shot", "Mark the whole shot", "Mark", any, true, false},
        {"mark.clear", "Clear in and out", "Mark", any, true, false},
        {"mark.goToIn", "Go to in", "Mark", any, true, false},
        {"mark.goToOut", "Go to out", "Mark", any, true, false},
        {"stack.add", "Add to the target stack", "Keep", any, true, false},
        {"drawer.toggle", "Open or close the stack drawer", "Keep", any, true, false},
        {"focus.cycle", "Move focus between results, viewer and stack", "Keep", any, false, false},
        {"stack.pick", "Go to stack 1-9", "Keep", any, false, false},
        {"stack.new", "New stack", "Keep", any, true, false},
        {"project.new", "New project", "Keep", any, true, false},
        {"stack.deal", "Move the selection to stack 1-9", "Arrange", any, false, false},
        {"stack.reorderEarlier", "Move the selection earlier", "Arrange", stack, true, false},
        {"stack.reorderLater", "Move the selection later", "Arrange", stack, true, false},
        {"stack.trimInEarlier", "Trim in one frame earlier", "Arrange", stack, true, false},
        {"stack.trimInLater", "Trim in one frame later", "Arrange", stack, true, false},
        {"stack.trimOutEarlier", "Trim out one frame earlier", "Arrange", stack, true, false},
        {"stack.trimOutLater", "Trim out one frame later", "Arrange", stack, true, false},
        {"stack.trimInEarlierLarge", "Trim in several frames earlier", "Arrange", stack, true, false},
        {"stack.trimInLaterLarge", "Trim in several frames later", "Arrange", stack, true, false},
        {"stack.trimOutEarlierLarge", "Trim out several frames earlier", "Arrange", stack, true, false},
        {"stack.trimOutLaterLarge", "Trim out several frames later", "Arrange", stack, true, false},
        {"stack.rename", "Rename the stack", "Arrange", any, true, false},
        {"stack.remove", "Remove from the stack", "Arrange", stack, true, false},
        {"stack.claim", "Make the selection mine", "Arrange", stack, true, false},
        {"stack.preview", "Preview from this select", "Arrange", stack, true, false},
        {"stack.revealSource", "Back to the source shot", "Arrange", any, true, false},
        {"stack.export", "Export", "Arrange", any, true, false},
        {"area.library", "Library", "Window", any, true, false},
        {"area.cull", "Cull", "Window", any, true, false},
        {"area.story", "Story", "Window", any, true, false},
        {"window.fill", "Fill the window with the panel under the pointer", "Window", any, true, false},
        {"shortcuts.show", "Show the keyboard map", "Window", any, true, false},
        {"shortcuts.edit", "Keyboard shortcuts", "Window", any, true, false},
        {"edit.undo", "Undo", "Window", any, true, false},
        {"edit.redo", "Redo", "Window", any, true, false},
        {"general.back", "Close, stop playback, or collapse the drawer", "Window", any, false, false},
        {"list.move", "Move through results, selects and lanes", "Window", any, false, false},
        {"list.extend", "Extend the selection of selects", "Window", stack, false, false},
    };
    // The vector is const and never grows, which is what lets byID keep the addresses of its rows.
    return table;
}

const std::vector<std::string>& KeyAction::groups() {
    // The order has to be given apart from the table, because the rows of a group do not all stand
    // together there: "cull.start" of Keep lies among Find rows, and "alternates.swap" of Arrange
    // among Watch rows. A group word used in the table but absent here would be missed by code
    // that goes through this list.
    static const std::vector<std::string> order{"Find", "Watch", "Mark", "Keep", "Arrange", "Window"};
    return order;
}

const KeyAction* KeyAction::byID(std::string_view id) {
    // The transparent comparison std::less<> lets find take the string_view as it is, without
    // making a string for each look-up. Calling all() while the index is being built also finishes
    // the table first, so at exit the table outlives the index that points into it.
    static const std::map<std::string, const KeyAction*, std::less<>> index = [] {
        std::map<std::string, const KeyAction*, std::less<>> rows;
        // emplace leaves an existing entry alone, so if two rows had the same id the earlier one
        // would be found.
        for (const KeyAction& action : all()) rows.emplace(action.id, &action);
        return rows;
    }();
    const auto found = index.find(id);
    // An unknown id gives null, not an error, and callers have to check for it; boundChord takes
    // it to mean a binding with no action's context to fall back on.
    return found == index.end() ? nullptr : found->second;
}

} // namespace tarnix
