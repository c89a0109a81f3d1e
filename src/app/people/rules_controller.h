#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/people/page_parts.h"
#include "domain/labels/rule.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tarnix {

// "3 clips", "1 clip", "0 clips".
QString clipCountText(std::int64_t count);

// One rule as a sentence: a check box, "when" and the conditions in the
// search field's words, the action, its value or weight, the clips it
// matches now and a trash button. Made only in code.
class RuleRow final : public RowSurface {
public:
    RuleRow(const Rule& rule, std::optional<std::int64_t> count);

    QCheckBox* const toggle;
    QLineEdit* const condition;
    QComboBox* const action;
    QLineEdit* const value;
    QComboBox* const strength;
    QLabel* const count;
    QPushButton* const remove;
    // The rule as last received or saved.
    Rule rule;
    std::function<void(const Rule&)> onSave;
    std::function<void()> onDelete;
    std::function<void(bool on)> onToggle;
    // Set on a row about to be replaced: it never saves again.
    bool retired = false;

    // The value field for tag, camera and label, the weight for prefer,
    // neither for exclude.
    void updateForAction(Rule::Action shown);
    // What the controls describe now; only predicates of the condition
    // text count.
    Rule editedRule() const;
    // Saves the edited rule when it is complete and differs from `rule`.
    void commit();
    // Whether its fields hold typing that has not been saved.
    bool typedUnsaved() const;
    // A new row's rule, once saved, as `listed` shows it.
    bool savedAs(const Rule& listed) const;

private:
    void actionChanged();
};

// The rules page: the studio's rules as rows, "New Rule" and a hint. It
// shows what it is given and reports edits through three callbacks;
// loading, confirming and storing are the rules flow's. GUI thread only.
class RulesController final : public QWidget {
public:
    explicit RulesController(QWidget* parent = nullptr);
    // A row losing the keyboard as the page goes saves nothing: the
    // callbacks go first.
    ~RulesController() override;

    QWidget* const rowsView;
    QVBoxLayout* const rows;
    QScrollArea* const scroll;
    QLabel* const empty;
    QPushButton* const addButton;
    QLabel* const hint;
    std::vector<Rule> rules;
    std::unordered_map<RuleID, std::int64_t> counts;
    std::function<void(const Rule&)> onSave;
    std::function<void(const Rule&)> onDelete;
    std::function<void(const Rule&, bool on)> onToggle;

    // Shows one row per rule, in order; a rule without a count shows none.
    // A row being written outlasts it with its typing and the keyboard: a
    // new row until the rule it saved is listed, a listed one while its
    // typing is unsaved. Every other row is made again, and the keyboard
    // goes on in the same field of its new row.
    void showRules(std::vector<Rule> shown, std::unordered_map<RuleID, std::int64_t> shownCounts);
    // Appends an empty row for a new rule, its condition field focused.
    void addRule();
    std::vector<RuleRow*> ruleRows() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeEmpty();
    void append(RuleRow* row);
    RuleRow* listedRow(const Rule& listed);
};

} // namespace tarnix
