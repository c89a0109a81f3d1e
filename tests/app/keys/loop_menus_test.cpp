/*
 * Checks the menus that `LoopMenus` makes from the keymap: their titles, separators and shortcuts,
 * when an item is enabled, and what triggering it does. The menus must be made before they are
 * looked up, and are then found by position: 0 marks, 1 shots, 2 playback, 3 stack. Tests of
 * titles alone pass a null main view; those that validate or run items use a real shown window.
 * Shortcuts follow later changes of the keymap on the same items, without making the menus again.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QMenu>

#include "app/search/results_grid_controller.h"
#include "app/shell/loop_menus.h"
#include "keys_fixture.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

// Gives null when no title matches exactly, ellipsis included. The tests dereference the result at
// once, so a title changed in the menus has to be changed here too.
QAction* itemFor(const QMenu& menu, const QString& title) {
    for (QAction* item : menu.actions())
        if (item->text() == title) return item;
    return nullptr;
}

QStringList titles(const QMenu& menu) {
    QStringList shown;
    for (const QAction* item : menu.actions()) shown << (item->isSeparator() ? QString("-") : item->text());
    return shown;
}

TEST(LoopMenus, LargeStepsAreTitledFromTheKeymap) {
    struct Case {
        StepSize step;
        const char* word;
        const char* title;
    };
    const Case cases[] = {
        {{StepSize::Frames{10}}, "Back", "Back 10 Frames"},
        {{StepSize::Frames{1}}, "Forward", "Forward 1 Frames"},
        {{StepSize::Seconds{2.5}}, "Back", "Back 2.5 Seconds"},
        {{StepSize::Seconds{1.0}}, "Forward", "Forward 1 Second"},
    };
    // Seconds keep a fraction but drop an empty one: 2.5 stays "2.5 Seconds", while 1.0 becomes "1
    // Second", in the singular.
    for (const Case& each : cases) EXPECT_EQ(LoopMenus::stepTitle(each.step, each.word), each.title);

    testing::TarnixKeymap keymap;
    // No main view is needed here, because titles and shortcuts come from the keymap center. The
    // fixture has to come first, as it puts the center on the "tarnix" preset, whose large step is
    // ten frames.
    LoopMenus loops([] { return nullptr; });
    loops.makeMenus();
    QMenu& playback = *loops.menus()[2];
    EXPECT_EQ(titles(playback), QStringList({"Play/Pause", "Loop In to Out", "-", "Back One Frame", "Forward One Frame",
                                             "Back 10 Frames", "Forward 10 Frames"}));
    EXPECT_EQ(itemFor(playback, "Back 10 Frames")->shortcut().toString(QKeySequence::NativeText), "Shift+Left");
}

TEST(LoopMenus, UnknownActionsLeaveNoItemAndNoStraySeparator) {
    testing::TarnixKeymap keymap;
    LoopMenus loops([] { return nullptr; });
    // A pair of empty strings asks for a separator. note.new and no.such yield no item, so the
    // separators on both sides of note.new fall together into one, and those at the start and the
    // end have nothing to divide and vanish. Of nine entries three remain.
    QMenu& menu = *loops.makeMenu({"Test",
                                   {{"", ""},
                                    {"mark.in", "In"},
                                    {"", ""},
                                    {"note.new", "New Note…"},
                                    {"", ""},
                                    {"mark.out", "Out"},
                                    {"", ""},
                                    {"no.such", "Nothing"},
                                    {"", ""}}});
    EXPECT_EQ(titles(menu), QStringList({"In", "-", "Out"}));
}

TEST(LoopMenus, ItemsRunOnlyWhereTheirKeysWould) {
    struct Case {
        KeyContext action;
        KeyContext now;
        bool enabled;
    };
    const Case cases[] = {
        {KeyContext::viewer, KeyContext::grid, false}, {KeyContext::viewer, KeyContext::viewer, true},
        {KeyContext::stack, KeyContext::grid, false},  {KeyContext::stack, KeyContext::stack, true},
        {KeyContext::any, KeyContext::grid, true},     {KeyContext::any, KeyContext::stack, true},
    };
    for (const Case& each : cases)
        EXPECT_EQ(LoopMenus::enabledIn(each.action, each.now), each.enabled)
            << toText(each.action) << " in " << toText(each.now);

    testing::ShownMainWindow shown;
    MainViewController& main = shown.main();
    LoopMenus loops([&] { return &main; });
    loops.makeMenus();
    QMenu& mark = *loops.menus()[0];
    QMenu& stack = *loops.menus()[3];
    // The drawer is shut: the stack's items wait for it even with the focus
    // on the stack.
    main.setFocus(MainViewController::Focus::stack);
    EXPECT_FALSE(loops.validate(*itemFor(stack, "Remove From Stack")));
    // Not everything in this menu waits for the drawer: renaming the stack stays available while
    // removing from it does not.
    EXPECT_TRUE(loops.validate(*itemFor(stack, "Rename Stack…")));
    EXPECT_TRUE(loops.validate(*itemFor(mark, "Set In")));

    // Under a sheet, and with the window hidden, nothing runs.
    QDialog sheet(&shown.controller.window());
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    EXPECT_FALSE(loops.validate(*itemFor(mark, "Set In")));
    EXPECT_FALSE(loops.validate(*itemFor(stack, "Rename Stack…")));
    sheet.hide();
    // Enabled again as soon as the sheet is gone, so the answer is worked out at each call and not
    // remembered.
    EXPECT_TRUE(loops.validate(*itemFor(mark, "Set In")));
    shown.controller.window().hide();
    EXPECT_FALSE(loops.validate(*itemFor(mark, "Set In")));
}

TEST(LoopMenus, AnItemPerformsItsActionThroughItsChord) {
    testing::ShownMainWindow shown;
    MainViewController& main = shown.main();
    std::vector<std::string> performed;
    // Stands in for the real action and records the chord it was given, marking auto-repeated
    // presses. A triggered item has to arrive here as a single fresh press, so plain "i" is
    // expected.
    testing::probe(main).keys().setActionHandler("mark.in", [&](const KeyChord& chord, const QKeyEvent& event) {
        performed.push_back(chord.text() + (event.isAutoRepeat() ? " repeat" : ""));
        return true;
    });
    LoopMenus loops([&] { return &main; });
    loops.makeMenus();
    QMenu& mark = *loops.menus()[0];
    QAction& setIn = *itemFor(mark, "Set In");
    EXPECT_EQ(setIn.shortcut().toString(QKeySequence::NativeText), "I");
    setIn.trigger();
    EXPECT_EQ(performed, std::vector<std::string>{"i"});

    // Taken over in the stack by another action, the chord is not shown,
    // yet the item still runs through it.
    shown.keymap.bind("stack.claim", {"i"});
    EXPECT_TRUE(setIn.shortcut().isEmpty());
    setIn.trigger();
    EXPECT_EQ(performed, (std::vector<std::string>{"i", "i"}));

    // Unbound: no key, and nothing happens.
    shown.keymap.bind("mark.in", {});
    EXPECT_TRUE(setIn.shortcut().isEmpty());
    setIn.trigger();
    // The count stays at the two earlier runs: with no chord left there is nothing to perform the
    // action through.
    EXPECT_EQ(performed.size(), 2U);
}

TEST(LoopMenus, TheShotMenuOffersUnrejectOnlyWhenTheHitAndAllItsTakesAreRejected) {
    testing::ShownMainWindow shown;
    MainViewController& main = shown.main();
    LoopMenus loops([&] { return &main; });
    loops.makeMenus();
    QMenu& shot = *loops.menus()[1];
    const auto rejectTitle = [&] {
        // The title is settled when the menu is about to show, so the signal has to be emitted
        // before each reading. Reject is the second item.
        Q_EMIT shot.aboutToShow();
        return shot.actions()[1]->text();
    };
    // Rejected flags of the hit, then of each folded take.
    const auto hitWith = [](std::vector<bool> rejected) {
        Clip clip;
        clip.id = ClipID{1};
        clip.filename = "A001.mov";
        clip.duration = 60;
        const auto resultOf = [&](std::int64_t id, bool isRejected) {
            return ShotResult(Shot{ShotID{id}, clip.id, {0, 5}, 2, isRejected}, clip, 1, 2, std::nullopt, {}, {}, false,
                              {});
        };
        ShotResult hit = resultOf(1, rejected[0]);
        for (std::size_t take = 1; take < rejected.size(); ++take)
            hit.takes.push_back(resultOf(std::int64_t(take) + 1, rejected[take]));
        return hit;
    };
    EXPECT_EQ(rejectTitle(), "Reject") << "nothing chosen";
    const struct {
        std::vector<bool> rejected;
        const char* title;
    } cases[] = {
        {{false}, "Reject"},
        {{true}, "Unreject"},
        {{true, false, true}, "Reject"},
        {{true, true, true}, "Unreject"},
    };
    // A single shot that is not rejected, hit or take, keeps the title at "Reject": {true, false,
    // true} does, {true, true, true} does not. A hit without takes is judged by its own flag.
    for (const auto& each : cases) {
        testing::probe(main).grid()->setResults({hitWith(each.rejected)}, EmptyStateView::NoMatch{}, true);
        EXPECT_EQ(rejectTitle(), each.title) << each.rejected.size() << " shots";
    }
}

} // namespace
} // namespace tarnix
