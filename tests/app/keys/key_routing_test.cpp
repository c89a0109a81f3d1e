/*
 * Drives the decision about a key press as a plain function, with no window or real keymap:
 * `routeKey` gets a chord, the typed characters, the state of the window and two lookups, and
 * answers with a kind and perhaps an action. The lookups are small fakes, so each expected route
 * can be traced by reading the tables. The last test leaves routing and asks the shared keymap
 * center which chord of an action applies in a context.
 */
#include <gtest/gtest.h>

#include <map>

#include "app/keys/bound_chord.h"
#include "app/keys/key_routing.h"
#include "keys_fixture.h"

namespace tarnix {
namespace {

using Kind = KeyRoute::Kind;

// A keymap small enough to read: the chords of the routing rules, all in
// any context but for a letter bound in the viewer only.
std::optional<std::string> lookup(const KeyChord& chord, KeyContext context) {
    // Entries have to be spelled the way `KeyChord::text()` writes a chord, or they are never
    // found. The context plays no part in this table, so x is bound in the grid and the viewer
    // alike.
    static const std::map<std::string, std::string> bound{
        {"esc", "general.back"}, {"cmd+?", "shortcuts.show"},     {"/", "search.focus"},   {"cmd+f", "search.focus"},
        {"x", "shot.reject"},    {"cmd+o", "media.add"},          {"opt+2", "browse.day"}, {"down", "list.move"},
        {"tab", "focus.cycle"},  {"space", "transport.playPause"}};
    // Anywhere else i falls through to the table, which lacks it, and so counts as unbound: in the
    // grid it starts a query.
    if (chord.text() == "i" && context == KeyContext::viewer) return "mark.in";
    const auto found = bound.find(chord.text());
    return found == bound.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// The menu bar shows Ctrl+F for the search.
std::optional<KeyChord> menuChord(const std::string& action) {
    // The search has two chords, and only this one belongs to the menu; / must not be mistaken for
    // it.
    if (action == "search.focus") return KeyChord::parse("cmd+f");
    return std::nullopt;
}

TEST(KeyRouting, DecidesEachPressByTheRulesInOrder) {
    struct Case {
        const char* chord;
        std::optional<QString> characters;
        KeyRouteInput input;
        KeyRoute expected;
    };
    // The flags are, in order, typing in a text field, the overlay being shown, and the press
    // arriving as a key equivalent.
    const KeyRouteInput grid{false, false, false, KeyContext::grid};
    const KeyRouteInput typing{true, false, false, KeyContext::grid};
    const KeyRouteInput overlay{false, true, false, KeyContext::grid};
    const KeyRouteInput equivalent{false, false, true, KeyContext::grid};
    const KeyRouteInput viewer{false, false, false, KeyContext::viewer};
    const Case cases[] = {
        // Text fields keep every key and every key equivalent.
        {"esc", std::nullopt, typing, {}},
        {"cmd+f", std::nullopt, {true, false, true, KeyContext::grid}, {}},
        {"a", "a", typing, {}},
        // Over the map: its way out, the map's own chord and the search.
        {"esc", std::nullopt, overlay, {Kind::perform, "general.back"}},
        {"cmd+?", "?", overlay, {Kind::perform, "shortcuts.show"}},
        {"/", "/", overlay, {Kind::perform, "search.focus"}},
        {"x", "x", overlay, {Kind::swallow, {}}},
        {"q", "q", overlay, {Kind::swallow, {}}},
        {"cmd+o", "o", overlay, {}},
        {"cmd+q", "q", overlay, {}},
        // Unbound in the grid: a letter or digit starts a query.
        {"a", "a", grid, {Kind::typeIntoSearch, {}}},
        {"shift+a", "A", grid, {Kind::typeIntoSearch, {}}},
        {"7", "7", grid, {Kind::typeIntoSearch, {}}},
        {"opt+a", "å", grid, {}},
        {"ctrl+a", "a", grid, {}},
        {"cmd+a", "a", grid, {}},
        {"a", "a", viewer, {}},
        {"a", "a", equivalent, {}},
        {"!", "!", grid, {}},
        {"f5", std::nullopt, grid, {}},
        // Bound, from the key press.
        {"x", "x", grid, {Kind::perform, "shot.reject"}},
        {"i", "i", viewer, {Kind::perform, "mark.in"}},
        {"i", "i", grid, {Kind::typeIntoSearch, {}}},
        // Bound, from the shortcut override: the menu's own chord is left
        // to the menu, other modified chords and three plain keys run.
        {"cmd+f", "f", equivalent, {}},
        {"cmd+o", "o", equivalent, {Kind::perform, "media.add"}},
        {"opt+2", "2", equivalent, {Kind::perform, "browse.day"}},
        {"esc", std::nullopt, equivalent, {Kind::perform, "general.back"}},
        {"down", std::nullopt, equivalent, {Kind::perform, "list.move"}},
        {"tab", std::nullopt, equivalent, {Kind::perform, "focus.cycle"}},
        {"x", "x", equivalent, {}},
        {"space", " ", equivalent, {}},
        {"/", "/", equivalent, {}},
    };
    for (const Case& each : cases) {
        const KeyChord chord = *KeyChord::parse(each.chord);
        // As an equivalent, cmd+f finds search.focus and is that action's menu chord, so it is
        // left alone. cmd+o finds media.add, which has no menu chord, and runs. / finds
        // search.focus too and differs from the menu chord, but it has no modifier and is not esc,
        // down or tab, so it waits for the key press.
        const KeyRoute route = routeKey(chord, each.input, each.characters, lookup, menuChord);
        EXPECT_EQ(route.kind, each.expected.kind)
            << each.chord << " typing " << each.input.typing << " overlay " << each.input.overlayShown << " equivalent "
            << each.input.keyEquivalent;
        EXPECT_EQ(route.action, each.expected.action) << each.chord;
    }
}

TEST(KeyRouting, OneCharacterOfAnyScriptStartsAQuery) {
    const KeyRouteInput grid{false, false, false, KeyContext::grid};
    const auto route = [&](const QString& characters) {
        // q is unbound in the table, so the characters alone decide the outcome.
        return routeKey(*KeyChord::parse("q"), grid, characters, lookup, menuChord).kind;
    };
    EXPECT_EQ(route("ж"), Kind::typeIntoSearch);
    // This letter lies beyond U+FFFF and takes two UTF-16 units, so its `QString` is as long as
    // "ab", which is refused below. Characters have to be counted as code points, not by `size()`.
    EXPECT_EQ(route(QString::fromUcs4(U"\U0001D400")), Kind::typeIntoSearch);
    EXPECT_EQ(route("ab"), Kind::ignore);
    EXPECT_EQ(route(""), Kind::ignore);
    EXPECT_EQ(route(" "), Kind::ignore);
}

TEST(BoundChord, TakesTheFirstBindingThatAppliesInTheContext) {
    testing::TarnixKeymap keymap;
    keymap.bind("mark.in", {"i@viewer"});
    EXPECT_EQ(boundChord("mark.in", KeyContext::grid), std::nullopt);
    EXPECT_EQ(boundChord("mark.in", KeyContext::viewer), KeyChord::parse("i"));
    // Asking for any context accepts a binding limited to one, so the viewer's i is found here but
    // not in the grid.
    EXPECT_EQ(boundChord("mark.in", KeyContext::any), KeyChord::parse("i"));
    keymap.bind("mark.in", {"i@viewer", "shift+m"});
    // The order of the list counts only among bindings that apply: the grid passes over i@viewer
    // and takes the second.
    EXPECT_EQ(boundChord("mark.in", KeyContext::grid), KeyChord::parse("shift+m"));
    EXPECT_EQ(boundChord("search.focus", KeyContext::stack), KeyChord::parse("cmd+f"));
    keymap.bind("search.focus", {});
    EXPECT_EQ(boundChord("search.focus", KeyContext::any), std::nullopt);
}

} // namespace
} // namespace tarnix
