/*
 * Keeps a log of outcomes per range, in which the row with the highest id is the latest. Recording
 * returns just the rows it wrote, ids included, and that list is what deleting and restoring work
 * from. Each of the three writes runs in one transaction.
 */
#include "store/outcomes.h"

#include <set>

namespace tarnix {

std::vector<OutcomeRow> recordOutcomes(StudioStore& store, PrepOutcome outcome, const std::vector<RangeID>& ranges,
                                       Date at) {
    StudioStore::Guard conn = store.connection();
    std::vector<OutcomeRow> written;
    if (ranges.empty()) return written;
    // The set drops repeated ranges and sorts them: 5, 2, 5 becomes 2, 5.
    std::set<std::int64_t> distinct;
    for (RangeID range : ranges) distinct.insert(range.raw);
    const std::string word(toText(outcome));
    store.transaction([&] {
        Statement latest =
            conn->prepare("SELECT outcome FROM select_outcome WHERE range_id = ? ORDER BY id DESC LIMIT 1");
        Statement insert = conn->prepare("INSERT INTO select_outcome (range_id, outcome, at) VALUES (?, ?, ?)");
        for (std::int64_t range : distinct) {
            // Exporting again a select that was kept and not touched since
            // says nothing new.
            if (outcome == PrepOutcome::kept) {
                latest.bind({range});
                // Only the latest outcome counts: after "kept" and then another outcome, a new
                // "kept" is written.
                const bool keptAlready = latest.step() && latest.text(0) == word;
                // Reset before the continue, so that the statement can be bound again for the next
                // range.
                latest.reset();
                if (keptAlready) continue;
            }
            insert.run({range, word, at});
            written.push_back(OutcomeRow{conn->lastInsertRowId(), range, word, at.secondsSince1970});
        }
    });
    return written;
}

void deleteOutcomes(StudioStore& store, const std::vector<OutcomeRow>& rows) {
    StudioStore::Guard conn = store.connection();
    if (rows.empty()) return;
    store.transaction([&] {
        Statement remove = conn->prepare("DELETE FROM select_outcome WHERE id = ?");
        for (const OutcomeRow& row : rows) remove.run({row.id});
    });
}

void restoreOutcomes(StudioStore& store, const std::vector<OutcomeRow>& rows) {
    StudioStore::Guard conn = store.connection();
    if (rows.empty()) return;
    store.transaction([&] {
        // The old ids go back too: under a new, higher id a restored row would pass for its
        // range's latest outcome.
        Statement restore =
            conn->prepare("INSERT OR REPLACE INTO select_outcome (id, range_id, outcome, at) VALUES (?, ?, ?, ?)");
        for (const OutcomeRow& row : rows) restore.run({row.id, row.range, row.outcome, row.at});
    });
}

std::vector<PrepOutcomeEvent> outcomeEvents(StudioStore& store, std::optional<Date> since) {
    StudioStore::Guard conn = store.connection();
    Statement statement = conn->prepare("SELECT range_id, outcome, at FROM select_outcome WHERE at >= ? ORDER BY id");
    // Without a date the bound is 0, the start of 1970.
    statement.bind({since.value_or(Date{0})});
    std::vector<PrepOutcomeEvent> events;
    // A stored word that names no known outcome is skipped, so there may be fewer events than
    // rows.
    while (statement.step())
        if (const std::optional<PrepOutcome> outcome = prepOutcomeFromText(statement.text(1)))
            events.push_back(PrepOutcomeEvent{statement.int64(0), *outcome, Date{statement.real(2)}});
    return events;
}

} // namespace tarnix
