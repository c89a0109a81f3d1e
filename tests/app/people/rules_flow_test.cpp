/*
 * Drives the rules page inside a PeopleWindow against a real studio store, from typing a rule to
 * the rows the store ends up with. A test seeds clips and rules on the studio's side, opens the
 * page, queues button indexes in `answers` and then clicks or types. Commands and reloads finish
 * later, so the tests poll with processEventsUntil before they read `asked`, `statuses` or the
 * rows. The store is read back separately, so that a page that merely looks right does not pass.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <optional>
#include <vector>

#include "core/labels/rule_commands.h"
#include "people_fixture.h"
#include "store/rules.h"
#include "store/studio_store.h"
#include "store/tags.h"

namespace tarnix {
namespace {

using testing::PeopleWindow;
using testing::processEventsUntil;

// Follows the clip count in the question: one clip gives "1 clip match now. …" and three give "3
// clips match now. …".
const QString applyTail = " match now. Either way, the rule applies to everything you add from here on.";

// Shows the page at a real size, because isVisible and keyboard focus mean nothing on a hidden
// widget. It does not wait for the rules to load, so a caller has to poll for the rows or the
// empty text before using them.
RulesController& openRules(PeopleWindow& window) {
    RulesController& page = window.rules.showRulesPage();
    page.resize(1100, 600);
    page.show();
    return page;
}

// The page after the reload that follows the last action.
bool reloaded(PeopleWindow& window, RulesController& page, std::size_t rows) {
    // The empty job makes the test wait for the service's thread before it starts polling. The row
    // count is the sign watched for, so a reload that leaves the count as it was needs another
    // sign, such as a changed row pointer.
    window.service.thread.run([] {});
    return processEventsUntil([&] { return page.ruleRows().size() == rows; });
}

// Reads the rules from the store and not from the page's rows, which may still show a rule that
// was never saved.
std::vector<Rule> storedRules(PeopleWindow& window) {
    return window.run([](Studio&, StudioStore& store) { return tarnix::rules(store); });
}

// Makes a rule directly in the studio, without the page and its questions, and returns it as
// created, with its id. The inner lambda moves from the parameters by reference; that works
// because the result comes back before this function returns.
Rule stored(PeopleWindow& window, Rule::Action action, std::string value, std::vector<FilterPredicate> when) {
    return window.run([&](Studio& studio, StudioStore&) {
        Rule rule;
        rule.action = action;
        rule.value = std::move(value);
        rule.when = std::move(when);
        return createRule(studio, rule, true);
    });
}

// Counts how many of `clips` carry `tag`. A clip adds at most 1 however many tags it has, so three
// tagged clips give 3.
std::size_t taggedClips(PeopleWindow& window, const std::vector<ClipID>& clips, const std::string& tag) {
    return window.run([&](Studio&, StudioStore& store) {
        std::size_t count = 0;
        for (ClipID clip : clips) {
            const std::vector<std::string> tags = tarnix::tags(store, clip);
            count += std::find(tags.begin(), tags.end(), tag) != tags.end() ? 1 : 0;
        }
        return count;
    });
}

// Takes the same typed rule through each of the three answers. Applying it saves the rule and tags
// the one existing clip; keeping it for new footage saves it and leaves three clips untagged;
// cancelling leaves neither a rule nor a status.
TEST(RulesFlow, ANewRuleIsSavedAsTheAnswerSays) {
    struct Case {
        int videoClips;
        // An index into the question's buttons: 0 is "Apply to Existing", 1 is "Only New Footage",
        // 2 is "Cancel".
        int answer;
        // No value means that nothing is to be saved, which also selects the branch below that
        // expects an empty store.
        std::optional<QString> status;
        std::size_t tagged;
    };
    const Case cases[] = {
        {3, 1, "rule saved for new footage", 0},
        {1, 0, "rule applied to 1 clips", 1},
        {3, 2, std::nullopt, 0},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.answer);
        PeopleWindow window;
        std::vector<ClipID> clips;
        for (int k = 0; k < each.videoClips; ++k)
            clips.push_back(window.addClip(QString("V%1.mov").arg(k).toStdString()));
        RulesController& page = openRules(window);
        ASSERT_TRUE(processEventsUntil([&] { return page.empty->isVisible(); }));
        EXPECT_EQ(page.empty->text(),
                  QString("No rules yet. A rule tags, renames, hides or ranks every clip that matches a search."));

        // Set before anything is typed, so that the answer is waiting when the question comes up.
        window.answers = {each.answer};
        page.addButton->click();
        RuleRow& row = *page.ruleRows().at(0);
        EXPECT_EQ(row.action->currentText(), QString("tag it"));
        row.condition->setText("kind:video");
        row.value->setText("ceremony");
        QTest::keyClick(row.value, Qt::Key_Return);
        ASSERT_TRUE(processEventsUntil([&] { return window.asked.size() == 1; }));
        EXPECT_EQ(window.asked[0].message, QString("Apply this rule to footage you already have?"));
        EXPECT_EQ(window.asked[0].informative,
                  QString::number(each.videoClips) + (each.videoClips == 1 ? " clip" : " clips") + applyTail);
        EXPECT_EQ(window.asked[0].buttons, (QStringList{"Apply to Existing", "Only New Footage", "Cancel"}));
        if (each.status) {
            ASSERT_TRUE(processEventsUntil([&] { return !window.statuses.empty(); }));
            EXPECT_EQ(window.statuses, (std::vector<QString>{*each.status}));
            ASSERT_EQ(storedRules(window).size(), 1U);
            EXPECT_EQ(storedRules(window)[0].value, "ceremony");
            ASSERT_TRUE(reloaded(window, page, 1));
            // The unsaved row already makes the count 1, so the count alone does not prove a
            // reload. An unsaved rule has id 0; a different id shows that the row now comes from
            // the store.
            ASSERT_TRUE(processEventsUntil([&] { return page.ruleRows()[0]->rule.id.raw != 0; }));
        } else {
            // A cancelled question leaves no event to wait for. The pause gives a stray status or
            // write the time to appear before the test checks that there is none.
            QTest::qWait(100);
            EXPECT_TRUE(window.statuses.empty());
            EXPECT_TRUE(storedRules(window).empty());
        }
        EXPECT_EQ(taggedClips(window, clips, "ceremony"), each.tagged);
    }
}

// Indexing and every projects change reload the page while the editor
// writes: what is typed, and the keyboard, stay where they are.
TEST(RulesFlow, AReloadKeepsTheRowsBeingWritten) {
    PeopleWindow window;
    window.addClip("A.mov");
    stored(window, Rule::Action::exclude, "", {{"kind", "audio"}});
    RulesController& page = openRules(window);
    // QApplication::focusWidget is null unless one of the application's windows is active, so the
    // focus checks below depend on this.
    ASSERT_TRUE(testing::activate(page));
    ASSERT_TRUE(reloaded(window, page, 1));

    page.addButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return page.ruleRows().size() == 2; }));
    // Kept to compare by address later: a row that survives a reload is the same object, while a
    // row made again is a new one.
    RuleRow* written = page.ruleRows()[1];
    ASSERT_EQ(QApplication::focusWidget(), written->condition);
    QTest::keyClicks(QApplication::focusWidget(), "kind:vid");

    // Footage arrives, and a rule from elsewhere, as the page is shown again.
    window.addClip("B.mov");
    stored(window, Rule::Action::tag, "ceremony", {{"kind", "video"}});
    window.rules.showRulesPage();
    // Two stored rules and the row being written make three. The unsaved row stays last, so the
    // rule from elsewhere takes index 1 and pushes it to index 2.
    ASSERT_TRUE(reloaded(window, page, 3)) << "the reload dropped the new row";
    EXPECT_EQ(page.ruleRows()[1]->rule.value, "ceremony");
    EXPECT_EQ(page.ruleRows()[2], written);
    EXPECT_EQ(written->condition->text(), QString("kind:vid"));
    EXPECT_EQ(QApplication::focusWidget(), written->condition);
    EXPECT_FALSE(page.empty->isVisible());
    // Sent to whichever widget has the focus, not to the row by name. "kind:vid" becomes
    // "kind:video" only if the focus and the cursor's place both survived the reload.
    QTest::keyClicks(QApplication::focusWidget(), "eo");
    EXPECT_EQ(written->condition->text(), QString("kind:video"));

    // A listed row holding the keyboard with nothing typed is made again
    // from the studio, and its new row takes the keyboard.
    RuleRow* untouched = page.ruleRows()[1];
    untouched->condition->setFocus(Qt::MouseFocusReason);
    window.rules.showRulesPage();
    // The count stays at 3 here, so the changed address is what shows that the reload has
    // happened. The old pointer is compared but no longer read, since its row has been replaced.
    ASSERT_TRUE(processEventsUntil([&] { return page.ruleRows()[1] != untouched; }));
    EXPECT_EQ(QApplication::focusWidget(), page.ruleRows()[1]->condition);
    EXPECT_EQ(page.ruleRows()[2], written);

    // The same while another window is active, as a question closing
    // leaves it: the keyboard the window gets back is in the new row.
    untouched = page.ruleRows()[1];
    untouched->condition->setFocus(Qt::MouseFocusReason);
    QWidget question;
    question.show();
    ASSERT_TRUE(testing::activate(question));
    window.rules.showRulesPage();
    ASSERT_TRUE(processEventsUntil([&] { return page.ruleRows()[1] != untouched; }));
    question.hide();
    ASSERT_TRUE(testing::activate(page));
    EXPECT_EQ(QApplication::focusWidget(), page.ruleRows()[1]->condition);

    // A listed rule's condition being retyped stays as typed.
    RuleRow* retyped = page.ruleRows()[0];
    retyped->condition->setFocus(Qt::MouseFocusReason);
    retyped->condition->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), "kind:ima");
    // Row 0 is expected to survive this reload, so it cannot show that one took place. Row 1 has
    // nothing typed in it and is made again, which makes it the sign to wait for.
    const RuleRow* before = page.ruleRows()[1];
    window.rules.showRulesPage();
    ASSERT_TRUE(processEventsUntil([&] { return page.ruleRows()[1] != before; }));
    EXPECT_EQ(page.ruleRows()[0], retyped);
    EXPECT_EQ(retyped->condition->text(), QString("kind:ima"));
    EXPECT_EQ(QApplication::focusWidget(), retyped->condition);
    EXPECT_EQ(page.ruleRows()[2], written);
    EXPECT_TRUE(window.asked.empty()) << "nothing was saved while writing";
    // The exclude rule and the tag rule, both made through stored(); the row being written has not
    // reached the store.
    EXPECT_EQ(storedRules(window).size(), 2U);
}

// The seeded rule has already tagged the three clips. Answer 1, "Keep Them", takes the rule out of
// the store and leaves the tag on all three.
TEST(RulesFlow, DeletingATagRuleAsksWhetherItsTagsStay) {
    PeopleWindow window;
    const std::vector<ClipID> clips{window.addClip("A.mov"), window.addClip("B.mov"), window.addClip("C.mov")};
    stored(window, Rule::Action::tag, "ceremony", {{"kind", "video"}});
    RulesController& page = openRules(window);
    ASSERT_TRUE(reloaded(window, page, 1));
    ASSERT_TRUE(processEventsUntil([&] { return page.ruleRows()[0]->count->text() == "3 clips"; }));

    window.answers = {1};
    page.ruleRows()[0]->remove->click();
    ASSERT_TRUE(processEventsUntil([&] { return !window.statuses.empty(); }));
    const Alert& question = window.asked.at(0);
    EXPECT_EQ(question.message, QString("Delete this rule?"));
    EXPECT_EQ(question.informative, QString("It put \u201Cceremony\u201D on 3 clips."));
    EXPECT_EQ(question.buttons, (QStringList{"Remove Those Tags", "Keep Them", "Cancel"}));
    // Index 2 is "Cancel", so accepting the default changes nothing.
    EXPECT_EQ(question.defaultButton, 2);
    EXPECT_EQ(window.statuses, (std::vector<QString>{"rule deleted, tags kept"}));
    EXPECT_TRUE(storedRules(window).empty());
    EXPECT_EQ(taggedClips(window, clips, "ceremony"), 3U);
    ASSERT_TRUE(reloaded(window, page, 0));
    EXPECT_TRUE(page.empty->isVisible());
}

// Unticking a camera rule asks first. The test cancels once and then agrees, so it sees the box go
// back to on and then stay off.
TEST(RulesFlow, ACameraRuleOffersDeleteAloneAndUntickingItSwitchesItOff) {
    PeopleWindow window;
    window.addClip("A.mov");
    stored(window, Rule::Action::camera, "A Cam", {{"kind", "video"}});
    RulesController& page = openRules(window);
    ASSERT_TRUE(reloaded(window, page, 1));

    // Cancelled, the box shows the rule on again.
    window.answers = {1};
    page.ruleRows()[0]->toggle->click();
    ASSERT_TRUE(processEventsUntil([&] { return window.asked.size() == 1; }));
    EXPECT_EQ(window.asked[0].message, QString("Switch this rule off?"));
    EXPECT_EQ(window.asked[0].informative,
              QString("The clips it named go back to the camera model in their metadata."));
    EXPECT_EQ(window.asked[0].buttons, (QStringList{"Delete", "Cancel"}));
    // The click unticks the box at once, so this waits for it to be ticked again. The check for
    // rows comes first because a reload may be under way, and row 0 must exist before it is read.
    ASSERT_TRUE(
        processEventsUntil([&] { return !page.ruleRows().empty() && page.ruleRows()[0]->toggle->isChecked(); }));
    EXPECT_TRUE(storedRules(window)[0].enabled);
    EXPECT_TRUE(window.statuses.empty());

    window.answers = {0};
    // Button 0 this time. The rule stays in the store with `enabled` false, and the status says
    // "rule off".
    page.ruleRows()[0]->toggle->click();
    ASSERT_TRUE(processEventsUntil([&] { return !window.statuses.empty(); }));
    // `asked` keeps the cancelled question at index 0, so the second one is at 1.
    EXPECT_EQ(window.asked.at(1).message, QString("Switch this rule off?"));
    EXPECT_EQ(window.statuses, (std::vector<QString>{"rule off"}));
    ASSERT_EQ(storedRules(window).size(), 1U);
    EXPECT_FALSE(storedRules(window)[0].enabled);
    ASSERT_TRUE(processEventsUntil([&] { return page.ruleRows()[0]->count->text() == "0 clips"; }))
        << "a rule switched off matches nothing";
    EXPECT_FALSE(page.ruleRows()[0]->toggle->isChecked());
}

TEST(RulesFlow, AFailedCommandSaysWhyAndLeavesThePage) {
    PeopleWindow window;
    window.addClip("A.mov");
    const Rule rule = stored(window, Rule::Action::exclude, "", {{"kind", "video"}});
    RulesController& page = openRules(window);
    ASSERT_TRUE(reloaded(window, page, 1));
    // The store refuses writes from here on.
    window.run([](Studio&, StudioStore& store) {
        // The trigger aborts deletes on the rule table and nothing else, so the page can still
        // read its rules and the counts while the delete fails inside the store.
        store.connection()->run("CREATE TRIGGER refuse BEFORE DELETE ON rule BEGIN SELECT RAISE(ABORT, 'no'); END", {});
        return 0;
    });
    window.answers = {0};
    page.ruleRows()[0]->remove->click();
    ASSERT_TRUE(processEventsUntil([&] { return !window.statuses.empty(); }));
    EXPECT_EQ(window.asked.at(0).informative, QString("1 clip come back into results."));
    // The wording of the reason is left open: it has to be there and must not be the success text.
    EXPECT_NE(window.statuses[0], QString("rule deleted"));
    EXPECT_FALSE(window.statuses[0].isEmpty());
    EXPECT_EQ(storedRules(window).size(), 1U);
    // The same id shows that the rule was left in place, not deleted and made again.
    EXPECT_EQ(storedRules(window)[0].id, rule.id);
}

} // namespace
} // namespace tarnix
