/*
 * Checks the log of what became of prepared ranges: recordOutcomes appends rows, outcomeEvents
 * reads them as typed events, and deleteOutcomes and restoreOutcomes serve undo and redo. Each
 * test passes its own dates, so results don't depend on the clock. No range is inserted anywhere
 * here, as the table takes range ids that have no range row.
 */
#include <gtest/gtest.h>

#include "store/outcomes.h"
#include "store/usage.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

struct OutcomesTest : ::testing::Test {
    StudioFixture studio;

    std::vector<std::int64_t> rangesOf(const std::vector<OutcomeRow>& rows) {
        std::vector<std::int64_t> ranges;
        for (const OutcomeRow& row : rows) ranges.push_back(row.range);
        return ranges;
    }

    // Reads the table directly, with ids and the raw outcome word, so that a test can see exactly
    // which rows exist.
    std::vector<OutcomeRow> stored() {
        Statement statement = studio.sql->prepare("SELECT id, range_id, outcome, at FROM select_outcome ORDER BY id");
        std::vector<OutcomeRow> rows;
        while (statement.step())
            rows.push_back({statement.int64(0), statement.int64(1), statement.text(2), statement.real(3)});
        return rows;
    }

    std::string rowCount() { return studio.text("SELECT COUNT(*) FROM select_outcome"); }
};

TEST_F(OutcomesTest, KeptIsRecordedOnceUntilSomethingElseHappens) {
    // The return value holds the rows that were written, so a repeat that is skipped returns an
    // empty list.
    EXPECT_EQ(recordOutcomes(*studio.store, PrepOutcome::kept, {RangeID(1)}, Date{10}).size(), 1u);
    EXPECT_TRUE(recordOutcomes(*studio.store, PrepOutcome::kept, {RangeID(1)}, Date{11}).empty());
    EXPECT_EQ(rowCount(), "1");
    // Trimming comes between, so the next kept is news again: kept, trimmed, kept makes 3 rows.
    recordOutcomes(*studio.store, PrepOutcome::trimmed, {RangeID(1)}, Date{12});
    recordOutcomes(*studio.store, PrepOutcome::kept, {RangeID(1)}, Date{13});
    EXPECT_EQ(rowCount(), "3");

    // Skipping repeats applies to kept but not to moved: both calls write, and 3 + 2 gives 5.
    recordOutcomes(*studio.store, PrepOutcome::moved, {RangeID(2)}, Date{14});
    recordOutcomes(*studio.store, PrepOutcome::moved, {RangeID(2)}, Date{15});
    EXPECT_EQ(rowCount(), "5");
}

TEST_F(OutcomesTest, EachRangeIsRecordedOnceInAscendingOrder) {
    // Range 7 is passed twice and out of order; the result is 3, then 7, with one row for each.
    const std::vector<OutcomeRow> rows =
        recordOutcomes(*studio.store, PrepOutcome::made, {RangeID(7), RangeID(3), RangeID(7)}, Date{20});
    EXPECT_EQ(rangesOf(rows), (std::vector<std::int64_t>{3, 7}));
    for (const OutcomeRow& row : rows) {
        EXPECT_EQ(row.outcome, "made");
        EXPECT_EQ(row.at, 20);
    }
    EXPECT_TRUE(recordOutcomes(*studio.store, PrepOutcome::made, {}, Date{20}).empty());
    EXPECT_EQ(rowCount(), "2");
}

TEST_F(OutcomesTest, EveryOutcomeWordIsOneTheTableTakes) {
    std::vector<PrepOutcomeEvent> expected;
    for (PrepOutcome outcome : allPrepOutcomes) {
        // The count so far doubles as the range id, giving 0, 1, 2 and so on. Each outcome thus
        // has a range of its own, and no earlier row can cause a skip.
        const auto range = static_cast<std::int64_t>(expected.size());
        recordOutcomes(*studio.store, outcome, {RangeID(range)}, Date{1});
        expected.push_back({range, outcome, Date{1}});
    }
    EXPECT_EQ(outcomeEvents(*studio.store, std::nullopt), expected);
}

TEST_F(OutcomesTest, EventsAreReadByRowOrderFromADate) {
    recordOutcomes(*studio.store, PrepOutcome::made, {RangeID(5)}, Date{100});
    // Dated before the row above it, so sorting by date would give another order than sorting by
    // row.
    recordOutcomes(*studio.store, PrepOutcome::replaced, {RangeID(4)}, Date{50});
    recordOutcomes(*studio.store, PrepOutcome::claimed, {RangeID(5)}, Date{200});
    // A word from a newer version cannot be read and is left out.
    studio.sql->exec("PRAGMA ignore_check_constraints = ON");
    studio.sql->run("INSERT INTO select_outcome (range_id, outcome, at) VALUES (6, 'cherished', 300)");

    EXPECT_EQ(outcomeEvents(*studio.store, std::nullopt),
              (std::vector<PrepOutcomeEvent>{{5, PrepOutcome::made, Date{100}},
                                             {4, PrepOutcome::replaced, Date{50}},
                                             {5, PrepOutcome::claimed, Date{200}}}));
    // The starting date is inclusive: the event at 100 stays and the one at 50 goes.
    EXPECT_EQ(outcomeEvents(*studio.store, Date{100}),
              (std::vector<PrepOutcomeEvent>{{5, PrepOutcome::made, Date{100}}, {5, PrepOutcome::claimed, Date{200}}}));
}

TEST_F(OutcomesTest, UndoDeletesAndRedoRestoresTheSameRows) {
    recordOutcomes(*studio.store, PrepOutcome::made, {RangeID(1)}, Date{1});
    const std::vector<OutcomeRow> rows =
        recordOutcomes(*studio.store, PrepOutcome::removed, {RangeID(1), RangeID(2)}, Date{2});
    // Removes exactly the rows passed in, so the earlier made row of range 1 survives.
    deleteOutcomes(*studio.store, rows);
    deleteOutcomes(*studio.store, rows); // gone already: no error
    EXPECT_EQ(rowCount(), "1");
    restoreOutcomes(*studio.store, rows);
    restoreOutcomes(*studio.store, rows); // still there: replaced, not doubled
    // The restored rows have their old ids back, so ordering by id puts them after row 1 just as
    // before the undo.
    EXPECT_EQ(stored(), (std::vector<OutcomeRow>{{1, 1, "made", 1}, rows[0], rows[1]}));
}

} // namespace
} // namespace tarnix
