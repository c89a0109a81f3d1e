/*
 * Checks that the saved-search list stays numbered 0, 1, 2 and so on through inserts, deletes and
 * reorders, and that a rename leaves the order alone. The tests change the list through the
 * store's free functions and read it back through order(), which pairs names with positions so
 * that a wrong order and a gap both show. Ids that match no row are passed in too, and must be
 * ignored or read as nothing.
 */
#include <gtest/gtest.h>

#include "store/saved_searches.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

struct SavedSearchesTest : ::testing::Test {
    StudioFixture studio;

    // With no position the search goes to the end of the list, and with no id the store picks one.
    SavedSearch add(const std::string& name, std::optional<std::int64_t> position = std::nullopt) {
        return insertSavedSearch(*studio.store, name, name + " query", position, std::nullopt, Date{100});
    }

    // Names in list order, each with its position.
    std::vector<std::pair<std::string, std::int64_t>> order() {
        std::vector<std::pair<std::string, std::int64_t>> names;
        for (const SavedSearch& search : savedSearches(*studio.store)) names.emplace_back(search.name, search.position);
        return names;
    }
};

TEST_F(SavedSearchesTest, InsertsKeepPositionsDense) {
    EXPECT_EQ(add("a", 5).position, 0); // past the end of an empty list
    add("b");
    const SavedSearch c = add("c", 0);
    EXPECT_EQ(c, savedSearch(*studio.store, c.id));
    EXPECT_EQ(add("d").position, 3);
    // A negative position counts as the front: e takes 0, and c, a, b and d each move up by one.
    EXPECT_EQ(add("e", -4).position, 0);
    EXPECT_EQ(order(),
              (std::vector<std::pair<std::string, std::int64_t>>{{"e", 0}, {"c", 1}, {"a", 2}, {"b", 3}, {"d", 4}}));
    EXPECT_EQ(savedSearch(*studio.store, SavedSearchID(99)), std::nullopt);
}

TEST_F(SavedSearchesTest, DeleteClosesTheGapAndReinsertingRestoresTheList) {
    for (const char* name : {"a", "b", "c", "d"}) add(name);
    const std::vector<SavedSearch> before = savedSearches(*studio.store);
    deleteSavedSearch(*studio.store, before[1].id);
    EXPECT_EQ(order(), (std::vector<std::pair<std::string, std::int64_t>>{{"a", 0}, {"c", 1}, {"d", 2}}));
    deleteSavedSearch(*studio.store, SavedSearchID(99));

    const SavedSearch& b = before[1];
    // Handing back the old id, position 1 and creation date undoes the delete: c and d move from 1
    // and 2 to 2 and 3.
    EXPECT_EQ(insertSavedSearch(*studio.store, b.name, b.query, b.position, b.id, b.createdAt), b);
    EXPECT_EQ(savedSearches(*studio.store), before);
}

TEST_F(SavedSearchesTest, InsertingUnderAnIdInUseFailsAndMovesNothing) {
    const SavedSearch a = add("a");
    add("b");
    // Position 0 would push a and b up to make room, so the failure has to leave that shift undone
    // as well.
    EXPECT_THROW(insertSavedSearch(*studio.store, "x", "q", 0, a.id, Date{1}), SQLiteError);
    EXPECT_EQ(order(), (std::vector<std::pair<std::string, std::int64_t>>{{"a", 0}, {"b", 1}}));
}

TEST_F(SavedSearchesTest, ReorderPutsTheNamedSearchesFirst) {
    const SavedSearch a = add("a");
    add("b");
    const SavedSearch c = add("c");
    // The unknown id uses up no position and the second c is ignored, so c and a get 0 and 1, and
    // b, which is not named, follows at 2.
    reorderSavedSearches(*studio.store, {c.id, SavedSearchID(99), a.id, c.id});
    EXPECT_EQ(order(), (std::vector<std::pair<std::string, std::int64_t>>{{"c", 0}, {"a", 1}, {"b", 2}}));

    // An empty list renumbers whatever order the rows hold.
    studio.sql->run("UPDATE saved_search SET position = position * 10 + 3");
    // The positions are 3, 13 and 23 at this point.
    reorderSavedSearches(*studio.store, {});
    EXPECT_EQ(order(), (std::vector<std::pair<std::string, std::int64_t>>{{"c", 0}, {"a", 1}, {"b", 2}}));
}

TEST_F(SavedSearchesTest, RenameStoresNamesUnchecked) {
    const SavedSearch a = add("a");
    add("b");
    renameSavedSearch(*studio.store, a.id, "b");
    renameSavedSearch(*studio.store, SavedSearchID(99), "nobody");
    EXPECT_EQ(order(), (std::vector<std::pair<std::string, std::int64_t>>{{"b", 0}, {"b", 1}}));
}

} // namespace
} // namespace tarnix
