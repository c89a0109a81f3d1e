#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/labels/rule.h"

namespace tarnix {

class Studio;

// The rules page's commands. Each changes the rule list, sweeps the
// clips it concerns, registers one undo step and tells the windows the
// index changed. They do not check Rule::isComplete: an incomplete rule is
// stored as given and every sweep passes it by. Store errors are thrown;
// what was written before stays and no undo step is registered.

// "create_rule": stored after the last rule (position 1 in an empty list),
// applied to the clips already there when asked. Gives the stored rule.
Rule createRule(Studio& studio, Rule rule, bool applyToExisting);

// "set_rule": the rule with the same id takes the new content; its tags go,
// or become hand tags with keepTags for a tag or camera rule, and its labels
// go. A rule no longer stored is left alone.
void setRule(Studio& studio, const Rule& rule, bool applyToExisting, bool keepTags);

// "remove_rule": deletes the rule (only its id is read) with its labels and
// its tags (kept as hand tags as for set_rule), then lets the other rules
// decide again the camera names, flags and weights it had set.
void removeRule(Studio& studio, const Rule& rule, bool keepTags);

std::vector<Rule> rules(Studio& studio);

// The camera names table: a camera rule on one model. A name creates or
// edits the model's rule and applies it to every clip; none deletes it.
void setCameraName(Studio& studio, const std::string& model, const std::optional<std::string>& name);
// (model, name) of every camera rule that tests the model alone.
std::vector<std::pair<std::string, std::string>> cameraNames(Studio& studio);

} // namespace tarnix
