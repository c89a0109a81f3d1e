/*
 * Reads the present state of given clips: the clips themselves, the rule behind each camera label,
 * exclusion and weight, and their label rows. Each query binds the ids as one JSON list and tests
 * them with IN, so an id named twice gives its rows once and an unknown id gives none. Results can
 * thus be shorter than the list and must be matched by id, not by place.
 */
#include "store/rule_state.h"

#include "store/internal/rows.h"
#include "store/json_list.h"

namespace tarnix {

namespace {

// A null column means that no rule is tied to the value, which is how a setting made by hand is
// stored.
std::optional<RuleID> ruleAt(const Statement& row, int column) {
    if (auto raw = row.optionalInt64(column)) return RuleID(*raw);
    return std::nullopt;
}

} // namespace

std::vector<Clip> clipsWithIDs(StudioStore& store, const std::vector<ClipID>& clips) {
    // An empty list is answered without a query.
    if (clips.empty()) return {};
    return selectClips(store, " WHERE id IN (SELECT value FROM json_each(?)) ORDER BY id", {jsonList(clips)});
}

std::vector<ClipRuleState> clipRuleStates(StudioStore& store, const std::vector<ClipID>& clips) {
    if (clips.empty()) return {};
    StudioStore::Guard conn = store.connection();
    return conn->rows("SELECT id, camera_label, camera_rule, excluded, exclude_rule, weight, weight_rule FROM clip\n"
                      "WHERE id IN (SELECT value FROM json_each(?)) ORDER BY id",
                      {jsonList(clips)}, [](const Statement& row) {
                          // The fields are filled by position, so the select list and the members
                          // of ClipRuleState must keep the same order.
                          return ClipRuleState{ClipID(row.int64(0)), row.optionalText(1), ruleAt(row, 2),
                                               row.int64(3) != 0,    ruleAt(row, 4),      row.real(5),
                                               ruleAt(row, 6)};
                      });
}

std::vector<ClipLabelRow> clipLabelRows(StudioStore& store, const std::vector<ClipID>& clips) {
    if (clips.empty()) return {};
    StudioStore::Guard conn = store.connection();
    return conn->rows("SELECT clip_id, attribute, value, rule_id FROM clip_label\n"
                      "WHERE clip_id IN (SELECT value FROM json_each(?)) ORDER BY clip_id, attribute, value",
                      {jsonList(clips)}, [](const Statement& row) {
                          return ClipLabelRow{ClipID(row.int64(0)), {row.text(1), row.text(2)}, ruleAt(row, 3)};
                      });
}

} // namespace tarnix
