/*
 * Keeps a project's stacks in order and, within a stack, the ranges that point at shots. Range
 * positions count from 0 without gaps: insertRange, deleteRange and moveRange shift the
 * neighbours, while reorderRanges and reorderRange read the whole order and number it afresh.
 * Stack positions may have gaps or ties. Moving or reordering a range clears its moment, as
 * setRangeBounds does, but neighbours that merely shift keep theirs. deleteRange and moveRange
 * call range with mutex_ already held, so Lock must let the same thread re-enter.
 */
#include <algorithm>
#include <unordered_set>

#include "store/studio_store.h"

namespace tarnix {

namespace {

const std::string stackSelect = "SELECT id, project_id, name, position, target_seconds, chapter FROM stack";
// rangeFromRow reads these columns by index, so the two have to change together.
const std::string rangeSelect = "SELECT id, stack_id, shot_id, in_s, out_s, position, moment, why FROM range";

Stack stackFromRow(const Statement& row) {
    return Stack{StackID(row.int64(0)), ProjectID(row.int64(1)), row.text(2),
                 row.int64(3),          row.optionalReal(4),     row.optionalText(5)};
}

std::int64_t firstInt(Connection& conn, const std::string& sql, const std::vector<Value>& values) {
    const std::vector<std::int64_t> column = conn.firstColumnInts(sql, values);
    return column.empty() ? 0 : column.front();
}

// Where a range given a position lands among a stack's n ranges: past the
// end appends, and a negative position counts as the first place, so the
// order stays dense.
std::int64_t placeAmong(std::int64_t count, std::optional<std::int64_t> position) {
    // With 3 ranges, no position and position 5 both give 3, 1 stays 1 and -4 gives 0.
    if (!position || *position > count) return count;
    return std::max<std::int64_t>(0, *position);
}

std::int64_t rangeCount(Connection& conn, StackID stack) {
    return firstInt(conn, "SELECT COUNT(*) FROM range WHERE stack_id = ?", {stack});
}

std::vector<RangeID> rangeOrder(Connection& conn, StackID stack) {
    std::vector<RangeID> order;
    for (std::int64_t id : conn.firstColumnInts("SELECT id FROM range WHERE stack_id = ? ORDER BY position", {stack}))
        order.emplace_back(id);
    return order;
}

void clearMoment(Connection& conn, RangeID range) {
    conn.run("UPDATE range SET moment = NULL WHERE id = ?", {range});
}

// Numbers the list from 0 by range id alone. The list has to be the stack's whole order, or a
// range left out could share a position with one numbered here.
void writePositions(Connection& conn, const std::vector<RangeID>& order) {
    Statement update = conn.prepare("UPDATE range SET position = ? WHERE id = ?");
    for (std::size_t i = 0; i < order.size(); ++i) update.run({static_cast<std::int64_t>(i), order[i]});
}

} // namespace

Range StudioStore::rangeFromRow(const Statement& row) {
    return Range{RangeID(row.int64(0)),
                 StackID(row.int64(1)),
                 ShotID(row.int64(2)),
                 TimeRange{row.real(3), row.real(4)},
                 row.int64(5),
                 row.optionalText(6),
                 row.optionalText(7)};
}

Stack StudioStore::insertStack(ProjectID project, const std::string& name, const std::optional<std::string>& chapter) {
    Lock lock(mutex_);
    Stack stack{StackID(), project, name, 0, std::nullopt, chapter};
    // One transaction, so that two processes cannot give their new stacks
    // one position.
    transaction([&] {
        // One past the highest position: 0 for a project's first stack, 5 when the positions in
        // use are 0 and 4. Gaps are not filled.
        stack.position = firstInt(conn_, "SELECT COALESCE(MAX(position), -1) + 1 FROM stack WHERE project_id = ?", {project});
        conn_.run("INSERT INTO stack (project_id, name, position, chapter) VALUES (?, ?, ?, ?)",
                  {project, name, stack.position, chapter});
        stack.id = StackID(conn_.lastInsertRowId());
    });
    return stack;
}

void StudioStore::renameStack(StackID id, const std::string& name) {
    Lock lock(mutex_);
    conn_.run("UPDATE stack SET name = ? WHERE id = ?", {name, id});
}

void StudioStore::setStackTarget(StackID id, std::optional<double> seconds) {
    Lock lock(mutex_);
    conn_.run("UPDATE stack SET target_seconds = ? WHERE id = ?", {seconds, id});
}

void StudioStore::setStackChapter(StackID id, const std::optional<std::string>& chapter) {
    Lock lock(mutex_);
    conn_.run("UPDATE stack SET chapter = ? WHERE id = ?", {chapter, id});
}

std::optional<Stack> StudioStore::stack(StackID id) {
    Lock lock(mutex_);
    Statement statement = conn_.prepare(stackSelect + " WHERE id = ?");
    statement.bind({id});
    if (!statement.step()) return std::nullopt;
    return stackFromRow(statement);
}

std::vector<Stack> StudioStore::stacks(ProjectID project) {
    Lock lock(mutex_);
    // Stacks moved in from another project may share a position with one
    // of this project's; the id keeps their order fixed.
    Statement statement = conn_.prepare(stackSelect + " WHERE project_id = ? ORDER BY position, id");
    statement.bind({project});
    std::vector<Stack> found;
    while (statement.step()) found.push_back(stackFromRow(statement));
    return found;
}

// The other stacks keep their positions. The gap does not matter, as insertStack counts from the
// highest position and stacks only sorts by it.
void StudioStore::deleteStack(StackID id) {
    Lock lock(mutex_);
    conn_.run("DELETE FROM stack WHERE id = ?", {id});
}

void StudioStore::restoreStack(const Stack& stack, const std::vector<Range>& ranges) {
    Lock lock(mutex_);
    std::vector<Range> sorted = ranges;
    // The positions are written back as given, not renumbered; ranges with equal positions are
    // inserted in the order the caller passed them.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Range& a, const Range& b) { return a.position < b.position; });
    transaction([&] {
        // The stack row goes in first because the range rows refer to its id. They take stack.id,
        // whatever their own stackID says.
        conn_.run("INSERT INTO stack (id, project_id, name, position, target_seconds, chapter) VALUES (?, ?, ?, ?, ?, ?)",
                  {stack.id, stack.projectID, stack.name, stack.position, stack.targetSeconds, stack.chapter});
        Statement insert = conn_.prepare(
            "INSERT INTO range (id, stack_id, shot_id, in_s, out_s, position, moment, why) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        for (const Range& range : sorted)
            insert.run({range.id, stack.id, range.shotID, range.range.start, range.range.end, range.position, range.moment,
                        range.why});
    });
}

std::vector<Range> StudioStore::ranges(StackID stack) {
    Lock lock(mutex_);
    Statement statement = conn_.prepare(rangeSelect + " WHERE stack_id = ? ORDER BY position");
    statement.bind({stack});
    std::vector<Range> found;
    while (statement.step()) found.push_back(rangeFromRow(statement));
    return found;
}

std::optional<Range> StudioStore::range(RangeID id) {
    Lock lock(mutex_);
    Statement statement = conn_.prepare(rangeSelect + " WHERE id = ?");
    statement.bind({id});
    if (!statement.step()) return std::nullopt;
    return rangeFromRow(statement);
}

Range StudioStore::insertRange(StackID stack, ShotID shot, TimeRange bounds, std::optional<std::int64_t> position,
                               const std::optional<std::string>& moment, const std::optional<std::string>& why,
                               std::optional<RangeID> id) {
    Lock lock(mutex_);
    Range range{id.value_or(RangeID()), stack, shot, bounds, 0, moment, why};
    transaction([&] {
        range.position = placeAmong(rangeCount(conn_, stack), position);
        // Shifts before the insert, or the new row would be moved too. At place 1 among 0, 1, 2,
        // the old 1 and 2 become 2 and 3.
        conn_.run("UPDATE range SET position = position + 1 WHERE stack_id = ? AND position >= ?", {stack, range.position});
        // A given id is kept, so a deleted range can return under its old one. Otherwise SQLite
        // assigns the id.
        if (id) {
            conn_.run("INSERT INTO range (id, stack_id, shot_id, in_s, out_s, position, moment, why) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                      {*id, stack, shot, bounds.start, bounds.end, range.position, moment, why});
        } else {
            conn_.run("INSERT INTO range (stack_id, shot_id, in_s, out_s, position, moment, why) VALUES (?, ?, ?, ?, ?, ?, ?)",
                      {stack, shot, bounds.start, bounds.end, range.position, moment, why});
            range.id = RangeID(conn_.lastInsertRowId());
        }
    });
    return range;
}

void StudioStore::setRangeBounds(RangeID id, TimeRange bounds) {
    Lock lock(mutex_);
    // One statement changes the bounds and drops the moment, so no reader finds new bounds beside
    // the old moment.
    conn_.run("UPDATE range SET in_s = ?, out_s = ?, moment = NULL WHERE id = ?", {bounds.start, bounds.end, id});
}

// Changes the range in place: its stack and position stay, so no neighbour has to shift. Unlike
// setRangeBounds it stores the moment it is given, and passing none clears it.
void StudioStore::updateRange(RangeID id, ShotID shot, TimeRange bounds, const std::optional<std::string>& moment,
                              const std::optional<std::string>& why) {
    Lock lock(mutex_);
    conn_.run("UPDATE range SET shot_id = ?, in_s = ?, out_s = ?, moment = ?, why = ? WHERE id = ?",
              {shot, bounds.start, bounds.end, moment, why, id});
}

void StudioStore::clearRangeMoments(const std::vector<RangeID>& ranges) {
    Lock lock(mutex_);
    if (ranges.empty()) return;
    transaction([&] {
        for (RangeID range : ranges) clearMoment(conn_, range);
    });
}

// An entry without text clears the moment, so a caller that kept the old values can put back
// exactly what a reorder or clearRangeMoments removed.
void StudioStore::setRangeMoments(const std::vector<std::pair<RangeID, std::optional<std::string>>>& moments) {
    Lock lock(mutex_);
    if (moments.empty()) return;
    transaction([&] {
        Statement update = conn_.prepare("UPDATE range SET moment = ? WHERE id = ?");
        for (const auto& [range, moment] : moments) update.run({moment, range});
    });
}

void StudioStore::deleteRange(RangeID id) {
    Lock lock(mutex_);
    transaction([&] {
        // Read first, because after the DELETE the stack and position to close up are no longer
        // known. An unknown id ends here.
        const std::optional<Range> gone = range(id);
        if (!gone) return;
        conn_.run("DELETE FROM range WHERE id = ?", {id});
        conn_.run("UPDATE range SET position = position - 1 WHERE stack_id = ? AND position > ?",
                  {gone->stackID, gone->position});
    });
}

void StudioStore::moveRange(RangeID id, StackID target, std::optional<std::int64_t> position) {
    Lock lock(mutex_);
    transaction([&] {
        const std::optional<Range> moving = range(id);
        // A move within the same stack changes nothing here; reorderRange and reorderRanges handle
        // that.
        if (!moving || moving->stackID == target) return;
        // Closes the gap in the old stack. The moving range keeps its old position there until the
        // last UPDATE and can share it meanwhile: with a, b, c at 0, 1, 2, moving b puts c at 1 as
        // well.
        conn_.run("UPDATE range SET position = position - 1 WHERE stack_id = ? AND position > ?",
                  {moving->stackID, moving->position});
        // The moving range still belongs to its old stack, so this counts only the ranges already
        // in target.
        const std::int64_t place = placeAmong(rangeCount(conn_, target), position);
        conn_.run("UPDATE range SET position = position + 1 WHERE stack_id = ? AND position >= ?", {target, place});
        conn_.run("UPDATE range SET stack_id = ?, position = ?, moment = NULL WHERE id = ?", {target, place, id});
    });
}

void StudioStore::reorderRanges(StackID stack, const std::vector<RangeID>& moving, std::int64_t index) {
    Lock lock(mutex_);
    transaction([&] {
        const std::vector<RangeID> order = rangeOrder(conn_, stack);
        const std::unordered_set<RangeID> inStack(order.begin(), order.end());
        // A range named twice moves once.
        std::vector<RangeID> moved;
        std::unordered_set<RangeID> seen;
        for (RangeID range : moving)
            if (inStack.contains(range) && seen.insert(range).second) moved.push_back(range);
        if (moved.empty()) return;
        std::vector<RangeID> next;
        // index counts among the ranges that stay, not in the old order. From A, B, C, D, moving D
        // and B to index 1 leaves A, C and gives A, D, B, C.
        for (RangeID range : order)
            if (!seen.contains(range)) next.push_back(range);
        // An index below 0 or past the end is pulled in, which keeps the insert iterator valid.
        const auto place = std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(next.size()));
        next.insert(next.begin() + place, moved.begin(), moved.end());
        for (RangeID range : moved) clearMoment(conn_, range);
        writePositions(conn_, next);
    });
}

// Each position is the id's index in the list, so the list should hold the whole stack; a range
// left out keeps its old position. Moments stay, unlike in reorderRanges.
void StudioStore::setRangePositions(StackID stack, const std::vector<RangeID>& order) {
    Lock lock(mutex_);
    if (order.empty()) return;
    transaction([&] {
        // The stack_id condition leaves a range of another stack unchanged, though its id still
        // uses up a number.
        Statement update = conn_.prepare("UPDATE range SET position = ? WHERE id = ? AND stack_id = ?");
        for (std::size_t i = 0; i < order.size(); ++i) update.run({static_cast<std::int64_t>(i), order[i], stack});
    });
}

void StudioStore::reorderRange(StackID stack, std::int64_t from, std::int64_t to) {
    Lock lock(mutex_);
    transaction([&] {
        std::vector<RangeID> order = rangeOrder(conn_, stack);
        const auto count = static_cast<std::int64_t>(order.size());
        // Stops before anything is written. An empty stack ends here too, since no index fits it.
        if (from < 0 || from >= count || to < 0 || to >= count) return;
        const RangeID moved = order[static_cast<std::size_t>(from)];
        // After the erase, to is the final index: A, B, C, D from 0 to 2 becomes B, C, D and then
        // B, C, A, D. With to at 3 the range lands at the end of the shortened list.
        order.erase(order.begin() + from);
        order.insert(order.begin() + to, moved);
        clearMoment(conn_, moved);
        writePositions(conn_, order);
    });
}

} // namespace tarnix
