/*
 * Stores a project's stacks and the ranges in them, both ordered by a position column. Inserting,
 * deleting or moving a range shifts its neighbours by one in the same transaction, and reordering
 * numbers the whole stack anew from 0, so that positions stay dense. For undo, keptRanges pairs
 * ranges with the place of their shots, and restoreRanges later finds shots for those places and
 * inserts the ranges again under their old ids. restoreStack calls restoreRanges, which calls
 * insertRange, each within its own store.transaction, so those calls have to nest.
 */
#include "store/stacks.h"

#include <algorithm>
#include <unordered_set>
#include "store/internal/shots.h"
#include "store/internal/stacks.h"

namespace tarnix {

namespace {

// stackFromRow reads these columns by index, so the two must change together.
const std::string stackSelect = "SELECT id, project_id, name, position, target_seconds, chapter FROM stack";
// rangeFromRow depends on this order in the same way.
const std::string rangeSelect = "SELECT id, stack_id, shot_id, in_s, out_s, position, moment, why FROM range";

Stack stackFromRow(const Statement& row) {
    return Stack{StackID(row.int64(0)), ProjectID(row.int64(1)), row.text(2),
                 row.int64(3),          row.optionalReal(4),     row.optionalText(5)};
}

// Where a range given a position lands among a stack's n ranges: past the
// end appends, and a negative position counts as the first place, so the
// order stays dense.
std::int64_t placeAmong(std::int64_t count, std::optional<std::int64_t> position) {
    // With three ranges, no position or 7 gives 3, the place after the last; 1 stays 1, and -2
    // becomes 0.
    if (!position || *position > count) return count;
    return std::max<std::int64_t>(0, *position);
}

std::int64_t rangeCount(Connection& conn, StackID stack) {
    return conn.value<std::int64_t>("SELECT COUNT(*) FROM range WHERE stack_id = ?", {stack}).value_or(0);
}

// While positions are dense, an index in this list is also the stored position.
std::vector<RangeID> rangeOrder(Connection& conn, StackID stack) {
    std::vector<RangeID> order;
    for (std::int64_t id : conn.int64Column("SELECT id FROM range WHERE stack_id = ? ORDER BY position", {stack}))
        order.emplace_back(id);
    return order;
}

void clearMoment(Connection& conn, RangeID range) { conn.run("UPDATE range SET moment = NULL WHERE id = ?", {range}); }

// Each range gets its index as position, which closes gaps and settles ties. The order must name
// every range of the stack: one left out would keep its old position and could share it with
// another.
void writePositions(Connection& conn, const std::vector<RangeID>& order) {
    Statement update = conn.prepare("UPDATE range SET position = ? WHERE id = ?");
    for (std::size_t i = 0; i < order.size(); ++i) update.run({static_cast<std::int64_t>(i), order[i]});
}

} // namespace

Range rangeFromRow(const Statement& row) {
    return Range{
        RangeID(row.int64(0)), StackID(row.int64(1)), ShotID(row.int64(2)), TimeRange{row.real(3), row.real(4)},
        row.int64(5),          row.optionalText(6),   row.optionalText(7)};
}

Stack insertStack(StudioStore& store, ProjectID project, const std::string& name,
                  const std::optional<std::string>& chapter) {
    StudioStore::Guard conn = store.connection();
    // The id and the position 0 only hold the place until the transaction fills them in.
    Stack stack{StackID(), project, name, 0, std::nullopt, chapter};
    // One transaction, so that two processes cannot give their new stacks
    // one position.
    store.transaction([&] {
        // An empty project gives -1 + 1 = 0. Taking the highest position rather than the count
        // matters after a deletion: with 0 and 2 left, the count would give 2 again, while this
        // gives 3.
        stack.position = conn->value<std::int64_t>(
                                 "SELECT COALESCE(MAX(position), -1) + 1 FROM stack WHERE project_id = ?", {project})
                             .value_or(0);
        conn->run("INSERT INTO stack (project_id, name, position, chapter) VALUES (?, ?, ?, ?)",
                  {project, name, stack.position, chapter});
        // Has to be read before anything else is inserted on this connection.
        stack.id = StackID(conn->lastInsertRowId());
    });
    return stack;
}

void renameStack(StudioStore& store, StackID id, const std::string& name) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE stack SET name = ? WHERE id = ?", {name, id});
}

void setStackTarget(StudioStore& store, StackID id, std::optional<double> seconds) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE stack SET target_seconds = ? WHERE id = ?", {seconds, id});
}

void setStackChapter(StudioStore& store, StackID id, const std::optional<std::string>& chapter) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE stack SET chapter = ? WHERE id = ?", {chapter, id});
}

std::optional<Stack> stack(StudioStore& store, StackID id) {
    StudioStore::Guard conn = store.connection();
    return conn->row(stackSelect + " WHERE id = ?", {id}, stackFromRow);
}

std::vector<Stack> stacks(StudioStore& store, ProjectID project) {
    StudioStore::Guard conn = store.connection();
    // Stacks moved in from another project may share a position with one
    // of this project's; the id keeps their order fixed.
    return conn->rows(stackSelect + " WHERE project_id = ? ORDER BY position, id", {project}, stackFromRow);
}

// The stack holding the range with the highest id wins, even over a newer stack that is still
// empty. A moved range keeps its id and so counts for the stack it is in now. Only when no stack
// of the project has a range does the newest stack answer.
std::optional<StackID> latestStack(StudioStore& store, ProjectID project) {
    StudioStore::Guard conn = store.connection();
    std::optional<std::int64_t> id = conn->value<std::int64_t>(
        "SELECT r.stack_id FROM range r JOIN stack s ON s.id = r.stack_id WHERE s.project_id = ?\n"
        "ORDER BY r.id DESC LIMIT 1",
        {project});
    if (!id) id = conn->value<std::int64_t>("SELECT MAX(id) FROM stack WHERE project_id = ?", {project});
    return id ? std::optional<StackID>(StackID(*id)) : std::nullopt;
}

// The other stacks are not renumbered. The gap does no harm, as listing only sorts by position and
// insertStack goes by the highest one.
void deleteStack(StudioStore& store, StackID id) {
    StudioStore::Guard conn = store.connection();
    conn->run("DELETE FROM stack WHERE id = ?", {id});
}

// To be called while the shots are still there: a range whose shot has no place is left out
// without an error, so the result can be shorter than the input.
std::vector<KeptRange> keptRanges(StudioStore& store, const std::vector<Range>& selects) {
    std::vector<KeptRange> kept;
    for (const Range& select : selects)
        if (const std::optional<ShotPlace> place = shotPlace(store, select.shotID))
            kept.push_back(KeptRange{select, *place});
    return kept;
}

std::vector<Range> restoreRanges(StudioStore& store, const std::vector<KeptRange>& selects) {
    std::vector<KeptRange> sorted = selects;
    // Ascending order puts each range back where it was, as every insert shifts what follows. Say
    // A and B are gone from X A B Y: A at 1 and then B at 2 restores that order, while B first
    // would land after Y and end in X A Y B.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const KeptRange& a, const KeptRange& b) { return a.select.position < b.select.position; });
    std::vector<Range> restored;
    store.transaction([&] {
        for (const KeptRange& kept : sorted) {
            const Range& select = kept.select;
            // The shot is looked up from the kept place and the start of the range; the old shot
            // id is not used. The range itself returns under its old id.
            restored.push_back(insertRange(store, select.stackID, shotForWork(store, kept.place, select.range.start),
                                           select.range, select.position, select.moment, select.why, select.id));
        }
    });
    return restored;
}

void restoreStack(StudioStore& store, const Stack& stack, const std::vector<KeptRange>& selects) {
    StudioStore::Guard conn = store.connection();
    store.transaction([&] {
        // The stack goes in first, under its old id, because the ranges inserted below refer to
        // it.
        conn->run(
            "INSERT INTO stack (id, project_id, name, position, target_seconds, chapter) VALUES (?, ?, ?, ?, ?, ?)",
            {stack.id, stack.projectID, stack.name, stack.position, stack.targetSeconds, stack.chapter});
        std::vector<KeptRange> inStack = selects;
        // Whatever stack the kept ranges name, they all go into this one.
        for (KeptRange& kept : inStack) kept.select.stackID = stack.id;
        restoreRanges(store, inStack);
    });
}

std::vector<Range> ranges(StudioStore& store, StackID stack) {
    StudioStore::Guard conn = store.connection();
    return conn->rows(rangeSelect + " WHERE stack_id = ? ORDER BY position", {stack}, rangeFromRow);
}

std::optional<Range> range(StudioStore& store, RangeID id) {
    StudioStore::Guard conn = store.connection();
    return conn->row(rangeSelect + " WHERE id = ?", {id}, rangeFromRow);
}

// With an id the range is written under it, as undo needs; without one SQLite chooses it. The
// range answered holds the position really used, which can differ from the one asked for.
Range insertRange(StudioStore& store, StackID stack, ShotID shot, TimeRange bounds,
                  std::optional<std::int64_t> position, const std::optional<std::string>& moment,
                  const std::optional<std::string>& why, std::optional<RangeID> id) {
    StudioStore::Guard conn = store.connection();
    Range range{id.value_or(RangeID()), stack, shot, bounds, 0, moment, why};
    store.transaction([&] {
        // Counted inside the transaction, so that the number still holds when the rows are shifted
        // and the new one is written.
        range.position = placeAmong(rangeCount(*conn, stack), position);
        // Makes room before the insert: for place 1 among 0, 1, 2, the last two become 2 and 3.
        // When appending, no row matches.
        conn->run("UPDATE range SET position = position + 1 WHERE stack_id = ? AND position >= ?",
                  {stack, range.position});
        if (id) {
            conn->run("INSERT INTO range (id, stack_id, shot_id, in_s, out_s, position, moment, why) VALUES (?, ?, ?, "
                      "?, ?, ?, ?, ?)",
                      {*id, stack, shot, bounds.start, bounds.end, range.position, moment, why});
        } else {
            conn->run("INSERT INTO range (stack_id, shot_id, in_s, out_s, position, moment, why) VALUES (?, ?, ?, ?, "
                      "?, ?, ?)",
                      {stack, shot, bounds.start, bounds.end, range.position, moment, why});
            range.id = RangeID(conn->lastInsertRowId());
        }
    });
    return range;
}

// New bounds drop the range's moment in the same statement; updateRange, by contrast, writes the
// moment it is given.
void setRangeBounds(StudioStore& store, RangeID id, TimeRange bounds) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE range SET in_s = ?, out_s = ?, moment = NULL WHERE id = ?", {bounds.start, bounds.end, id});
}

// Stack and position are not written, so in the answer they are just what the caller passed in.
// The shot is found from the kept place and may differ from the one in select.
Range updateRange(StudioStore& store, const KeptRange& select) {
    StudioStore::Guard conn = store.connection();
    Range written = select.select;
    store.transaction([&] {
        written.shotID = shotForWork(store, select.place, written.range.start);
        conn->run("UPDATE range SET shot_id = ?, in_s = ?, out_s = ?, moment = ?, why = ? WHERE id = ?",
                  {written.shotID, written.range.start, written.range.end, written.moment, written.why, written.id});
    });
    return written;
}

void clearRangeMoments(StudioStore& store, const std::vector<RangeID>& ranges) {
    StudioStore::Guard conn = store.connection();
    if (ranges.empty()) return;
    store.transaction([&] {
        for (RangeID range : ranges) clearMoment(*conn, range);
    });
}

// An empty moment clears the one stored. All the entries are written or none.
void setRangeMoments(StudioStore& store, const std::vector<std::pair<RangeID, std::optional<std::string>>>& moments) {
    StudioStore::Guard conn = store.connection();
    if (moments.empty()) return;
    store.transaction([&] {
        Statement update = conn->prepare("UPDATE range SET moment = ? WHERE id = ?");
        for (const auto& [range, moment] : moments) update.run({moment, range});
    });
}

// Answers the range as it was before the deletion, or nothing when the id is unknown.
std::optional<Range> deleteRange(StudioStore& store, RangeID id) {
    StudioStore::Guard conn = store.connection();
    std::optional<Range> gone;
    store.transaction([&] {
        // Read first, because the stack and position needed to close the gap go with the row.
        gone = range(store, id);
        // Leaves only the lambda; the transaction ends with nothing written.
        if (!gone) return;
        conn->run("DELETE FROM range WHERE id = ?", {id});
        // Deleting 1 from 0, 1, 2, 3 turns 2 and 3 into 1 and 2.
        conn->run("UPDATE range SET position = position - 1 WHERE stack_id = ? AND position > ?",
                  {gone->stackID, gone->position});
    });
    return gone;
}

void moveRange(StudioStore& store, RangeID id, StackID target, std::optional<std::int64_t> position) {
    StudioStore::Guard conn = store.connection();
    store.transaction([&] {
        const std::optional<Range> moving = range(store, id);
        // A move within one stack is left to the reorder functions. The steps below count on two
        // different stacks: otherwise the range would be counted and shifted along with its own
        // neighbours.
        if (!moving || moving->stackID == target) return;
        // Closes the gap in the old stack while the range still sits there; its own position is
        // not above itself, so it stays put until the last update.
        conn->run("UPDATE range SET position = position - 1 WHERE stack_id = ? AND position > ?",
                  {moving->stackID, moving->position});
        // The range is not in the target yet, so the count is that of the others and a missing
        // position appends.
        const std::int64_t place = placeAmong(rangeCount(*conn, target), position);
        conn->run("UPDATE range SET position = position + 1 WHERE stack_id = ? AND position >= ?", {target, place});
        conn->run("UPDATE range SET stack_id = ?, position = ?, moment = NULL WHERE id = ?", {target, place, id});
    });
}

// The index counts among the ranges that stay, after the moving ones are taken out. With A B C D,
// moving D and B to index 1 leaves A C and gives A D B C: the moved ones keep the order in which
// they were named. Ids from other stacks are passed over.
void reorderRanges(StudioStore& store, StackID stack, const std::vector<RangeID>& moving, std::int64_t index) {
    StudioStore::Guard conn = store.connection();
    store.transaction([&] {
        const std::vector<RangeID> order = rangeOrder(*conn, stack);
        const std::unordered_set<RangeID> inStack(order.begin(), order.end());
        // A range named twice moves once.
        std::vector<RangeID> moved;
        std::unordered_set<RangeID> seen;
        for (RangeID range : moving)
            if (inStack.contains(range) && seen.insert(range).second) moved.push_back(range);
        if (moved.empty()) return;
        std::vector<RangeID> next;
        for (RangeID range : order)
            if (!seen.contains(range)) next.push_back(range);
        // Clamped so that the insert below stays within the list: a negative index puts the ranges
        // first, one too large puts them last.
        const auto place = std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(next.size()));
        next.insert(next.begin() + place, moved.begin(), moved.end());
        // Only the moved ranges lose their moment; those merely shifted keep theirs.
        for (RangeID range : moved) clearMoment(*conn, range);
        writePositions(*conn, next);
    });
}

// Sets positions as given and, unlike the reorder functions, keeps every moment. Ranges not named
// keep their positions, so the order should hold the whole stack. The check on stack_id leaves a
// range alone that is now in another stack, though its index is still used up.
void setRangePositions(StudioStore& store, StackID stack, const std::vector<RangeID>& order) {
    StudioStore::Guard conn = store.connection();
    if (order.empty()) return;
    store.transaction([&] {
        Statement update = conn->prepare("UPDATE range SET position = ? WHERE id = ? AND stack_id = ?");
        for (std::size_t i = 0; i < order.size(); ++i) update.run({static_cast<std::int64_t>(i), order[i], stack});
    });
}

// The target index is the range's place in the finished order: with A B C D, from 0 to 2 gives B C
// A D. If either index lies outside the stack, nothing changes.
void reorderRange(StudioStore& store, StackID stack, std::int64_t from, std::int64_t to) {
    StudioStore::Guard conn = store.connection();
    store.transaction([&] {
        std::vector<RangeID> order = rangeOrder(*conn, stack);
        const auto count = static_cast<std::int64_t>(order.size());
        if (from < 0 || from >= count || to < 0 || to >= count) return;
        const RangeID moved = order[static_cast<std::size_t>(from)];
        order.erase(order.begin() + from);
        // After the erase the list is one shorter, so the highest allowed target, count - 1, is
        // exactly its end and appends.
        order.insert(order.begin() + to, moved);
        clearMoment(*conn, moved);
        writePositions(*conn, order);
    });
}

} // namespace tarnix
