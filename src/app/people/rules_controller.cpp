/*
 * Shows rules as editable rows and turns what is typed or chosen in them into Rule values for the
 * page's callbacks. A row compares what its controls describe with the rule it last held, and
 * passes an edit on only if it is complete and different. Saving changes no list here: the page
 * waits for showRules to hand it the rules again, then matches old rows to listed rules by id or,
 * for a row saved while still new, by content. A row going away is marked retired before it loses
 * the keyboard, because losing it ends an edit and would otherwise save.
 */
#include "app/people/rules_controller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_set>

#include "app/kit/system_symbols.h"
#include "app/kit/when_edited.h"
#include "app/people/page_parts.h"
#include "core/search/query_parser.h"
#include "domain/base/date.h"
#include "domain/base/text.h"

namespace tarnix {

namespace {

QComboBox* popUp(const QStringList& items) {
    auto* menu = new QComboBox;
    menu->addItems(items);
    menu->setFont(Theme::bodyFont());
    return menu;
}

// Titles stand in the order of allRuleActions, because editedRule uses the chosen menu index
// directly as an index into that list.
QStringList actionTitles() {
    QStringList titles;
    for (Rule::Action each : allRuleActions) titles << qt(title(each));
    return titles;
}

// Same order as ruleStrengths: the constructor and editedRule both translate between menu index
// and weight by position.
QStringList strengthNames() {
    QStringList names;
    for (const auto& [weight, name] : ruleStrengths) names << qt(name);
    return names;
}

// Joins the predicates with single spaces; an empty list gives an empty field. editedRule parses
// this text back, so predicateText and the parser must agree, or an untouched row would compare as
// edited in commit.
QString conditionText(const std::vector<FilterPredicate>& when) {
    std::string text;
    for (const FilterPredicate& predicate : when) {
        if (!text.empty()) text += " ";
        text += QueryParser::predicateText(predicate);
    }
    return QString::fromStdString(text);
}

// The control of `to` that stands where `focused` stands in `from`.
QWidget* sameControl(const RuleRow& from, const RuleRow& to, const QWidget* focused) {
    const std::pair<const QWidget*, QWidget*> pairs[] = {{from.toggle, to.toggle},     {from.condition, to.condition},
                                                         {from.action, to.action},     {from.value, to.value},
                                                         {from.strength, to.strength}, {from.remove, to.remove}};
    // The keyboard may sit in a widget inside a control, so ancestors match too. Focus outside the
    // old row gives null, and the caller then leaves the keyboard alone.
    for (const auto& [mine, theirs] : pairs)
        if (mine == focused || mine->isAncestorOf(focused)) return theirs;
    return nullptr;
}

} // namespace

QString clipCountText(std::int64_t count) { return QString::number(count) + (count == 1 ? " clip" : " clips"); }

// The controls are filled before any signal is connected, so filling them saves nothing. In the
// body `rule` is the parameter, which hides the member of the same name.
RuleRow::RuleRow(const Rule& rule, std::optional<std::int64_t> shownCount)
    : toggle(new QCheckBox), condition(new QLineEdit), action(popUp(actionTitles())), value(new QLineEdit),
      strength(popUp(strengthNames())), count(pageLabel({}, Theme::smallDigitsFont(), Theme::tertiary())),
      remove(new QPushButton), rule(rule) {
    toggle->setChecked(rule.enabled);
    toggle->setToolTip("Turn the rule off without deleting it.");
    for (QLineEdit* field : {condition, value}) field->setFont(Theme::bodyFont());
    condition->setText(conditionText(rule.when));
    condition->setPlaceholderText("model:a7c   kind:video   sound:applause");
    // For prefer, the rule's value holds a weight, which belongs in the strength menu and not in
    // the text field.
    value->setText(rule.action == Rule::Action::prefer ? QString() : QString::fromStdString(rule.value));
    const auto shownAction = std::find(allRuleActions.begin(), allRuleActions.end(), rule.action);
    action->setCurrentIndex(shownAction == allRuleActions.end() ? 0 : int(shownAction - allRuleActions.begin()));
    // A weight the menu does not offer shows as "higher".
    int weight = 1;
    for (std::size_t index = 0; index < ruleStrengths.size(); ++index)
        if (ruleStrengths[index].first == rule.value) {
            weight = int(index);
            break;
        }
    strength->setCurrentIndex(weight);
    if (shownCount) count->setText(clipCountText(*shownCount));
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    remove->setIcon(QIcon(systemSymbol("trash", 11, Theme::tertiary().resolve())));
    remove->setIconSize(QSize(11, 11));
    remove->setFlat(true);
    remove->setAccessibleName("Delete rule");
    remove->setToolTip("Delete rule");

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    QLabel* when = pageLabel("when", Theme::smallDigitsFont(), Theme::tertiary());
    when->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Condition and value share the free width 2 to 1; the other controls get no stretch. While
    // value is hidden, the condition takes its share as well.
    for (QWidget* view :
         std::initializer_list<QWidget*>{toggle, when, condition, action, value, strength, count, remove})
        layout->addWidget(view, view == condition ? 2 : (view == value ? 1 : 0), Qt::AlignVCenter);
    condition->setMinimumWidth(260);
    value->setMinimumWidth(120);
    count->setFixedWidth(70);
    remove->setFixedWidth(20);
    setMinimumHeight(40);

    for (QLineEdit* field : {condition, value}) {
        // Return and the end of editing both save; the second finds nothing
        // new.
        connect(field, &QLineEdit::returnPressed, this, [this] { commit(); });
        whenEdited(*field, [this] { commit(); });
    }
    // activated fires for a user's choice and not for setCurrentIndex, so setting a menu from code
    // does not commit.
    for (QComboBox* menu : {action, strength}) connect(menu, &QComboBox::activated, this, [this] { actionChanged(); });
    // The check box bypasses commit and reports its new state directly. A row without onToggle, as
    // addRule makes it, just keeps the state until its next save, when editedRule reads it.
    connect(toggle, &QCheckBox::clicked, this, [this](bool on) {
        if (onToggle) onToggle(on);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (onDelete) onDelete();
    });
    updateForAction(rule.action);
}

void RuleRow::updateForAction(Rule::Action shown) {
    value->setVisible(shown != Rule::Action::exclude && shown != Rule::Action::prefer);
    strength->setVisible(shown == Rule::Action::prefer);
    if (shown == Rule::Action::tag) value->setPlaceholderText("ceremony");
    if (shown == Rule::Action::camera) value->setPlaceholderText("A Cam");
    if (shown == Rule::Action::label) value->setPlaceholderText("framing:aerial");
}

// Starts from a copy of the held rule, so the id, the creation date and anything else without a
// control here survive the edit. That also lets commit compare whole rules.
Rule RuleRow::editedRule() const {
    Rule edited = rule;
    edited.when = QueryParser::parse(condition->text().toStdString()).predicates;
    // A menu with nothing chosen reports index -1; the clamp turns that into the first action.
    const int chosen = std::clamp(action->currentIndex(), 0, int(allRuleActions.size()) - 1);
    edited.action = allRuleActions[std::size_t(chosen)];
    switch (edited.action) {
    case Rule::Action::exclude:
        edited.value.clear();
        break;
    case Rule::Action::prefer:
        edited.value = std::string(ruleStrengths[std::size_t(std::max(strength->currentIndex(), 0))].first);
        break;
    case Rule::Action::tag:
    case Rule::Action::camera:
    case Rule::Action::label:
        edited.value = std::string(trimmedSpacesAndTabs(value->text().toStdString()));
        break;
    }
    edited.enabled = toggle->isChecked();
    return edited;
}

// The held rule is replaced before onSave runs, so a second call for the same edit, as when Return
// is followed by the end of editing, finds no difference and stops. An incomplete edit returns
// early with the fields still marked modified, which is what makes showRules keep that row.
void RuleRow::commit() {
    if (retired) return;
    const Rule edited = editedRule();
    if (!edited.isComplete() || edited == rule) return;
    rule = edited;
    for (QLineEdit* field : {condition, value}) field->setModified(false);
    if (onSave) onSave(edited);
}

bool RuleRow::typedUnsaved() const { return condition->isModified() || value->isModified(); }

// Applies only to a row with id 0 whose controls still match what it saved; typing since then
// makes it false, and the row stays. The id is not compared, since the listed rule has one of its
// own by now.
bool RuleRow::savedAs(const Rule& listed) const {
    if (rule.id.raw != 0 || !rule.isComplete() || editedRule() != rule) return false;
    return listed.when == rule.when && listed.action == rule.action && listed.value == rule.value;
}

// The fields switch first, so the right one is visible even when the new action leaves the rule
// incomplete and commit saves nothing.
void RuleRow::actionChanged() {
    updateForAction(editedRule().action);
    commit();
}

RulesController::RulesController(QWidget* parent)
    : QWidget(parent), rowsView(new QWidget), rows(new QVBoxLayout(rowsView)), scroll(new QScrollArea),
      empty(pageLabel("No rules yet. A rule tags, renames, hides or ranks every clip that matches a search.",
                      Theme::bodyFont(), Theme::tertiary())),
      addButton(new QPushButton("New Rule")), hint(pageLabel("Conditions use the same words as the search field.",
                                                             Theme::smallDigitsFont(), Theme::tertiary())) {
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    // This stretch must remain the last item: it pushes the rows to the top, and append inserts in
    // front of it.
    rows->addStretch(1);
    scroll->setWidget(rowsView);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setMinimumHeight(260);

    addButton->setFlat(true);
    addButton->setFont(Theme::bodyFont());
    addButton->setIcon(QIcon(systemSymbol("plus", 10, Theme::accent().resolve(), SymbolWeight::semibold)));
    addButton->setCursor(Qt::PointingHandCursor);
    addButton->setStyleSheet(
        QString("QPushButton { color: %1; border: none; padding: 2px 4px; }").arg(Theme::accent().resolve().name()));
    connect(addButton, &QPushButton::clicked, this, [this] { addRule(); });

    QWidget* footer = makeRow({addButton, nullptr, hint}, 12);

    QVBoxLayout* page =
        makePageStack(*this, {pageLabel("Rules", Theme::largeTitleFont(), Theme::text()), scroll, footer}, 560);
    // Spare height goes to the list; the stack's last item gives up its stretch so that it does
    // not share it.
    page->setStretchFactor(scroll, 1);
    page->setStretch(page->count() - 1, 0);

    // The notice is a child of the scroll area but in no layout, so placeEmpty positions it by
    // hand whenever the event filter sees a resize or a show.
    empty->setParent(scroll);
    empty->setWordWrap(true);
    empty->setAlignment(Qt::AlignCenter);
    scroll->installEventFilter(this);
}

// The rows are children, destroyed by the QWidget base after this class's own members. An edit
// ending that late must not reach for onSave.
RulesController::~RulesController() {
    for (RuleRow* row : ruleRows()) row->retired = true;
}

bool RulesController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) placeEmpty();
    return QWidget::eventFilter(watched, event);
}

// Leaves 40 pixels on either side: a scroll area 560 wide gives a label 480 wide at x 40. Below 80
// the width stops at 0.
void RulesController::placeEmpty() {
    const int width = std::max(0, scroll->width() - 80);
    const int height = empty->heightForWidth(width);
    empty->setGeometry((scroll->width() - width) / 2, (scroll->height() - height) / 2, width, height);
    empty->raise();
}

std::vector<RuleRow*> RulesController::ruleRows() const {
    std::vector<RuleRow*> shown;
    // The closing stretch has no widget, and the cast of null yields null, so it is skipped.
    for (int index = 0; index < rows->count(); ++index)
        if (auto* row = dynamic_cast<RuleRow*>(rows->itemAt(index)->widget())) shown.push_back(row);
    return shown;
}

// With three rows and the stretch the count is 4, so the new row goes in at index 3, just before
// the stretch.
void RulesController::append(RuleRow* row) { rows->insertWidget(rows->count() - 1, row); }

// Reads `counts`, so showRules must store the new counts before calling this. Delete and toggle
// report the rule as it was listed, not as the fields read now; the guarded pointer makes the
// callbacks do nothing once the page is gone.
RuleRow* RulesController::listedRow(const Rule& listed) {
    const auto counted = counts.find(listed.id);
    auto* row =
        new RuleRow(listed, counted == counts.end() ? std::nullopt : std::optional<std::int64_t>(counted->second));
    const QPointer<RulesController> self(this);
    row->onSave = [self](const Rule& edited) {
        if (self && self->onSave) self->onSave(edited);
    };
    row->onDelete = [self, listed] {
        if (self && self->onDelete) self->onDelete(listed);
    };
    row->onToggle = [self, listed](bool on) {
        if (self && self->onToggle) self->onToggle(listed, on);
    };
    return row;
}

// Sorts the old rows into kept, replaced and still being written. Say the rows are id 4 with
// unsaved typing, id 7, and a new row that saved its rule, and the list now holds 4, 7 and 9, with
// 9 matching that rule. Row 4 is kept, 7 and 9 get fresh rows, and the old 7 and the new row hand
// over the keyboard and go.
void RulesController::showRules(std::vector<Rule> shown, std::unordered_map<RuleID, std::int64_t> shownCounts) {
    // Taken before `rules` is overwritten. Only a rule that was not listed before can be the one a
    // new row saved; without this, an older rule with the same content would swallow that row.
    std::unordered_set<RuleID> before;
    for (const Rule& listed : rules) before.insert(listed.id);
    rules = std::move(shown);
    counts = std::move(shownCounts);

    const std::vector<RuleRow*> old = ruleRows();
    std::vector<RuleRow*> made;
    std::vector<RuleRow*> written;
    std::vector<RuleRow*> gone;
    // The old row whose place each listed rule takes, with the keyboard.
    std::unordered_map<RuleRow*, RuleRow*> takenOver;
    for (const Rule& listed : rules) {
        const auto typing = std::find_if(old.begin(), old.end(), [&](RuleRow* row) {
            return row->rule.id == listed.id && listed.id.raw != 0 && row->typedUnsaved();
        });
        if (typing != old.end()) {
            RuleRow* kept = *typing;
            const auto counted = counts.find(listed.id);
            if (counted != counts.end()) kept->count->setText(clipCountText(counted->second));
            made.push_back(kept);
            continue;
        }
        RuleRow* row = listedRow(listed);
        for (RuleRow* was : old)
            if ((was->rule.id == listed.id && listed.id.raw != 0) ||
                (!before.contains(listed.id) && was->savedAs(listed)))
                takenOver.emplace(was, row);
        made.push_back(row);
    }
    // An unlisted row with id 0 is still being written and goes to the end of the list. A listed
    // row whose rule has disappeared goes, even with unsaved typing in it.
    for (RuleRow* was : old) {
        if (std::find(made.begin(), made.end(), was) != made.end()) continue;
        if (was->rule.id.raw == 0 && !takenOver.contains(was))
            written.push_back(was);
        else
            gone.push_back(was);
    }
    made.insert(made.end(), written.begin(), written.end());

    // Taking a row out of the layout neither hides nor deletes it, so kept rows can be put back in
    // the new order with their text intact.
    for (RuleRow* row : old) rows->removeWidget(row);
    for (RuleRow* row : made) {
        append(row);
        // A child added to a visible parent is not shown at once, and the control must be visible
        // to take the keyboard below.
        if (isVisible()) row->show();
    }
    // The window's own: just after a question closes, the window may not
    // be active again yet, and the keyboard comes back to it there.
    QWidget* focused = window()->focusWidget();
    for (RuleRow* was : gone) {
        // Its fields may still be ending an edit as they lose the keyboard.
        was->retired = true;
        const auto taker = takenOver.find(was);
        if (taker != takenOver.end())
            if (QWidget* control = sameControl(*was, *taker->second, focused)) {
                auto* typedIn = qobject_cast<QLineEdit*>(focused);
                auto* field = qobject_cast<QLineEdit*>(control);
                // Keeps the cursor where it was, so typing can go on in the replacement field.
                if (typedIn != nullptr && field != nullptr) field->setCursorPosition(typedIn->cursorPosition());
                control->setFocus(Qt::OtherFocusReason);
            }
        was->hide();
        // Deletion waits for the event loop, so a row whose own signal led here still exists when
        // its handler returns.
        was->deleteLater();
    }
    // Kept and unsaved rows count too, so the notice stays away while a first rule is being
    // written.
    empty->setVisible(made.empty());
    placeEmpty();
}

// The row is not added to `rules`; it lives only in the layout until showRules finds its saved
// rule in the list.
void RulesController::addRule() {
    Rule blank;
    blank.createdAt = Date::now();
    auto* row = new RuleRow(blank, std::nullopt);
    const QPointer<RulesController> self(this);
    row->onSave = [self](const Rule& edited) {
        if (self && self->onSave) self->onSave(edited);
    };
    // Deleting here only discards the row, without calling the page's onDelete. It is retired
    // before it is hidden, so losing the keyboard saves nothing, and deleted later because this
    // callback is stored in the row itself.
    row->onDelete = [self, row = QPointer(row)] {
        if (!row) return;
        row->retired = true;
        if (self) self->rows->removeWidget(row);
        row->hide();
        row->deleteLater();
    };
    append(row);
    empty->hide();
    if (row->window() != nullptr && row->window()->isVisible()) row->condition->setFocus(Qt::OtherFocusReason);
}

} // namespace tarnix
