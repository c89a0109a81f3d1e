/*
 * Tests the rules page by itself, with no studio behind it. Rules and clip counts go in through
 * showRules, and what the user does comes out through the onSave, onDelete and onToggle callbacks,
 * which RulesWindow writes down. Nothing here answers a save, so the page keeps the rules it was
 * given until the next showRules. The callbacks run within the click or key press, so most results
 * are checked directly afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <vector>

#include "app/people/rules_controller.h"
#include "core/search/query_parser.h"
#include "support/patience.h"

namespace tarnix {
namespace {

// Builds a rule as the store would list it: an id other than 0, and the position equal to the id,
// so that rules 1 to 4 stand in that order. `enabled` keeps its default, which is on.
Rule ruleOf(std::int64_t id, Rule::Action action, std::string value, std::vector<FilterPredicate> when) {
    Rule rule;
    rule.id = RuleID{id};
    rule.action = action;
    rule.value = std::move(value);
    rule.when = std::move(when);
    rule.position = id;
    return rule;
}

// Holds a shown page and what it reported, in order. The callbacks capture `this`, so the object
// has to stay where it was built.
struct RulesWindow {
    RulesController page;
    std::vector<Rule> saved;
    std::vector<Rule> deleted;
    std::vector<std::pair<Rule, bool>> toggled;
    RulesWindow() {
        page.onSave = [this](const Rule& rule) { saved.push_back(rule); };
        page.onDelete = [this](const Rule& rule) { deleted.push_back(rule); };
        page.onToggle = [this](const Rule& rule, bool on) { toggled.emplace_back(rule, on); };
        page.resize(1100, 600);
        page.show();
        QApplication::processEvents();
    }
    // at() throws on a missing row, which fails the test cleanly where plain indexing would be
    // undefined. The reference is good until the row is replaced or removed.
    RuleRow& row(std::size_t index) { return *page.ruleRows().at(index); }
};

TEST(RulesPage, RowsShowTheRuleAsASentenceWithItsCount) {
    RulesWindow window;
    window.page.showRules({}, {});
    EXPECT_TRUE(window.page.empty->isVisible());
    EXPECT_EQ(window.page.empty->text(),
              QString("No rules yet. A rule tags, renames, hides or ranks every clip that matches a search."));

    Rule off = ruleOf(4, Rule::Action::exclude, "", {{"kind", "audio"}});
    off.enabled = false;
    // Rule 3 is left out of the counts on purpose: a rule with no count shows empty text, while
    // rule 4, counted at 0, shows "0 clips".
    window.page.showRules({ruleOf(1, Rule::Action::tag, "ceremony", {{"kind", "video"}, {"sound", "applause"}}),
                           ruleOf(2, Rule::Action::prefer, "5", {{"camera", "A Cam"}}),
                           ruleOf(3, Rule::Action::prefer, "-2", {{"dur", FilterPredicate::Op::atLeast, {"10"}}}), off},
                          {{RuleID{1}, 3}, {RuleID{2}, 1}, {RuleID{4}, 0}});
    QApplication::processEvents();
    EXPECT_FALSE(window.page.empty->isVisible());
    struct Shown {
        QString condition;
        QString action;
        bool valueShown;
        QString value;
        bool strengthShown;
        // Compared even where the menu is hidden; it then rests on "higher".
        QString strength;
        QString count;
        bool on;
    };
    const Shown shown[] = {
        {"kind:video sound:applause", "tag it", true, "ceremony", false, "higher", "3 clips", true},
        // A weight the menu does not offer shows as "higher".
        {R"(camera:"A Cam")", "rank it", false, "", true, "higher", "1 clip", true},
        {"dur:>10", "rank it", false, "", true, "last", "", true},
        {"kind:audio", "keep it out of results", false, "", false, "higher", "0 clips", false},
    };
    // An assertion that stops the test, because the loop below would otherwise ask for rows that
    // are not there.
    ASSERT_EQ(window.page.ruleRows().size(), std::size(shown));
    for (std::size_t index = 0; index < std::size(shown); ++index) {
        SCOPED_TRACE(index);
        RuleRow& row = window.row(index);
        EXPECT_EQ(row.condition->text(), shown[index].condition);
        EXPECT_EQ(row.action->currentText(), shown[index].action);
        EXPECT_EQ(row.value->isVisible(), shown[index].valueShown);
        EXPECT_EQ(row.value->text(), shown[index].value);
        EXPECT_EQ(row.strength->isVisible(), shown[index].strengthShown);
        EXPECT_EQ(row.strength->currentText(), shown[index].strength);
        EXPECT_EQ(row.count->text(), shown[index].count);
        EXPECT_EQ(row.toggle->isChecked(), shown[index].on);
    }
    // Filling the rows sets texts, menus and boxes from code, and none of that may count as an
    // edit.
    EXPECT_TRUE(window.saved.empty());

    // The odd weight's row saves "1" at its next change.
    window.row(1).condition->setText("camera:\"B Cam\"");
    // setText does not end editing the way Return or a focus change does, so the test commits the
    // row itself.
    window.row(1).commit();
    ASSERT_EQ(window.saved.size(), 1U);
    EXPECT_EQ(window.saved[0].value, "1");
    EXPECT_EQ(window.saved[0].when, QueryParser::parse(R"(camera:"B Cam")").predicates);
    // The edit goes out in the saved copy. The page's own list still says "A Cam".
    EXPECT_NE(window.saved[0].when, window.page.rules[1].when);
}

// Follows one new row from incomplete, to saved, to changed, to thrown away. A save needs at least
// one condition and, for a tag, a value.
TEST(RulesPage, ANewRuleSavesOnceItIsCompleteAndKeepsOnlyConditions) {
    RulesWindow window;
    window.page.showRules({}, {});
    QApplication::setActiveWindow(&window.page);
    // Focus is given to widgets of the active window, so the check that Add puts the cursor in the
    // condition has to wait for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.page, testing::patienceMs));
    window.page.addButton->click();
    EXPECT_FALSE(window.page.empty->isVisible());
    RuleRow& row = window.row(0);
    EXPECT_EQ(QApplication::focusWidget(), row.condition);
    EXPECT_EQ(row.value->placeholderText(), QString("ceremony"));

    // Free words give no condition: nothing to save.
    QTest::keyClicks(row.condition, "beach sunset");
    QTest::keyClick(row.condition, Qt::Key_Return);
    row.value->setText("ceremony");
    QTest::keyClick(row.value, Qt::Key_Return);
    EXPECT_TRUE(window.saved.empty());

    // Of the five terms only kind:video is kept as a condition. The free word, the excluded word,
    // like: and sort: are dropped without stopping the save.
    row.condition->setText("beach -night kind:video like:12 sort:oldest");
    QTest::keyClick(row.value, Qt::Key_Return);
    ASSERT_EQ(window.saved.size(), 1U);
    // Id 0 marks a rule that the store has not numbered yet.
    EXPECT_EQ(window.saved[0].id.raw, 0);
    EXPECT_EQ(window.saved[0].when, (std::vector<FilterPredicate>{{"kind", "video"}}));
    EXPECT_EQ(window.saved[0].action, Rule::Action::tag);
    EXPECT_EQ(window.saved[0].value, "ceremony");
    // Return again, or the end of editing, finds nothing new.
    QTest::keyClick(row.value, Qt::Key_Return);
    row.condition->setFocus();
    EXPECT_EQ(window.saved.size(), 1U);

    // Keeping out needs no value: the choice saves at once, value empty.
    row.action->setCurrentIndex(2);
    // setCurrentIndex does not emit `activated`, which QComboBox keeps for a choice made by the
    // user, so the test emits it to stand for the click. Index 2 is "keep it out of results".
    Q_EMIT row.action->activated(2);
    EXPECT_FALSE(row.value->isVisible());
    ASSERT_EQ(window.saved.size(), 2U);
    EXPECT_EQ(window.saved[1].action, Rule::Action::exclude);
    // "ceremony" was typed for the tag action and must not travel along with an action that takes
    // no value.
    EXPECT_EQ(window.saved[1].value, "");

    // Its trash takes the unsaved row away; the list stays without text.
    EXPECT_TRUE(window.toggled.empty());
    row.toggle->click();
    EXPECT_TRUE(window.toggled.empty()) << "a new row's box reports nothing";
    // The row has never been listed, so there is no rule to delete: the row goes and onDelete is
    // not called.
    row.remove->click();
    QApplication::processEvents();
    EXPECT_TRUE(window.page.ruleRows().empty());
    EXPECT_FALSE(window.page.empty->isVisible());
    EXPECT_TRUE(window.deleted.empty());
}

// Typing that was not committed must not leak into what the box and the trash report, nor be saved
// when a reload takes the row away.
TEST(RulesPage, BoxAndTrashReportTheRuleAsListedAndReplacedRowsNeverSave) {
    RulesWindow window;
    const Rule listed = ruleOf(7, Rule::Action::camera, "A Cam", {{"model", "a7c"}});
    window.page.showRules({listed}, {{RuleID{7}, 2}});
    QApplication::setActiveWindow(&window.page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.page, testing::patienceMs));
    RuleRow* row = &window.row(0);
    row->value->setText("B Cam");
    row->toggle->click();
    row->remove->click();
    ASSERT_EQ(window.toggled.size(), 1U);
    // The box starts ticked, so the click reports false. The rule still says "A Cam", although "B
    // Cam" stands in the field.
    EXPECT_EQ(window.toggled[0], std::make_pair(listed, false));
    ASSERT_EQ(window.deleted.size(), 1U);
    EXPECT_EQ(window.deleted[0], listed);
    EXPECT_TRUE(window.saved.empty()) << "the box and the trash do not save the typing";

    // The field holds the focus when its row is replaced. Losing focus ends editing in a
    // QLineEdit, which would normally save, so this is the case in which a dying row could send "C
    // Cam".
    row->value->setFocus();
    row->value->setText("C Cam");
    window.page.showRules({listed}, {});
    QApplication::processEvents();
    EXPECT_TRUE(window.saved.empty()) << "a row being replaced does not save";
    EXPECT_EQ(window.row(0).count->text(), QString());
}

} // namespace
} // namespace tarnix
