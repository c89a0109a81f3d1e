/*
 * Stores label definitions, the label packs switched on, and the labels put on clips. Definitions
 * and packs belong to a scope, bound as one value that is NULL for the studio-wide one; clip
 * labels belong to a clip and may name the rule that gave them. Each public function takes the
 * connection guard first, and those that need several statements to hold together run them in a
 * store transaction. Some functions call others while holding the guard, so one thread must be
 * able to take it more than once.
 */
#include "store/labels.h"
#include "store/projects.h"

namespace tarnix {

namespace {

// "IS" rather than "=" so that one bound value names either scope: NULL is
// the studio-wide one.
constexpr const char* inScope = "project_id IS ?";

Value thresholdValue(std::optional<float> threshold) {
    return threshold ? Value(static_cast<double>(*threshold)) : Value(nullptr);
}

// Reads by position, so the select in labels must keep its order from id at 0 to created_at at 6.
// A NULL threshold or creation time leaves the field unset.
LabelDefinition labelFromRow(const Statement& row) {
    LabelDefinition label;
    label.id = LabelID(row.int64(0));
    label.attribute = row.text(1);
    label.value = row.text(2);
    label.prompt = row.text(3);
    if (auto threshold = row.optionalReal(4)) label.threshold = static_cast<float>(*threshold);
    label.enabled = row.int64(5) != 0;
    if (auto created = row.optionalReal(6)) label.createdAt = Date{*created};
    return label;
}

// Only adds rows. The callers clear the scope's packs beforehand, inside the same transaction, so
// that the result is exactly the given set.
void insertPacks(Connection& conn, const std::set<std::string>& packs, const Value& project) {
    Statement insert = conn.prepare("INSERT INTO label_pack (project_id, pack) VALUES (?, ?)");
    for (const std::string& pack : packs) insert.run({project, pack});
}

} // namespace

std::vector<LabelDefinition> labels(StudioStore& store, std::optional<ProjectID> scope) {
    StudioStore::Guard conn = store.connection();
    const Value project(scope);
    return conn->rows(
        std::string("SELECT id, attribute, value, prompt, threshold, enabled, created_at FROM label WHERE ") + inScope +
            " ORDER BY id",
        {project}, labelFromRow);
}

std::set<std::string> labelPacks(StudioStore& store, std::optional<ProjectID> scope) {
    StudioStore::Guard conn = store.connection();
    const Value project(scope);
    Statement statement = conn->prepare(std::string("SELECT pack FROM label_pack WHERE ") + inScope);
    statement.bind({project});
    std::set<std::string> packs;
    while (statement.step()) packs.insert(statement.text(0));
    return packs;
}

// With no scope the studio-wide setup is the whole answer. Otherwise the project's packs join the
// same set, where a pack on in both scopes counts once, while its labels are appended after the
// studio-wide ones, without removing a label that both scopes define.
ActiveLabels activeLabels(StudioStore& store, std::optional<ProjectID> scope) {
    StudioStore::Guard conn = store.connection();
    ActiveLabels active{labelPacks(store, std::nullopt), labels(store, std::nullopt)};
    if (!scope) return active;
    active.packs.merge(labelPacks(store, scope));
    for (LabelDefinition& label : labels(store, scope)) active.labels.push_back(std::move(label));
    return active;
}

void setLabelPacks(StudioStore& store, const std::set<std::string>& packs, std::optional<ProjectID> scope) {
    StudioStore::Guard conn = store.connection();
    const Value project(scope);
    // Delete and inserts form one write, so that a failure between them does not leave the scope
    // with part of its packs. An empty set switches off all packs of the scope.
    store.transaction([&] {
        conn->run(std::string("DELETE FROM label_pack WHERE ") + inScope, {project});
        insertPacks(*conn, packs, project);
    });
}

LabelDefinition insertLabel(StudioStore& store, LabelDefinition label, std::optional<LabelID> id,
                            std::optional<ProjectID> scope) {
    StudioStore::Guard conn = store.connection();
    const Value project(scope);
    label.value = LabelDefinition::clean(label.value);
    // A NULL id takes the next free one.
    conn->run("INSERT INTO label (id, project_id, attribute, value, prompt, threshold, enabled, created_at) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
              {id, project, label.attribute, label.value, label.prompt, thresholdValue(label.threshold), label.enabled,
               Date::now()});
    // SQLite keeps the last row id per connection, so it is read before any other insert on this
    // one. It serves both cases: the id passed in or the one SQLite chose.
    label.id = LabelID(conn->lastInsertRowId());
    return label;
}

// Leaves the label's scope and creation time as they are. A label without an id is skipped
// silently, and an id that matches no row changes nothing and reports nothing.
void updateLabel(StudioStore& store, const LabelDefinition& label) {
    StudioStore::Guard conn = store.connection();
    if (!label.id) return;
    conn->run("UPDATE label SET attribute = ?, value = ?, prompt = ?, threshold = ?, enabled = ? WHERE id = ?",
              {label.attribute, LabelDefinition::clean(label.value), label.prompt, thresholdValue(label.threshold),
               label.enabled, *label.id});
}

void deleteLabel(StudioStore& store, LabelID id) {
    StudioStore::Guard conn = store.connection();
    conn->run("DELETE FROM label WHERE id = ?", {id});
}

// Three outcomes follow from the two settings. On with 0.4 writes 0.4 to the row; off with no
// threshold writes a NULL threshold and enabled 0; on with no threshold needs no row, so the
// tuning row is deleted.
void setPackLabelTuning(StudioStore& store, const std::string& attribute, const std::string& value,
                        std::optional<float> threshold, bool enabled, std::optional<ProjectID> scope) {
    StudioStore::Guard conn = store.connection();
    const Value project(scope);
    // insertLabel and updateLabel store values in this form, and the statements below compare with
    // "=", so the raw text could miss its row.
    const std::string normal = LabelDefinition::clean(value);
    const Value limit = thresholdValue(threshold);
    if (enabled && !threshold) {
        // Only the tuning row goes: a label the user wrote with the same
        // value stays.
        conn->run(std::string("DELETE FROM label WHERE ") + inScope +
                      " AND attribute = ? AND value = ? AND prompt = ''",
                  {project, attribute, normal});
        return;
    }
    // Held as one write so that another process cannot add the row between
    // the look-up and the insert.
    store.transaction([&] {
        const std::optional<std::int64_t> found = conn->value<std::int64_t>(
            std::string("SELECT id FROM label WHERE ") + inScope + " AND attribute = ? AND value = ?",
            {project, attribute, normal});
        if (found) {
            conn->run("UPDATE label SET threshold = ?, enabled = ? WHERE id = ?", {limit, enabled, *found});
            // Leaves the lambda only; the transaction still ends in the usual way.
            return;
        }
        conn->run("INSERT INTO label (project_id, attribute, value, prompt, threshold, enabled, created_at) "
                  "VALUES (?, ?, ?, '', ?, ?, ?)",
                  {project, attribute, normal, limit, enabled, Date::now()});
    });
}

// Clears the scope before inserting, so that labels coming back under their earlier ids do not
// meet their own old rows. Values are bound as given, without the cleaning insertLabel does.
void replaceLabelSetup(StudioStore& store, const std::set<std::string>& packs,
                       const std::vector<LabelDefinition>& labels, std::optional<ProjectID> scope) {
    StudioStore::Guard conn = store.connection();
    const Value project(scope);
    store.transaction([&] {
        conn->run(std::string("DELETE FROM label WHERE ") + inScope, {project});
        conn->run(std::string("DELETE FROM label_pack WHERE ") + inScope, {project});
        insertPacks(*conn, packs, project);
        Statement insert = conn->prepare(
            "INSERT INTO label (id, project_id, attribute, value, prompt, threshold, enabled, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        // Taken once, so that all labels lacking a creation time share the same one; the others
        // keep theirs.
        const Date now = Date::now();
        for (const LabelDefinition& label : labels)
            insert.run({label.id, project, label.attribute, label.value, label.prompt, thresholdValue(label.threshold),
                        label.enabled, label.createdAt.value_or(now)});
    });
}

std::vector<ClipLabel> clipLabels(StudioStore& store, ClipID clip) {
    StudioStore::Guard conn = store.connection();
    return conn->rows("SELECT attribute, value FROM clip_label WHERE clip_id = ?", {clip}, [](const Statement& row) {
        return ClipLabel{row.text(0), row.text(1)};
    });
}

// Clips without labels have no entry in the map, so a look-up must allow for a missing key.
std::unordered_map<ClipID, std::vector<ClipLabel>> allClipLabels(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    Statement statement = conn->prepare("SELECT clip_id, attribute, value FROM clip_label");
    statement.bind({});
    std::unordered_map<ClipID, std::vector<ClipLabel>> found;
    while (statement.step()) found[ClipID(statement.int64(0))].push_back({statement.text(1), statement.text(2)});
    return found;
}

// Labels given without a rule have a NULL rule_id and are left out here, while clipLabels returns
// both kinds.
std::vector<RuleClipLabel> ruleLabelsOfClip(StudioStore& store, ClipID clip) {
    StudioStore::Guard conn = store.connection();
    return conn->rows("SELECT rule_id, attribute, value FROM clip_label WHERE clip_id = ? AND rule_id IS NOT NULL",
                      {clip}, [clip](const Statement& row) {
                          return RuleClipLabel{RuleID(row.int64(0)), clip, {row.text(1), row.text(2)}};
                      });
}

std::vector<RuleClipLabel> clipLabelsOfRule(StudioStore& store, RuleID rule) {
    StudioStore::Guard conn = store.connection();
    return conn->rows("SELECT clip_id, attribute, value FROM clip_label WHERE rule_id = ?", {rule},
                      [rule](const Statement& row) {
                          return RuleClipLabel{rule, ClipID(row.int64(0)), {row.text(1), row.text(2)}};
                      });
}

// A label already on the clip keeps its row and its rule_id, and the zero rows changed become
// false. So if a label was added without a rule and rule 7 then gives it too, the row still names
// no rule, and deleteRuleLabels for 7 leaves it. The value is stored as passed, not cleaned.
bool addClipLabel(StudioStore& store, ClipID clip, const std::string& attribute, const std::string& value,
                  std::optional<RuleID> rule) {
    StudioStore::Guard conn = store.connection();
    return conn->run("INSERT OR IGNORE INTO clip_label (clip_id, attribute, value, rule_id) VALUES (?, ?, ?, ?)",
                     {clip, attribute, value, rule}) > 0;
}

// Removes the label whether or not a rule gave it. The text must equal the stored text, as nothing
// is normalised here.
void removeClipLabel(StudioStore& store, ClipID clip, const std::string& attribute, const std::string& value) {
    StudioStore::Guard conn = store.connection();
    conn->run("DELETE FROM clip_label WHERE clip_id = ? AND attribute = ? AND value = ?", {clip, attribute, value});
}

// A row names one rule at most, so a label that two rules gave stands under the first and goes
// with that one.
void deleteRuleLabels(StudioStore& store, RuleID rule) {
    StudioStore::Guard conn = store.connection();
    conn->run("DELETE FROM clip_label WHERE rule_id = ?", {rule});
}

} // namespace tarnix
