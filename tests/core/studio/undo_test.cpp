/*
 * Checks undo and redo at two levels: the studio's steps, which also carry outcome rows, callbacks
 * and the index's stale mark, and the bare UndoManager beneath them. A step is registered with its
 * undo and redo actions and two optional closures to run afterwards. Running it one way registers
 * it for the other, which is how one step can go back and forth. The failure tests show that a run
 * counts only once all its handlers have returned.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/search/index_loader.h"
#include "core/studio/command_runner.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/undo.h"
#include "core/studio/user_message.h"
#include "domain/base/error.h"
#include "store/outcomes.h"
#include "store/projects.h"
#include "store/studio_store.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

using testing::loggedIn;
using testing::StudioService;

struct UndoTest : ::testing::Test {
    void SetUp() override { testing::quietLogs(); }

    StudioService service;
    // Refers into service, so it has to be declared after it.
    Studio& studio = service.studio;

    // Reads the table itself rather than anything the studio remembers. Ordering by id lets the
    // tests compare whole lists and pick a row by position.
    std::vector<OutcomeRow> storedOutcomes() {
        StudioStore::Guard conn = service.store->connection();
        return conn->rows("SELECT id, range_id, outcome, at FROM select_outcome ORDER BY id", {},
                          [](const Statement& row) {
                              return OutcomeRow{row.int64(0), row.int64(1), row.text(2), row.real(3)};
                          });
    }

    // What the outcome recorder of a command does: every row but "kept"
    // goes with the command's undo step.
    void recordOutcome(PrepOutcome outcome, RangeID range) {
        for (const OutcomeRow& row : recordOutcomes(*service.store, outcome, {range}, Date{100}))
            if (row.outcome != "kept") studio.outcomesThisCommand.push_back(row);
    }
};

TEST_F(UndoTest, OutcomesOfACommandGoAndComeBackWithItsUndoAndRedo) {
    int undone = 0;
    int redone = 0;
    // Everything recorded while this closure runs belongs to the one command. Rows 2 and 3 are
    // collected for its step; row 1 is "kept" and is stored without being collected.
    runCommand(studio, "remove_range", std::nullopt, [&] {
        recordOutcome(PrepOutcome::kept, RangeID(1));
        recordOutcome(PrepOutcome::trimmed, RangeID(2));
        recordOutcome(PrepOutcome::moved, RangeID(3));
        registerUndo(studio, {"Remove from Stack", [&] { ++undone; }, [&] { ++redone; }, {}, {}});
    });
    const std::vector<OutcomeRow> all = storedOutcomes();
    ASSERT_EQ(all.size(), 3u);
    // The command has handed its rows to the undo step. Rows left here would be picked up by the
    // next command's step.
    EXPECT_TRUE(studio.outcomesThisCommand.empty());
    EXPECT_EQ(studio.undoManager.undoActionName(), "Remove from Stack");

    studio.undoManager.undo();
    EXPECT_EQ(undone, 1);
    // The kept outcome was never collected, so it stays.
    EXPECT_EQ(storedOutcomes(), (std::vector<OutcomeRow>{all[0]}));
    EXPECT_EQ(studio.undoManager.redoActionName(), "Remove from Stack");

    studio.undoManager.redo();
    EXPECT_EQ(redone, 1);
    // Compares ids and times as well, so redo has to put back the same rows and not record new
    // ones.
    EXPECT_EQ(storedOutcomes(), all);

    // A second undo shows that the step rebuilt by redo still carries its outcome rows.
    studio.undoManager.undo();
    EXPECT_EQ(undone, 2);
    EXPECT_EQ(storedOutcomes(), (std::vector<OutcomeRow>{all[0]}));
    EXPECT_TRUE(studio.undoManager.canRedo());
}

TEST_F(UndoTest, EveryUndoAndRedoTellsTheWindowsAndMarksTheIndexStale) {
    int stacksCalls = 0;
    int indexCalls = 0;
    studio.onStacksChanged = [&] { ++stacksCalls; };
    // Runs after the stacks callback, when both numbers are 1. Had the generation been raised but
    // the stacks callback not yet run, this would compare 1 with 0.
    studio.onIndexChanged = [&] {
        ++indexCalls;
        EXPECT_EQ(studio.stacksGeneration, stacksCalls) << "stacks are told first";
    };
    registerUndo(studio, {"New Stack", [] {}, [] {}, {}, {}});
    // Cleared after registering, so that the mark found below can only come from the undo.
    indexLoader(studio).stale = false;
    const std::int64_t epoch = indexLoader(studio).epoch;

    studio.undoManager.undo();
    EXPECT_EQ(studio.stacksGeneration, 1);
    EXPECT_EQ(indexGeneration(studio), 1);
    EXPECT_EQ(stacksCalls, 1);
    EXPECT_EQ(indexCalls, 1);
    EXPECT_TRUE(indexLoader(studio).stale);
    EXPECT_EQ(indexLoader(studio).epoch, epoch + 1);
}

TEST_F(UndoTest, AnAfterClosureReplacesTheStaleMark) {
    std::vector<std::string> after;
    // The fourth entry runs after an undo, the fifth after a redo. With these given, the step
    // leaves the stale flag alone, though both runs still raise the index generation, to 2.
    registerUndo(studio,
                 {"Reject Shots", [] {}, [] {}, [&] { after.push_back("undo"); }, [&] { after.push_back("redo"); }});
    indexLoader(studio).stale = false;

    studio.undoManager.undo();
    studio.undoManager.redo();
    EXPECT_EQ(after, (std::vector<std::string>{"undo", "redo"}));
    EXPECT_FALSE(indexLoader(studio).stale);
    EXPECT_EQ(indexGeneration(studio), 2);
}

TEST_F(UndoTest, ANewStepDropsTheRedoStackAndEachStepKeepsItsName) {
    registerUndo(studio, {"New Project", [] {}, [] {}, {}, {}});
    registerUndo(studio, {"Rename Project", [] {}, [] {}, {}, {}});
    studio.undoManager.undo();
    EXPECT_EQ(studio.undoManager.undoActionName(), "New Project");
    EXPECT_EQ(studio.undoManager.redoActionName(), "Rename Project");

    // At this point "New Project" can be undone and "Rename Project" redone. Adding a step forgets
    // the rename and leaves two steps, so the two undos below empty the stack and "New Project" is
    // the last one undone.
    registerUndo(studio, {"Add Rule", [] {}, [] {}, {}, {}});
    EXPECT_FALSE(studio.undoManager.canRedo());
    studio.undoManager.undo();
    studio.undoManager.undo();
    EXPECT_FALSE(studio.undoManager.canUndo());
    EXPECT_EQ(studio.undoManager.redoActionName(), "New Project");
}

// A step is taken whole or not at all. Here the group's first sub-step to
// run writes, and the second fails: the writes and the outcome rows stay as
// they were, no after closure runs, the windows hear nothing and the step
// stays offered under its name, the other way offered nothing new. Tried
// again once the failure has passed, it is taken. Redo alike.
TEST_F(UndoTest, AFailingStepWritesNothingAndStaysOfferedUntilItIsTaken) {
    // With no step to take the result is empty, which differs from a run that failed.
    EXPECT_FALSE(undoStep(studio).has_value());
    const ProjectID project = createProject(*service.store, "Shoot", {}, true).id;
    // Read by reference each time mayFail runs, so the test can switch the failure on and off
    // after the step is registered.
    bool failing = true;
    const auto mayFail = [&] {
        if (failing) throw Error("The disk went away.");
    };
    int after = 0;
    int told = 0;
    studio.onStacksChanged = [&] { ++told; };
    runCommand(studio, "answer", std::nullopt, [&] {
        // The group makes both registrations one step. Handlers run last first on undo, so the
        // rename writes before mayFail throws, and that write is what has to be rolled back.
        studio.undoManager.beginGroup();
        registerUndo(studio, {"Reject", mayFail, mayFail, {}, {}});
        recordOutcome(PrepOutcome::removed, RangeID(1));
        registerUndo(studio, {"Remove from Stack",
                              [&] { renameProject(*service.store, project, "Undone"); },
                              [&] { renameProject(*service.store, project, "Redone"); },
                              [&] { ++after; },
                              {}});
        // Names the whole group, replacing the names of its two parts in the offer, the message
        // and the log.
        studio.undoManager.setActionName("Keep");
        studio.undoManager.endGroup();
    });
    const std::vector<OutcomeRow> outcomes = storedOutcomes();
    ASSERT_EQ(outcomes.size(), 1u);
    // Reads the project from the store at each call, so a write that was not rolled back would
    // show.
    const auto name = [&] { return tarnix::project(*service.store, project)->name; };

    // Cleared so that the failed undo has to set it again.
    indexLoader(studio).stale = false;
    // A failure comes back in the result next to the step's name; it isn't thrown at the caller.
    const std::optional<UndoRun> failed = undoStep(studio);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->name, "Keep");
    EXPECT_EQ(userMessage(failed->failure), "Keep couldn't be undone: The disk went away.");
    EXPECT_EQ(loggedIn("commands").back(), "undo Keep failed: The disk went away.");
    EXPECT_EQ(name(), "Shoot");
    EXPECT_EQ(storedOutcomes(), outcomes);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(indexLoader(studio).stale) << "what the action changed in the loaded index is read again";
    // The fields are: can undo, can redo, the name to undo, the name to redo.
    EXPECT_EQ(studio.undoManager.offer(), (UndoOffer{true, false, "Keep", ""}));

    failing = false;
    const std::optional<UndoRun> took = undoStep(studio);
    ASSERT_TRUE(took.has_value());
    EXPECT_FALSE(took->failure);
    EXPECT_EQ(name(), "Undone");
    EXPECT_TRUE(storedOutcomes().empty());
    EXPECT_EQ(after, 1);
    // The stacks callback runs once for each of the two parts in the group, whereas only one part
    // has an after closure. Neither count includes the failed attempt.
    EXPECT_EQ(told, 2);
    EXPECT_EQ(studio.undoManager.offer(), (UndoOffer{false, true, "", "Keep"}));

    failing = true;
    // The same failure on the way forward: the project stays "Undone", the outcome row stays away,
    // and the redo is still offered.
    EXPECT_EQ(userMessage(redoStep(studio)->failure), "Keep couldn't be redone: The disk went away.");
    EXPECT_EQ(name(), "Undone");
    EXPECT_TRUE(storedOutcomes().empty());
    EXPECT_EQ(studio.undoManager.offer(), (UndoOffer{false, true, "", "Keep"}));
    failing = false;
    EXPECT_FALSE(redoStep(studio)->failure);
    EXPECT_EQ(name(), "Redone");
    EXPECT_EQ(storedOutcomes(), outcomes);
    EXPECT_EQ(studio.undoManager.offer(), (UndoOffer{true, false, "Keep", ""}));
}

// Whoever shows the history hears of every change of what it offers, once
// per change, with whether an undo or redo made it.
TEST(UndoManager, TellsEachChangeOfWhatItOffers) {
    UndoManager manager;
    std::vector<std::pair<UndoOffer, bool>> told;
    // Reads the offer inside the callback, so it must already be up to date when the change is
    // told.
    manager.onChanged = [&](bool replayed) { told.emplace_back(manager.offer(), replayed); };
    // Each handler registers its inverse, as the studio's steps do.
    std::function<void()> alternate = [&] { manager.registerHandler(alternate); };
    // Naming the step inside the group makes registering and naming one change. The list below has
    // a single entry for each call of this.
    const auto registerStep = [&](const char* name) {
        manager.beginGroup();
        manager.registerHandler(alternate);
        manager.setActionName(name);
        manager.endGroup();
    };

    registerStep("Trim");
    registerStep("Reject");
    manager.undo();
    manager.redo();
    manager.setActionName("Reject 2 Shots");
    manager.removeAllActions();
    manager.undo();

    // Seven calls give six entries: the last undo finds nothing to undo and tells nothing. The
    // flag is true only for the undo and the redo; renaming and clearing report false.
    const std::vector<std::pair<UndoOffer, bool>> expected{
        {{true, false, "Trim", ""}, false},           {{true, false, "Reject", ""}, false},
        {{true, true, "Trim", "Reject"}, true},       {{true, false, "Reject", ""}, true},
        {{true, false, "Reject 2 Shots", ""}, false}, {{false, false, "", ""}, false},
    };
    EXPECT_EQ(told, expected);
}

TEST(UndoManager, AGroupIsOneStepUndoneLastHandlerFirst) {
    UndoManager manager;
    std::vector<int> order;
    manager.beginGroup();
    manager.registerHandler([&] { order.push_back(1); });
    // The inner group folds into the outer one, and the name set after it closes covers both
    // handlers.
    manager.beginGroup();
    manager.registerHandler([&] { order.push_back(2); });
    manager.endGroup();
    manager.setActionName("Merge People");
    manager.endGroup();
    // A group that got nothing leaves no step.
    manager.beginGroup();
    manager.endGroup();

    EXPECT_EQ(manager.undoActionName(), "Merge People");
    manager.undo();
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    EXPECT_FALSE(manager.canUndo());
    // Nothing registered its inverse, so there is nothing to redo.
    EXPECT_FALSE(manager.canRedo());
}

// A handler's failure ends the run and reaches the caller; nothing of the
// run stays: what its handlers registered, a group one left open, what was
// to run once the step was taken. The whole run is handed to runWhole, and
// what waits for the step runs after it.
TEST(UndoManager, AFailingStepStaysWhereItWasAndNothingOfItsRunStays) {
    UndoManager manager;
    std::vector<std::string> order;
    // An exception from handlers() leaves this function before "commit" is noted, so a failed run
    // shows up as a begin without a commit.
    manager.runWhole = [&](const std::function<void()>& handlers) {
        order.push_back("begin");
        handlers();
        order.push_back("commit");
    };
    bool failing = true;
    manager.beginGroup();
    // Registered first, so it runs last. By the time it throws, "second" has run, an inverse is
    // registered and a group is open. All of that must be dropped, or the retry would add to the
    // leftovers.
    manager.registerHandler([&] {
        order.push_back("first");
        manager.registerHandler([] {});
        if (!failing) return;
        manager.beginGroup();
        throw std::runtime_error("gone");
    });
    // The closure given to whenTaken waits for the commit. The failed run must forget it, or
    // "taken" would appear twice after the retry.
    manager.registerHandler([&] {
        order.push_back("second");
        manager.whenTaken([&] { order.push_back("taken"); });
    });
    manager.setActionName("Merge People");
    manager.endGroup();
    int told = 0;
    // Set after the step is registered, so it counts only what the two undos tell.
    manager.onChanged = [&](bool) { ++told; };

    EXPECT_THROW(manager.undo(), std::runtime_error);
    EXPECT_EQ(order, (std::vector<std::string>{"begin", "second", "first"}));
    EXPECT_EQ(manager.offer(), (UndoOffer{true, false, "Merge People", ""}));
    EXPECT_EQ(told, 0);

    order.clear();
    failing = false;
    manager.undo();
    EXPECT_EQ(order, (std::vector<std::string>{"begin", "second", "first", "commit", "taken"}));
    EXPECT_EQ(manager.offer(), (UndoOffer{false, true, "", "Merge People"}));
    EXPECT_EQ(told, 1);
}

} // namespace
} // namespace tarnix
