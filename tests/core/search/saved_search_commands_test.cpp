/*
 * Exercises saving, renaming, removing and reordering saved searches through the studio commands,
 * with their undo and redo. A counter hooked to the studio's change callback shows how often
 * listeners were told, while undo names and timings show how far a command got. Most tests first
 * fill the list with save, which itself notifies and registers undo steps, and therefore reset the
 * counter before the part they measure.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/search/saved_search_commands.h"
#include "core/studio/studio_error.h"
#include "store/saved_searches.h"
#include "store/usage.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

using Names = std::vector<std::string>;

struct SavedSearchCommandsTest : ::testing::Test {
    void SetUp() override {
        testing::quietLogs();
        studio.onSavedSearchesChanged = [this] { ++changes; };
    }

    testing::StudioService service;
    // Declared after the service, because it refers to a member of it and members are initialized
    // in order.
    Studio& studio = service.studio;
    int changes = 0;

    std::vector<SavedSearch> list() { return savedSearches(*service.store); }

    Names names() {
        Names names;
        for (const SavedSearch& search : list()) names.push_back(search.name);
        return names;
    }

    // Gives each search the query "q " plus its name and returns the ids in the order given. Each
    // call leaves a Save Search step on top of the undo stack, which later checks use to see that
    // nothing newer was registered.
    std::vector<SavedSearchID> save(const Names& names) {
        std::vector<SavedSearchID> ids;
        for (const std::string& name : names) ids.push_back(saveSearch(studio, name, "q " + name).id);
        return ids;
    }

    std::size_t timings(const std::string& action) {
        // Timings arrive through the queue; without draining it the count could come too early.
        service.queue.drain();
        return recentTimings(*service.store, action, 100).size();
    }
};

TEST_F(SavedSearchCommandsTest, RefusalsComeBeforeTheCommandRuns) {
    // Stored with an accent and in lower case, so the cases below can clash with it by differing
    // in case, accent or surrounding blanks.
    save({"dùsk"});
    const SavedSearchID dawn = save({"Dawn"})[0];
    const std::vector<SavedSearch> before = list();
    changes = 0;
    using enum StudioError::Case;
    struct Case {
        const char* name;
        std::function<void()> command;
        StudioError::Case refusal;
    };
    // The third case breaks two rules at once, with a blank name and an empty query, and fixes
    // which refusal wins: the name is checked first.
    const Case cases[] = {
        {"saving another case without the accent", [&] { saveSearch(studio, "Dusk", "red car"); },
         duplicateSavedSearch},
        {"saving with blanks around", [&] { saveSearch(studio, "  DUSK\n", "red car"); }, duplicateSavedSearch},
        {"saving a blank name before an empty query", [&] { saveSearch(studio, " \n\t", ""); }, savedSearchNeedsName},
        {"saving a blank query", [&] { saveSearch(studio, "Night", " \t\n"); }, savedSearchNeedsQuery},
        {"renaming to another's name", [&] { renameSavedSearch(studio, dawn, "Dùsk"); }, duplicateSavedSearch},
        {"renaming to blanks", [&] { renameSavedSearch(studio, dawn, "   "); }, savedSearchNeedsName},
    };
    for (const Case& c : cases) {
        try {
            c.command();
            // Reached when the command was not refused. It records the failure without throwing,
            // so the remaining cases still run.
            ADD_FAILURE() << c.name;
        } catch (const StudioError& error) {
            EXPECT_EQ(error.which(), c.refusal) << c.name;
        }
    }
    EXPECT_EQ(std::string(StudioError(duplicateSavedSearch).what()), "a saved search already has that name");

    EXPECT_EQ(list(), before);
    EXPECT_EQ(changes, 0);
    // The two timings belong to the saves that set up the list. The refused saves and renames add
    // none, as they are turned away before the timed part.
    EXPECT_EQ(timings("save_search"), 2u);
    EXPECT_EQ(timings("rename_saved_search"), 0u);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Save Search");
}

TEST_F(SavedSearchCommandsTest, SavingKeepsTheQueryAsTypedAndUndoRedoKeepTheId) {
    save({"A", "B", "C"});
    changes = 0;
    // The name loses its blanks, but the query is kept exactly as typed, blanks included.
    const SavedSearch saved = saveSearch(studio, " Dusk\n", "  sort:newest ");
    EXPECT_EQ(saved.name, "Dusk");
    EXPECT_EQ(saved.query, "  sort:newest ");
    // Positions count from 0, so the fourth search gets 3.
    EXPECT_EQ(saved.position, 3);
    EXPECT_EQ(list().back(), saved);
    EXPECT_EQ(changes, 1);

    ASSERT_EQ(studio.undoManager.undoActionName(), "Save Search");
    studio.undoManager.undo();
    EXPECT_EQ(names(), (Names{"A", "B", "C"}));
    ASSERT_EQ(studio.undoManager.redoActionName(), "Save Search");
    studio.undoManager.redo();
    // Compares the whole record, so redo has to bring back the same search and not a lookalike
    // with a new identity.
    EXPECT_EQ(list().back(), saved);
    // The save, the undo and the redo notify once each.
    EXPECT_EQ(changes, 3);
}

TEST_F(SavedSearchCommandsTest, RemovingClosesTheGapAndUndoPutsTheSearchBackInPlace) {
    const std::vector<SavedSearchID> ids = save({"A", "B", "C"});
    const std::vector<SavedSearch> before = list();
    changes = 0;

    // An id that does not exist is passed over without an error, and the last undo step is still
    // that of the setup.
    removeSavedSearch(studio, SavedSearchID(999));
    EXPECT_EQ(studio.undoManager.undoActionName(), "Save Search");

    removeSavedSearch(studio, ids[0]);
    const std::vector<SavedSearch> after = list();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].name, "B");
    // B moves up from 1 to 0 and C from 2 to 1, which keeps the positions free of gaps.
    EXPECT_EQ(after[0].position, 0);
    EXPECT_EQ(after[1].position, 1);

    ASSERT_EQ(studio.undoManager.undoActionName(), "Delete Saved Search");
    studio.undoManager.undo();
    EXPECT_EQ(list(), before);
    studio.undoManager.redo();
    EXPECT_EQ(list(), after);
    EXPECT_EQ(changes, 3);
}

TEST_F(SavedSearchCommandsTest, RenamingToAVariantOfItsOwnNameIsAllowedAndUndone) {
    const SavedSearchID dusk = save({"Dusk"})[0];
    changes = 0;

    // Giving a search the name it already has, or renaming an unknown id, changes nothing: no undo
    // step and no notice. Both still ran as commands, so both are timed, unlike a refused rename.
    renameSavedSearch(studio, dusk, "Dusk");
    renameSavedSearch(studio, SavedSearchID(999), "Night");
    EXPECT_EQ(studio.undoManager.undoActionName(), "Save Search");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(timings("rename_saved_search"), 2u);

    // This matches the search's own name once case and blanks are set aside. The duplicate check
    // must leave out the search being renamed, or changing just its case would be refused.
    renameSavedSearch(studio, dusk, " DUSK ");
    EXPECT_EQ(names(), Names{"DUSK"});
    ASSERT_EQ(studio.undoManager.undoActionName(), "Rename Saved Search");
    studio.undoManager.undo();
    EXPECT_EQ(names(), Names{"Dusk"});
    studio.undoManager.redo();
    EXPECT_EQ(names(), Names{"DUSK"});
    EXPECT_EQ(changes, 3);
}

TEST_F(SavedSearchCommandsTest, ReorderingMovesABlockAndUndoRestoresTheOrder) {
    const std::vector<SavedSearchID> ids = save({"A", "B", "C", "D"});
    changes = 0;

    // Neither an unknown id nor moving the first search to the top changes the order, so no step
    // is registered.
    reorderSavedSearches(studio, {SavedSearchID(999)}, 0);
    reorderSavedSearches(studio, {ids[0]}, 0);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Save Search");
    EXPECT_EQ(changes, 0);

    // The block keeps the order of the ids given, D before A, and the unknown id between them
    // drops out.
    reorderSavedSearches(studio, {ids[3], SavedSearchID(999), ids[0]}, 0);
    EXPECT_EQ(names(), (Names{"D", "A", "B", "C"}));
    const std::vector<SavedSearch> reordered = list();
    // The stored positions have to follow the new order as well, from 0 upwards.
    for (std::size_t i = 0; i < reordered.size(); ++i) EXPECT_EQ(reordered[i].position, static_cast<std::int64_t>(i));

    ASSERT_EQ(studio.undoManager.undoActionName(), "Reorder Saved Searches");
    studio.undoManager.undo();
    EXPECT_EQ(names(), (Names{"A", "B", "C", "D"}));
    studio.undoManager.redo();
    EXPECT_EQ(names(), (Names{"D", "A", "B", "C"}));
    EXPECT_EQ(changes, 3);
}

} // namespace
} // namespace tarnix
