/*
 * Builds keymap centers over the shipped presets and over small preset folders written by the
 * tests, then checks which presets load, which chords and titles result, and how changes are
 * stored or refused. A center takes in its files and the stored choice when it is constructed, so
 * the tests write both beforehand. The choice lives in user defaults that outlast a test; each
 * test therefore holds a Resources object, whose destructor removes it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <fstream>
#include <string>

#include "app/keys/keymap_center.h"
#include "app/kit/responder_chain.h"
#include "app/kit/user_defaults.h"
#include "app/shell/main_menu.h"
#include "support/logs.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

// A resources folder of the test's own, and user defaults emptied after.
struct Resources {
    testing::TempDir folder;

    // Makes the parent folders first, so a path such as "Keymaps/tarnix.json" works in an empty
    // folder. The stream is a temporary: the file is closed by the end of the statement, before a
    // center reads it. Returning the object lets calls be chained.
    Resources& file(const fs::path& path, const std::string& text) {
        fs::create_directories((folder / path).parent_path());
        std::ofstream(folder / path) << text;
        return *this;
    }
    // Runs even when an ASSERT leaves the test early, so a stored preset or override can't reach
    // the next test. A center declared after the Resources object is gone by then.
    ~Resources() {
        auto defaults = userDefaults();
        defaults->remove("keymap.preset");
        defaults->remove("keymap.overrides");
    }
};

// Answers for no command; it gives the responder chain the end it needs so that a menu can be
// built.
struct Nobody final : Responder {
    bool answers(std::string_view) const override { return false; }
    void perform(std::string_view, QAction&) override {}
};

// Puts a preset's JSON together. The bindings are the inside of an object, without its braces; the
// extra text goes before them and has to end with its own comma. Nothing is escaped, so the
// arguments must already be valid inside JSON.
std::string presetText(const std::string& id, const std::string& name, const std::string& bindings,
                       const std::string& extra = "") {
    return R"({"format": 1, "id": ")" + id + R"(", "name": ")" + name + R"(", )" + extra + R"("bindings": {)" +
           bindings + "}}";
}

TEST(KeymapCenter, EveryShippedPresetResolvesWithoutConflicts) {
    // Writes no files, as the center reads the source tree's presets; it is here for what its
    // destructor removes.
    const Resources defaults;
    const KeymapCenter center(TARNIX_SOURCE_RESOURCES);
    ASSERT_EQ(center.presets().size(), 4U);
    for (const auto& [id, preset] : center.presets()) {
        // Resolved without overrides, so a conflict found here comes from the preset or from one
        // it inherits.
        const Keymap keymap = Keymap::resolve(id, center.presets(), {});
        // Gathered into one text, so that a failure prints all of a preset's conflicts together.
        std::string conflicts;
        for (const KeyConflict& conflict : Keymap::allConflicts(keymap.bindings))
            conflicts += conflict.description() + "\n";
        EXPECT_EQ(conflicts, "") << id;
    }
    // With no choice stored, "tarnix" is the preset in use.
    EXPECT_EQ(center.keymap().presetID, "tarnix");
    // The chords the other windows' texts print.
    for (const auto& [action, chord] :
         {std::pair{"stack.add", "E"}, std::pair{"shot.reject", "X"}, std::pair{"stack.new", "Ctrl+N"},
          std::pair{"day.zoomIn", "Ctrl+="}, std::pair{"day.zoomOut", "Ctrl+-"}, std::pair{"stack.pick", "Ctrl+1-9"},
          std::pair{"stack.deal", "Ctrl+Alt+1-9"}})
        EXPECT_EQ(center.keysText(action), chord) << action;
}

TEST(KeymapCenter, LoadsKeymapsBeforeTheRootAndSkipsWhatItCannotRead) {
    testing::quietLogs();
    Resources resources;
    // "tarnix" is in both places with different names and chords, which shows whose copy wins: the
    // one in Keymaps, with "i". "resolve" is in the root alone and is still found. "premiere" has
    // neither name nor bindings, so it is logged and skipped.
    resources.file("Keymaps/tarnix.json", presetText("tarnix", "Inner", R"("mark.in": ["i"])"))
        .file("tarnix.json", presetText("tarnix", "Outer", R"("mark.in": ["j"])"))
        .file("resolve.json", presetText("resolve", "Resolve", "", R"("inherits": "tarnix", )"))
        .file("premiere.json", R"({"format": 1, "id": "premiere"})")
        .file("bad.json", "not a preset");
    const KeymapCenter center(resources.folder.path());
    EXPECT_EQ(center.presetName("tarnix"), "Inner");
    EXPECT_EQ(center.presetName("resolve"), "Resolve");
    // A preset that was not loaded is named by its id.
    EXPECT_EQ(center.presetName("avid"), "avid");
    EXPECT_EQ(center.keysText("mark.in"), "I");
    EXPECT_TRUE(testing::loggedStartingWith("keymap premiere.json: "));
    // Only the four preset names are read; another file goes unremarked.
    EXPECT_FALSE(testing::loggedStartingWith("keymap bad.json"));
}

TEST(KeymapCenter, FallsBackWithoutWritingUntilTheNextChange) {
    Resources resources;
    resources.file("Keymaps/tarnix.json", presetText("tarnix", "Tarnix", R"("mark.in": ["i"])"))
        .file("Keymaps/premiere.json", presetText("premiere", "Premiere", "", R"("inherits": "tarnix", )"));
    // The stored preset is a good one, but the overrides name an unknown action. The two are set
    // aside together: the center starts on plain "tarnix", not on "premiere" without overrides.
    userDefaults()->setValue("keymap.preset", "premiere");
    userDefaults()->setValue("keymap.overrides", QByteArray(R"({"no.such": ["k"]})"));
    KeymapCenter center(resources.folder.path());
    EXPECT_EQ(center.keymap().presetID, "tarnix");
    EXPECT_TRUE(center.overrides().empty());
    // Starting up leaves the stored choice as it was, even though it is not in use.
    EXPECT_EQ(userDefaults()->value("keymap.preset").toString(), "premiere");

    int told = 0;
    QObject receiver;
    center.didChange.listen(receiver, [&] { ++told; });
    // The first change writes both values, so "tarnix" now replaces the stored "premiere" and the
    // unknown action is gone.
    center.bind({*KeyBinding::parse("shift+i")}, "mark.in");
    EXPECT_EQ(told, 1);
    EXPECT_EQ(userDefaults()->value("keymap.preset").toString(), "tarnix");
    // An override replaces the action's whole list: "shift+i" stands alone, without the preset's
    // "i".
    EXPECT_EQ(readKeymapOverrides(*userDefaults()), (BindingTexts{{"mark.in", {"shift+i"}}}));
    // The stored choice is what the next start finds.
    EXPECT_EQ(KeymapCenter(resources.folder.path()).keysText("mark.in"), "Shift+I");
}

TEST(KeymapCenter, WithoutPresetsNothingHasAChord) {
    testing::quietLogs();
    const Resources resources;
    KeymapCenter center(resources.folder.path());
    EXPECT_TRUE(testing::logged("no keymap presets in the bundle"));
    // An empty keymap takes the place of the missing presets, so the center can still be asked for
    // chords and applied to a menu.
    EXPECT_EQ(center.keymap().presetID, "empty");
    EXPECT_TRUE(center.keymap().bindings.empty());
    EXPECT_TRUE(center.presets().empty());

    // The bar's keyboard items lose the shortcuts they were built with; the
    // standard items keep theirs.
    Nobody nobody;
    ResponderChain chain(nobody);
    const MainMenu menus(chain, {});
    // Works on the menu as built. The items paired with an action in menuSelectorActions take that
    // action's chord, here none; performClose is not among them.
    center.applyToMenu(menus.root());
    for (const auto& [action, selector] : KeymapCenter::menuSelectorActions())
        EXPECT_TRUE(menus.item(selector)->shortcut().isEmpty()) << selector;
    EXPECT_EQ(menus.item("performClose")->shortcut(), QKeySequence("Ctrl+W"));
}

TEST(KeymapCenter, ChangesRefuseConflictsAndFaultsAndChangeNothing) {
    Resources resources;
    resources.file(
        "Keymaps/tarnix.json",
        presetText("tarnix", "Tarnix", R"("search.focus": ["cmd+k"], "shot.reject": ["x"], "general.back": ["esc"])"));
    KeymapCenter center(resources.folder.path());
    // A copy, so that the comparisons below are with the keymap as it was before any change.
    const Keymap before = center.keymap();

    // Conflicts are returned, not thrown, and a result that isn't empty means nothing was changed.
    // Here cmd+k already belongs to search.focus.
    const std::vector<KeyConflict> conflicts = center.bind({*KeyBinding::parse("cmd+k")}, "shot.reject");
    ASSERT_EQ(conflicts.size(), 1U);
    EXPECT_EQ(conflicts[0].description(), "Ctrl+K is both search.focus and shot.reject");
    EXPECT_EQ(center.keymap(), before);

    // A fixed action is a fault and is thrown. Catching it by hand lets the test compare the error
    // itself, not just its type.
    try {
        center.bind({*KeyBinding::parse("q")}, "general.back");
        ADD_FAILURE() << "a fixed action was rebound";
    } catch (const KeymapError& error) {
        EXPECT_EQ(error, KeymapError::fixed("general.back"));
    }
    EXPECT_THROW(center.selectPreset("avid"), KeymapError);
    EXPECT_EQ(center.keymap(), before);
    EXPECT_TRUE(center.overrides().empty());

    // Once another action holds the preset's chord, resetting is refused.
    EXPECT_TRUE(center.bind({*KeyBinding::parse("cmd+j")}, "search.focus").empty());
    // This works because the line before moved search.focus to cmd+j and so freed cmd+k; the other
    // way round it would be the conflict seen above.
    EXPECT_TRUE(center.bind({*KeyBinding::parse("cmd+k")}, "shot.reject").empty());
    // The reset would give search.focus its cmd+k back, which shot.reject now holds, so it is
    // refused and Ctrl+J stays.
    const std::vector<KeyConflict> back = center.resetAction("search.focus");
    ASSERT_EQ(back.size(), 1U);
    EXPECT_EQ(center.keysText("search.focus"), "Ctrl+J");
    // Drops both overrides at once, so neither stands in the way of the other's preset chord.
    center.resetAll();
    EXPECT_EQ(center.keymap(), before);
}

TEST(KeymapCenter, WritesChordsAndStepsForPeople) {
    Resources resources;
    resources
        .file("Keymaps/tarnix.json",
              presetText("tarnix", "Tarnix",
                         R"("stack.pick": ["cmd+1","cmd+2","cmd+3","cmd+4","cmd+5","cmd+6","cmd+7","cmd+8","cmd+9"],
                                 "note.edit": ["cmd+1@stack","cmd+2","cmd+3","cmd+4","cmd+5","cmd+6","cmd+7","cmd+8","opt+9"],
                                 "mark.in": ["i", "i@grid", "k@viewer"],
                                 "stack.claim": ["c@grid"],
                                 "list.move": ["up@grid"])",
                         R"("largeStep": "1f", )"))
        .file("Keymaps/premiere.json",
              presetText("premiere", "Premiere", "", R"("inherits": "tarnix", "largeStep": "1s", )"))
        .file("Keymaps/resolve.json",
              presetText("resolve", "Resolve", "", R"("inherits": "tarnix", "largeStep": "2.5s", )"));
    KeymapCenter center(resources.folder.path());
    // Nine chords that differ only in the digits 1 to 9 are written as one range.
    EXPECT_EQ(center.keysText("stack.pick"), "Ctrl+1-9");
    // No range here: the first chord carries a context and the last has Alt instead of Ctrl, so
    // each is listed, with two spaces between.
    EXPECT_EQ(center.keysText("note.edit"),
              "Ctrl+1 in stack  Ctrl+2  Ctrl+3  Ctrl+4  Ctrl+5  Ctrl+6  Ctrl+7  Ctrl+8  Alt+9");
    // A chord in two contexts is listed once, without a context.
    EXPECT_EQ(center.keysText("mark.in"), "I  K in viewer");
    EXPECT_EQ(center.keysText("stack.claim"), "C in grid");
    // A fixed action's chords carry no context.
    EXPECT_EQ(center.keysText("list.move"), "Up");
    // An action the preset doesn't bind gives an empty text.
    EXPECT_EQ(center.keysText("mark.out"), "");

    const KeyAction& back = *KeyAction::byID("transport.stepBackLarge");
    const KeyAction& forward = *KeyAction::byID("transport.stepForwardLarge");
    // The title takes its number and unit from the largeStep of the preset in use, here "1f".
    EXPECT_EQ(center.titleWithStep(back), "1 frames back");
    // "premiere" inherits from "tarnix", but its own largeStep of "1s" goes before the inherited
    // "1f".
    center.selectPreset("premiere");
    EXPECT_EQ(center.titleWithStep(forward), "1 second forward");
    center.selectPreset("resolve");
    EXPECT_EQ(center.titleWithStep(back), "2.5 seconds back");
    // An action without a step keeps its plain title, whichever preset is in use.
    EXPECT_EQ(center.titleWithStep(*KeyAction::byID("mark.in")), "Mark in");
}

} // namespace
} // namespace tarnix
