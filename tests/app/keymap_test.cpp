/*
 * Resolves small hand-made presets into a `Keymap` and checks what comes out: inherited and
 * overridden chords, the large step, the errors for faulty presets, and which action a chord means
 * in a context. Helpers build the presets and turn a thrown `KeymapError` into a value to compare.
 * The conflict test skips resolving and feeds parsed bindings straight in. The last test writes
 * overrides to the user defaults, reads them back and removes its keys again.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/keys/keymap.h"
#include "app/kit/user_defaults.h"

namespace tarnix {
namespace {

KeymapPreset preset(std::string id, std::optional<std::string> inherits, std::optional<std::string> largeStep,
                    BindingTexts bindings = {}) {
    return {1, id, id, std::move(inherits), std::move(largeStep), std::move(bindings)};
}

// Keys each preset by its own id, the name that `inherits` refers to; a second preset with the
// same id would replace the first.
KeymapPresets presetsOf(std::initializer_list<KeymapPreset> list) {
    KeymapPresets presets;
    for (const KeymapPreset& each : list) presets[each.id] = each;
    return presets;
}

// Gives nothing when `resolve` throws nothing, so comparing the result with an expected error also
// fails if resolving succeeds. Exceptions of other types pass through to the test runner.
std::optional<KeymapError> failure(const std::function<void()>& resolve) {
    try {
        resolve();
    } catch (const KeymapError& error) {
        return error;
    }
    return std::nullopt;
}

TEST(Keymap, ResolvesAChainActionByActionThenTheOverrides) {
    const KeymapPresets presets = presetsOf({
        preset("root", std::nullopt, "10f", {{"search.focus", {"cmd+f"}}, {"mark.in", {"i"}}, {"mark.out", {"o"}}}),
        preset("child", "root", "2s", {{"mark.in", {"shift+i", "i@viewer"}}, {"mark.out", {}}}),
    });
    // The child's list for mark.in replaces the root's as a whole: the root's plain i is gone, not
    // added to. search.focus comes down from the root with cmd+f and is emptied only by the
    // override, which has the last word.
    const Keymap keymap = Keymap::resolve("child", presets, {{"search.focus", {}}});
    EXPECT_EQ(keymap.presetID, "child");
    EXPECT_EQ(keymap.largeStep, StepSize{StepSize::Seconds{2}});
    EXPECT_EQ(keymap.bindings.at("mark.in"),
              (std::vector<KeyBinding>{*KeyBinding::parse("shift+i"), *KeyBinding::parse("i@viewer")}));
    // An action left without keys keeps its entry, with an empty list; `at` would throw if it had
    // been dropped from the map.
    EXPECT_TRUE(keymap.bindings.at("mark.out").empty());
    // An empty override takes the preset's keys away.
    EXPECT_TRUE(keymap.bindings.at("search.focus").empty());
    // The child's own 2s won over the root's 10f above. The root alone keeps its ten frames, and a
    // preset with neither a step nor a parent gets one second.
    EXPECT_EQ(Keymap::resolve("root", presets, {}).largeStep, StepSize{StepSize::Frames{10}});
    EXPECT_EQ(Keymap::resolve("plain", presetsOf({preset("plain", std::nullopt, std::nullopt)}), {}).largeStep,
              StepSize{StepSize::Seconds{1}});
}

TEST(Keymap, ResolvingStopsAtTheFirstFault) {
    struct Case {
        KeymapPresets presets;
        std::string asked;
        BindingTexts overrides;
        KeymapError expected;
    };
    // Each case holds one fault, and the error names what is at fault: a preset inheriting from
    // gone reports gone, and k@Grid is reported with its action although the i before it is good.
    // Going from a to b and back reports the loop under a, the id met twice.
    const Case cases[] = {
        {presetsOf({preset("a", std::nullopt, "0f")}), "a", {}, KeymapError::badKey("largeStep", "0f")},
        {presetsOf({preset("a", "a", std::nullopt)}), "a", {}, KeymapError::inheritanceLoop("a")},
        {presetsOf({preset("a", "b", std::nullopt), preset("b", "a", std::nullopt)}),
         "a",
         {},
         KeymapError::inheritanceLoop("a")},
        {presetsOf({preset("a", "gone", std::nullopt)}), "a", {}, KeymapError::unknownPreset("gone")},
        {presetsOf({}), "a", {}, KeymapError::unknownPreset("a")},
        {presetsOf({preset("a", std::nullopt, std::nullopt, {{"no.such", {"k"}}})}),
         "a",
         {},
         KeymapError::unknownAction("no.such")},
        {presetsOf({preset("a", std::nullopt, std::nullopt, {{"mark.in", {"i", "k@Grid"}}})}),
         "a",
         {},
         KeymapError::badKey("mark.in", "k@Grid")},
        {presetsOf({preset("a", std::nullopt, std::nullopt)}),
         "a",
         {{"no.such", {"k"}}},
         KeymapError::unknownAction("no.such")},
        {presetsOf({preset("a", std::nullopt, std::nullopt)}),
         "a",
         {{"general.back", {"q"}}},
         KeymapError::fixed("general.back")},
    };
    for (const Case& test : cases)
        EXPECT_EQ(failure([&] { Keymap::resolve(test.asked, test.presets, test.overrides); }), test.expected)
            << test.expected.description();
    // Presets may bind what the user may not.
    EXPECT_NO_THROW(
        Keymap::resolve("a", presetsOf({preset("a", std::nullopt, std::nullopt, {{"general.back", {"esc"}}})}), {}));
}

TEST(Keymap, AChordForTheContextWinsOverOneForAny) {
    const Keymap keymap = Keymap::resolve("a",
                                          presetsOf({preset("a", std::nullopt, std::nullopt,
                                                            {{"transport.playPause", {"space"}},
                                                             {"stack.preview", {"space@stack"}},
                                                             {"transport.stepBack", {"left"}},
                                                             {"stack.trimInEarlier", {"left"}}})}),
                                          {});
    const KeyChord space = *KeyChord::parse("space");
    EXPECT_EQ(Keymap::actionID(keymap, space, KeyContext::stack), "stack.preview");
    for (KeyContext context : {KeyContext::any, KeyContext::grid, KeyContext::viewer})
        EXPECT_EQ(Keymap::actionID(keymap, space, context), "transport.playPause");
    // Neither binding of left names a context, yet the stack action wins: without an @ a binding
    // takes its action's own context, so stack.trimInEarlier counts for the stack and
    // transport.stepBack for any.
    EXPECT_EQ(Keymap::actionID(keymap, *KeyChord::parse("left"), KeyContext::stack), "stack.trimInEarlier");
    EXPECT_EQ(Keymap::actionID(keymap, *KeyChord::parse("shift+space"), KeyContext::any), std::nullopt);
    EXPECT_TRUE(Keymap::allConflicts(keymap.bindings).empty());
}

TEST(Keymap, FindsEveryPairSharingAChordInOneContext) {
    const KeyBindings bindings{
        {"search.focus", {*KeyBinding::parse("cmd+k")}},
        {"shot.reject", {*KeyBinding::parse("cmd+k"), *KeyBinding::parse("cmd+k@any")}},
        {"mark.in", {*KeyBinding::parse("i"), *KeyBinding::parse("i")}},
        {"mark.out", {*KeyBinding::parse("i@grid")}},
        {"stack.claim", {*KeyBinding::parse("c")}},
        {"stack.remove", {*KeyBinding::parse("c")}},
        {"note.type", {*KeyBinding::parse("c@stack")}},
    };
    std::vector<std::string> texts;
    for (const KeyConflict& conflict : Keymap::allConflicts(bindings)) texts.push_back(conflict.description());
    // Three actions on c in the stack context give three pairs; the two
    // bindings of shot.reject on Ctrl+K give two; i bound twice to one
    // action, or in the grid beside any, is none.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "C is both note.type and stack.claim",
                         "C is both note.type and stack.remove",
                         "C is both stack.claim and stack.remove",
                         "Ctrl+K is both search.focus and shot.reject",
                         "Ctrl+K is both search.focus and shot.reject",
                     }));

    const Keymap keymap{"a", bindings, {}};
    // The two proposed chords stand in for mark.out's i@grid. cmd+k meets search.focus once and
    // shot.reject twice, and c@stack meets stack.claim, stack.remove and note.type, so 3 + 3 = 6
    // conflicts.
    const std::vector<KeyConflict> whatIf =
        Keymap::conflicts(keymap, "mark.out", {*KeyBinding::parse("cmd+k"), *KeyBinding::parse("c@stack")});
    ASSERT_EQ(whatIf.size(), 6U);
    EXPECT_EQ(whatIf.front().description(), "C is both mark.out and note.type");
    // Only pairs involving the action asked about are reported; the three on C are still in the
    // keymap but do not show up here.
    EXPECT_TRUE(Keymap::conflicts(keymap, "search.focus", {*KeyBinding::parse("cmd+j")}).empty());
}

TEST(KeymapOverrides, SurviveTheUserDefaultsAndUnreadableDataIsNone) {
    auto defaults = userDefaults();
    saveKeymapOverrides("premiere", {{"mark.in", {"shift+i", "i@viewer"}}, {"mark.out", {}}}, *defaults);
    EXPECT_EQ(userDefaults()->value("keymap.preset").toString(), "premiere");
    EXPECT_EQ(readKeymapOverrides(*userDefaults()),
              (BindingTexts{{"mark.in", {"shift+i", "i@viewer"}}, {"mark.out", {}}}));
    // Three ways to be unreadable: no JSON at all, an array where an object belongs, and an object
    // whose list holds a number instead of text. Each must give no overrides and throw nothing.
    for (const QByteArray& stored : {QByteArray("not json"), QByteArray("[1]"), QByteArray(R"({"a": [1]})")}) {
        defaults->setValue("keymap.overrides", stored);
        EXPECT_TRUE(readKeymapOverrides(*defaults).empty()) << stored.toStdString();
    }
    // The stored values would otherwise still be there for whatever reads these defaults next.
    defaults->remove("keymap.overrides");
    defaults->remove("keymap.preset");
}

} // namespace
} // namespace tarnix
