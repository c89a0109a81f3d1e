/*
 * Stores rules and what they set on clips. A rule's conditions are kept as JSON text, written by
 * encodePredicates and read back by decodePredicates whenever a rule row is loaded. Camera label,
 * exclusion and weight each sit on the clip row beside a column naming the rule that set them; the
 * setters write both at once, and the matching queries find a rule's clips through that second
 * column. Deleting a rule settles its tags in the same transaction.
 */
#include "store/rules.h"

#include <nlohmann/json.hpp>

#include "domain/base/json.h"
#include "store/tags.h"

namespace tarnix {

namespace {

// ruleFromRow reads these columns by number, so both must change together.
constexpr const char* ruleSelect = "SELECT id, predicates, action, value, enabled, position, created_at FROM rule";

// The members a stored condition must have, of the types asked; anything
// else makes the whole text unreadable.
std::optional<FilterPredicate> predicateFromJson(const nlohmann::json& object) {
    // Types are tested before each get, which throws on a wrong type; decodePredicates catches
    // only errors from the parse itself. Members other than these three are ignored.
    if (!object.is_object()) return std::nullopt;
    const auto attribute = object.find("attribute");
    const auto op = object.find("op");
    const auto values = object.find("values");
    if (attribute == object.end() || !attribute->is_string() || op == object.end() || !op->is_string() ||
        values == object.end() || !values->is_array())
        return std::nullopt;
    FilterPredicate predicate;
    predicate.attribute = attribute->get<std::string>();
    // An operator that is text but not a known name reads as equals; it does not make the
    // conditions unreadable, unlike a missing one.
    predicate.op = filterOpFromText(op->get_ref<const std::string&>()).value_or(FilterPredicate::Op::equals);
    for (const nlohmann::json& value : *values) {
        if (!value.is_string()) return std::nullopt;
        predicate.values.push_back(value.get<std::string>());
    }
    return predicate;
}

// An unknown action reads as tag, so the rule still loads and can be listed.
Rule ruleFromRow(const Statement& row) {
    Rule rule;
    rule.id = RuleID(row.int64(0));
    rule.when = decodePredicates(row.text(1));
    rule.action = ruleActionFromText(row.text(2)).value_or(Rule::Action::tag);
    rule.value = row.text(3);
    rule.enabled = row.int64(4) != 0;
    rule.position = row.int64(5);
    rule.createdAt = Date{row.real(6)};
    return rule;
}

} // namespace

std::string encodePredicates(const std::vector<FilterPredicate>& predicates) {
    nlohmann::json array = nlohmann::json::array();
    for (const FilterPredicate& predicate : predicates)
        array.push_back({{"attribute", predicate.attribute},
                         {"op", std::string(toText(predicate.op))},
                         {"values", predicate.values}});
    // Text that is not UTF-8 comes out repaired, so this cannot fail.
    return writeJson(array, JsonStyle{.escapeSlashes = true});
}

// All or nothing: if the third of three conditions holds a number among its values, the answer is
// empty, not the first two, since a rule with a condition dropped could match more clips than it
// was meant to. Callers cannot tell unreadable text from a stored empty array.
std::vector<FilterPredicate> decodePredicates(std::string_view text) {
    nlohmann::json array;
    try {
        array = parseJson(text);
    } catch (const DecodingError&) {
        return {};
    }
    if (!array.is_array()) return {};
    std::vector<FilterPredicate> predicates;
    for (const nlohmann::json& object : array) {
        auto predicate = predicateFromJson(object);
        if (!predicate) return {};
        predicates.push_back(std::move(*predicate));
    }
    return predicates;
}

// The id settles the order of rules that share a position, so the list comes out the same each
// time.
std::vector<Rule> rules(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    return conn->rows(std::string(ruleSelect) + " ORDER BY position, id", {}, ruleFromRow);
}

std::optional<Rule> rule(StudioStore& store, RuleID id) {
    StudioStore::Guard conn = store.connection();
    return conn->row(std::string(ruleSelect) + " WHERE id = ?", {id}, ruleFromRow);
}

// Only the `id` argument decides the id; one already in `rule` is ignored and replaced in the
// answer. A rule carrying 7 but passed without an id gets a new one.
Rule insertRule(StudioStore& store, Rule rule, std::optional<RuleID> id) {
    StudioStore::Guard conn = store.connection();
    // A NULL id takes the next free one.
    conn->run("INSERT INTO rule (id, predicates, action, value, enabled, position, created_at) "
              "VALUES (?, ?, ?, ?, ?, ?, ?)",
              {id, encodePredicates(rule.when), toText(rule.action), rule.value, rule.enabled, rule.position,
               rule.createdAt});
    rule.id = RuleID(conn->lastInsertRowId());
    return rule;
}

// The creation date is not written, so a changed `createdAt` is not stored. An id that matches no
// row changes nothing.
void updateRule(StudioStore& store, const Rule& rule) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE rule SET predicates = ?, action = ?, value = ?, enabled = ?, position = ? WHERE id = ?",
              {encodePredicates(rule.when), toText(rule.action), rule.value, rule.enabled, rule.position, rule.id});
}

void deleteRule(StudioStore& store, RuleID id, bool keepTags) {
    StudioStore::Guard conn = store.connection();
    // One transaction covers the tags and the rule row, so the tags are not changed without the
    // rule going too.
    store.transaction([&] {
        if (keepTags)
            detachRuleTags(store, id);
        else
            deleteRuleTags(store, id);
        // The foreign keys take the rule's clip labels with it and untie the
        // camera labels, exclusions and weights it set.
        conn->run("DELETE FROM rule WHERE id = ?", {id});
    });
}

// Label and rule are replaced together: a label set by hand clears the old tie, and
// cameraLabelsOfRule no longer finds the clip for the former rule.
void setCameraLabel(StudioStore& store, const std::optional<std::string>& name, std::optional<RuleID> rule,
                    ClipID clip) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE clip SET camera_label = ?, camera_rule = ? WHERE id = ?", {name, rule, clip});
}

// A clip that is in the map with no label is one the rule is tied to but whose label is null; a
// clip not in the map is not tied to the rule.
std::unordered_map<ClipID, std::optional<std::string>> cameraLabelsOfRule(StudioStore& store, RuleID rule) {
    StudioStore::Guard conn = store.connection();
    Statement statement = conn->prepare("SELECT id, camera_label FROM clip WHERE camera_rule = ?");
    statement.bind({rule});
    std::unordered_map<ClipID, std::optional<std::string>> found;
    while (statement.step()) found[ClipID(statement.int64(0))] = statement.optionalText(1);
    return found;
}

void setExcluded(StudioStore& store, bool excluded, std::optional<RuleID> rule, ClipID clip) {
    StudioStore::Guard conn = store.connection();
    const Value by(rule);
    conn->run("UPDATE clip SET excluded = ?, exclude_rule = ? WHERE id = ?", {excluded, by, clip});
}

// Goes by the tie to the rule alone; the `excluded` flag is not tested.
std::vector<ClipID> clipsExcludedByRule(StudioStore& store, RuleID rule) {
    StudioStore::Guard conn = store.connection();
    std::vector<ClipID> clips;
    for (std::int64_t id : conn->int64Column("SELECT id FROM clip WHERE exclude_rule = ?", {rule}))
        clips.push_back(ClipID(id));
    return clips;
}

// As with the other setters, passing no rule stores null, which unties the weight from the rule
// that set it before.
void setWeight(StudioStore& store, double weight, std::optional<RuleID> rule, ClipID clip) {
    StudioStore::Guard conn = store.connection();
    const Value by(rule);
    conn->run("UPDATE clip SET weight = ?, weight_rule = ? WHERE id = ?", {weight, by, clip});
}

std::unordered_map<ClipID, double> weightsOfRule(StudioStore& store, RuleID rule) {
    StudioStore::Guard conn = store.connection();
    Statement statement = conn->prepare("SELECT id, weight FROM clip WHERE weight_rule = ?");
    statement.bind({rule});
    std::unordered_map<ClipID, double> found;
    while (statement.step()) found[ClipID(statement.int64(0))] = statement.real(1);
    return found;
}

// Clips with a null or empty model are left out. Models with equal counts come in no fixed order.
std::vector<CameraModelCount> cameraModelCounts(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    return conn->rows("SELECT camera_model, COUNT(*) FROM clip WHERE camera_model IS NOT NULL AND camera_model <> '' "
                      "GROUP BY camera_model ORDER BY 2 DESC",
                      {}, [](const Statement& row) {
                          return CameraModelCount{row.text(0), row.int64(1)};
                      });
}

} // namespace tarnix
