/*
 * Each command runs in two halves through `studio.call`: the work gets a `Studio` and its own
 * copies of what it needs, and the answer comes back to a handler that may touch widgets. Changes
 * start in the page's callbacks and first count the clips the rule matches. Then they ask the user
 * with that number and send the command only on a confirming answer. Commands that succeed end in
 * `refresh`, while a failed one only puts its sentence in the status line. Time passes between the
 * halves, so the handlers look up the window and the page again rather than keep pointers to them.
 */
#include "app/people/rules_flow.h"

#include <exception>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/kit/library_readings.h"
#include "app/link/studio_link.h"
#include "app/people/people_host.h"
#include "core/labels/rule_commands.h"
#include "core/labels/rules_sweep.h"
#include "core/stacks/export_timeline.h"

namespace tarnix {

namespace {

// Carries the list and its counts in one answer, so the page never shows rules beside counts from
// another reading. A rule without an entry in `counts` was not counted, which differs from a count
// of 0.
struct RulesReading {
    std::vector<Rule> rules;
    std::unordered_map<RuleID, std::int64_t> counts;
};

// The clips the rule matches now; a count that cannot be made reads 0.
std::int64_t matchCount(Studio& studio, const Rule& rule) {
    return emptyOnFailure([&] { return ruleMatchCount(studio, rule); });
}

QString quoted(const std::string& value) { return "\u201C" + QString::fromStdString(value) + "\u201D"; }

// What deleting or switching off the rule undoes, and the buttons offered.
std::pair<QString, QStringList> consequence(const Rule& rule, std::int64_t count) {
    const QString clips = clipCountText(count);
    switch (rule.action) {
    case Rule::Action::tag:
        return {"It put " + quoted(rule.value) + " on " + clips + ".", {"Remove Those Tags", "Keep Them", "Cancel"}};
    case Rule::Action::camera:
        return {"The clips it named go back to the camera model in their metadata.", {"Delete", "Cancel"}};
    case Rule::Action::exclude:
        return {clips + " come back into results.", {"Delete", "Cancel"}};
    case Rule::Action::prefer:
        return {clips + " go back to ranking normally.", {"Delete", "Cancel"}};
    case Rule::Action::label:
        return {quoted(rule.value) + " comes off " + clips + ".", {"Delete", "Cancel"}};
    }
    return {};
}

} // namespace

RulesFlow::RulesFlow(PeopleHost& host, StudioLink& studio) : host(host), studio(studio) {}

// The pointer is null if the page's Qt parent has already destroyed it, and deleting null does
// nothing, so the page is not freed twice.
RulesFlow::~RulesFlow() { delete rulesController.data(); }

void RulesFlow::setStatus(const QString& text) { host.showStatus(text); }

// Null means there is nothing to ask over, and the questions below then end without changing a
// rule.
QWidget* RulesFlow::alertWindow() const { return host.questionWindow(); }

RulesController& RulesFlow::showRulesPage() {
    // The guarded pointer clears itself when the page is destroyed, so a later call builds and
    // wires a new one.
    if (!rulesController) {
        auto* page = new RulesController;
        // The callbacks hold the flow weakly because some run only after a count and a question,
        // by which time it may be gone.
        const QPointer<RulesFlow> self(this);
        page->onSave = [self](const Rule& rule) {
            if (self) self->saveRule(rule);
        };
        page->onDelete = [self](const Rule& rule) {
            if (!self) return;
            self->confirmRuleChange(rule, "Delete this rule?", [self, rule](bool keep) {
                if (self) self->deleteRule(rule, keep);
            });
        };
        page->onToggle = [self](const Rule& rule, bool on) {
            if (!self) return;
            // The change goes on a copy, as the page's rule is const. Switching on is an ordinary
            // save with its question about existing footage; switching off has something to undo,
            // so it is confirmed instead.
            Rule changed = rule;
            changed.enabled = on;
            if (on) {
                self->saveRule(changed);
                return;
            }
            // Counted and described as listed, while still on. Cancelling
            // puts the box back on, as the rule still is.
            self->confirmRuleChange(
                rule, "Switch this rule off?",
                [self, changed](bool keep) {
                    if (self) self->switchRuleOff(changed, keep);
                },
                [self] {
                    if (self) self->reloadRules();
                });
        };
        rulesController = page;
    }
    reloadRules();
    return *rulesController;
}

void RulesFlow::reloadRules() {
    studio.call(
        *this,
        [](Studio& studio) {
            RulesReading reading;
            reading.rules = emptyOnFailure([&] { return rules(studio); });
            // Incomplete rules stay in the list but get no count.
            for (const Rule& rule : reading.rules)
                if (rule.isComplete()) reading.counts[rule.id] = matchCount(studio, rule);
            return reading;
        },
        [this](RulesReading reading) {
            // The page may have been destroyed while the rules were being read.
            if (rulesController) rulesController->showRules(std::move(reading.rules), std::move(reading.counts));
        });
}

void RulesFlow::saveRule(const Rule& rule) {
    // Counts the rule as edited, before it is stored, so the question describes what saving would
    // do.
    studio.call(
        *this, [rule](Studio& studio) { return matchCount(studio, rule); },
        [this, rule](std::int64_t count) {
            QWidget* window = alertWindow();
            if (window == nullptr) return;
            // An id of 0 marks a rule not stored yet; it picks the wording here and `createRule`
            // over `setRule` below.
            const bool isNew = rule.id.raw == 0;
            const int answer =
                alert({isNew ? "Apply this rule to footage you already have?"
                             : "Apply the change to footage you already have?",
                       clipCountText(count) + " match now. Either way, the rule applies to everything you add from "
                                              "here on.",
                       {"Apply to Existing", "Only New Footage", "Cancel"},
                       window});
            // Answers are button positions: 0 applies to existing footage, 1 saves for new footage
            // only, and anything else leaves the rule unsaved.
            if (answer != 0 && answer != 1) return;
            const bool apply = answer == 0;
            studio.call(
                *this,
                [rule, isNew, apply](Studio& studio) {
                    if (isNew)
                        createRule(studio, rule, apply);
                    else
                        setRule(studio, rule, apply, false);
                },
                [this, apply, count] {
                    // The number is the one the question showed, not a new count made after the
                    // change.
                    setStatus(apply ? "rule applied to " + QString::number(count) + " clips"
                                    : "rule saved for new footage");
                    refresh();
                },
                [this](const QString& sentence) { setStatus(sentence); });
        });
}

void RulesFlow::confirmRuleChange(const Rule& rule, const QString& message, std::function<void(bool keepTags)> go,
                                  std::function<void()> cancelled) {
    // Checked before the count to spare the work, and again after it, since the window may have
    // closed meanwhile.
    if (alertWindow() == nullptr) return;
    studio.call(
        *this, [rule](Studio& studio) { return matchCount(studio, rule); },
        [this, rule, message, go = std::move(go), cancelled = std::move(cancelled)](std::int64_t count) {
            QWidget* window = alertWindow();
            if (window == nullptr) return;
            auto [informative, buttons] = consequence(rule, count);
            Alert question{message, informative, buttons, window};
            // Return answers "Cancel", the last button.
            question.defaultButton = int(buttons.size()) - 1;
            const int answer = alert(question);
            // Answer 1 is "Keep Them" for a tag rule but "Cancel" for the others, hence the test
            // of the action as well as the number.
            if (answer == 0)
                go(false);
            else if (answer == 1 && rule.action == Rule::Action::tag)
                go(true);
            else if (cancelled)
                cancelled();
        });
}

void RulesFlow::deleteRule(const Rule& rule, bool keepTags) {
    studio.call(
        *this, [rule, keepTags](Studio& studio) { removeRule(studio, rule, keepTags); },
        [this, kept = keepTags && keepable(rule.action)] {
            setStatus(kept ? "rule deleted, tags kept" : "rule deleted");
            refresh();
        },
        [this](const QString& sentence) { setStatus(sentence); });
}

void RulesFlow::switchRuleOff(const Rule& rule, bool keepTags) {
    studio.call(
        *this, [rule, keepTags](Studio& studio) { setRule(studio, rule, false, keepTags); },
        [this, kept = keepTags && keepable(rule.action)] {
            setStatus(kept ? "rule off, tags kept" : "rule off");
            refresh();
        },
        [this](const QString& sentence) { setStatus(sentence); });
}

void RulesFlow::refresh() {
    // Without a page there is nothing to reload, but the tags and results still have to follow the
    // change.
    if (rulesController) reloadRules();
    host.tagsChanged();
    host.searchAgain({});
}

} // namespace tarnix
