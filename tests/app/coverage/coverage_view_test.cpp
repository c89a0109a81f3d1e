/*
 * Works a CoverageView the way a person does: sheets go in through setSheet, mouse and key events
 * go to its table, field and buttons, and results are read from the model or recorded by callbacks
 * set in view.actions. ShownSheet puts the view in an active window for the tests that need focus
 * or geometry. Row numbers count the headings too, so the first moment is on row 1. The reduced
 * motion setting is made through a static call and outlives a test, so tests that turn it on turn
 * it off at their end.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include "app/coverage/coverage_menu.h"
#include "app/coverage/coverage_table.h"
#include "app/coverage/coverage_view.h"
#include "app/coverage/moment_cell.h"
#include "app/coverage/shot_list_editor.h"
#include "app/kit/primary_button.h"
#include "app/kit/theme.h"
#include "coverage_sheets.h"
#include "support/patience.h"

namespace tarnix {
namespace {

using testing::row;
using testing::sheetOf;
using testing::suggestion;

// A sheet in a window of its own, with the keyboard.
struct ShownSheet {
    CoverageView view;
    // Keyboard focus needs an active window, so this waits for one. The check is an EXPECT because
    // GoogleTest's fatal ASSERT cannot be used in a constructor; a failure is recorded and the
    // test goes on.
    ShownSheet() {
        view.resize(900, 600);
        view.show();
        view.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view, testing::patienceMs));
    }
    QString text(int at) const { return view.model->index(at).data().toString(); }
    std::vector<QString> texts() const {
        std::vector<QString> all;
        for (int at = 0; at < view.model->rowCount(); ++at) all.push_back(text(at));
        return all;
    }
    bool checked(int at) const { return view.model->index(at).data(Qt::CheckStateRole).toInt() == Qt::Checked; }
    // The make button must carry a QGraphicsOpacityEffect when this is called; the cast is not
    // checked at run time.
    double makeAlpha() const {
        return static_cast<QGraphicsOpacityEffect*>(view.makeButton->graphicsEffect())->opacity();
    }
    // Adds the rows one by one, so the last one named ends up as the current index. Tests that
    // depend on which row was selected last rely on the order of the list.
    void select(std::initializer_list<int> rows) {
        view.table->selectionModel()->clear();
        for (int at : rows)
            view.table->selectionModel()->setCurrentIndex(view.model->index(at), QItemSelectionModel::Select);
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        view.table->setFocus();
        QTest::keyClick(view.table, Qt::Key(key), modifiers);
    }
    // The point is in the viewport's coordinates, so clicks on it must be sent to
    // table->viewport(), not to the table.
    QPoint centreOf(int at) { return view.table->visualRect(view.model->index(at)).center(); }
};

TEST(CoverageSheet, TheFirstSheetLeavesMissingMomentsOutAndKeepsTheUsersChoicesAcrossReloads) {
    ShownSheet shown;
    CoverageView& view = shown.view;
    view.setSheet(sheetOf(1, {row("a", "Vows", {4.5}), row("b", "Rings")}));
    // Rows: the heading, the vows, the rings.
    EXPECT_TRUE(shown.checked(1));
    EXPECT_FALSE(shown.checked(2));
    // The 4.5 seconds of the vows show as 0:04: the fraction is dropped, not rounded up. Rings has
    // no picks and adds nothing.
    EXPECT_EQ(view.summary->text(), "1 selects · 0:04");
    EXPECT_DOUBLE_EQ(shown.makeAlpha(), 1.0);
    view.makeInToolbar = true;
    // The longer wording is chosen when the summary is built, so it is built again after the field
    // changes.
    view.updateSummary();
    EXPECT_EQ(view.summary->text(), "Make Stacks adds 1 selects · 0:04");

    view.toggleMoment("a");
    // The vows were the one moment included; with nothing left to make, the summary empties and
    // the button dims.
    EXPECT_EQ(view.summary->text(), "");
    EXPECT_DOUBLE_EQ(shown.makeAlpha(), 0.4);
    // The button stays enabled and pressing it asks nothing.
    int makes = 0;
    view.actions.onMakeStacks = [&](const std::vector<std::string>&) { ++makes; };
    QTest::mouseClick(view.makeButton, Qt::LeftButton);
    EXPECT_EQ(makes, 0);

    // The same project again, the rings found meanwhile: both stay out.
    view.setSheet(sheetOf(1, {row("a", "Vows", {4.5}), row("b", "Rings", {2})}));
    EXPECT_FALSE(shown.checked(1));
    EXPECT_FALSE(shown.checked(2));
    // Another project starts from its own missing moments.
    view.setSheet(sheetOf(2, {row("a", "Vows", {4.5}), row("c", "Toast")}));
    EXPECT_TRUE(shown.checked(1));
    EXPECT_FALSE(shown.checked(2));
    // The wording for the toolbar outlasts the change of project; the choices made for project 1
    // do not, so the vows count again.
    EXPECT_EQ(view.summary->text(), "Make Stacks adds 1 selects · 0:04");
}

TEST(CoverageSheet, RowsFollowThePartsOfTheDayThenTheSuggestedRejects) {
    ShownSheet shown;
    CoverageView& view = shown.view;
    // Whip pans are given first but come out below black frames: the order of the groups does not
    // follow the order of the suggestions.
    view.setSheet(sheetOf(1, {row("a", "Vows", {3}), row("b", "Toast", {2})}),
                  std::vector{suggestion(RejectReason::whip, 7, 1), suggestion(RejectReason::black, 8, 2),
                              suggestion(RejectReason::whip, 9, 1), suggestion(RejectReason::black, 10, 2)});
    EXPECT_EQ(shown.texts(),
              (std::vector<QString>{"ACROSS THE DAY", "Vows", "Toast", "PROBABLY NOT", "Black frames", "Whip pans"}));
    // Headings cannot be selected; clicking one selects nothing.
    QTest::mouseClick(view.table->viewport(), Qt::LeftButton, {}, shown.centreOf(0));
    EXPECT_TRUE(view.table->selectedRows().empty());
    EXPECT_EQ(view.model->index(5).data(Qt::ToolTipRole).toString(), "suggested:whip");
    // Two whip pans of one second each give 0:02.
    EXPECT_EQ(view.model->index(5).data(Qt::AccessibleTextRole).toString(), "Probably not, Whip pans, 2 shots · 0:02");

    // Parts of the day in their order, the rows of none at the end.
    const std::vector<Chapter> day{{"ceremony", "Ceremony", {}, {}, 3}, {"party", "Party", {}, {}, 2}};
    view.setSheet(
        sheetOf(1, {row("a", "Vows", {3}, "ceremony"), row("b", "Toast", {2}, "party"), row("c", "Drone")}, day));
    // No suggestions were passed with this sheet; the project id is still 1, so the earlier ones
    // stay at the end.
    EXPECT_EQ(shown.texts(), (std::vector<QString>{"CEREMONY", "Vows", "PARTY", "Toast", "ACROSS THE DAY", "Drone",
                                                   "PROBABLY NOT", "Black frames", "Whip pans"}));
    // Without moments or suggestions there is nothing.
    view.setSheet(sheetOf(3, {}));
    // Project 3 is a new one, so the suggestions kept for project 1 go as well, and their heading
    // with them.
    EXPECT_EQ(view.model->rowCount(), 0);
}

TEST(CoverageSheet, FactsSayWhatTheFootageHolds) {
    MomentCoverage oneCamera = row("a", "First dance", {12});
    oneCamera.mark = MomentCoverage::Mark::thin;
    oneCamera.cameras = 1;
    oneCamera.moment.policy.angles = MomentPolicy::Pick::all;
    // Keeps the shot, the camera count and the length of the copied row, to show that names never
    // heard replace those facts instead of joining them.
    MomentCoverage unheard = oneCamera;
    unheard.unheard = {"Ann", "Ben"};
    MomentCoverage many = row("b", "Speeches", {30, 20, 14});
    many.takes = 2;
    many.angles = 2;
    many.voices = {"Ann", "Ben"};
    // Five voices are more than the line names: the first three are written out and the other two
    // become "+2".
    MomentCoverage crowd = many;
    crowd.voices = {"Ann", "Ben", "Cal", "Dee", "Eve"};
    MomentCoverage speakers = row("c", "Toast", {9});
    speakers.speakers = 2;
    struct Case {
        MomentCoverage row;
        QString facts;
    };
    // Lengths are summed over the picks: 30 + 20 + 14 = 64 seconds, shown as 1:04. Takes, angles
    // and speakers appear in the rows that set them to 2.
    const std::vector<Case> cases{
        {oneCamera, "1 shot · one camera · 0:12"},
        {unheard, "Ann, Ben never heard"},
        {many, "3 shots · 2 takes · 2 angles · Ann, Ben · 1:04"},
        {crowd, "3 shots · 2 takes · 2 angles · Ann, Ben, Cal +2 · 1:04"},
        {speakers, "1 shot · 2 speakers · 0:09"},
        {row("d", "Rings"), "nothing found"},
    };
    for (const Case& each : cases) EXPECT_EQ(MomentCell::factsText(each.row), each.facts) << each.row.moment.name;

    std::vector<Suggestion> four;
    // The sum is 1.5 + 2 + 2 + 1.5 = 7. Dropping the fraction of each shot before adding would
    // give 6, so 0:07 proves that the fraction is dropped last.
    for (double seconds : {1.5, 2.0, 2.0, 1.5}) four.push_back(suggestion(RejectReason::black, 1, seconds));
    EXPECT_EQ(MomentCell::suggestedFacts(four), "4 shots · 0:07");
    EXPECT_EQ(MomentCell::suggestedName(RejectReason::soft, 4), "Out of focus");

    // This view is never shown; the model answers for assistive technology without a window.
    CoverageView view;
    view.setSheet(sheetOf(1, {oneCamera}));
    EXPECT_EQ(view.model->index(1).data(Qt::AccessibleTextRole).toString(),
              "First dance, thin, 1 shot · one camera · 0:12");
}

TEST(CoverageSheet, KeysMoveToggleOpenAndDelete) {
    ShownSheet shown;
    CoverageView& view = shown.view;
    std::vector<std::vector<std::string>> made;
    std::vector<RejectReason> opened;
    // Removing several moments and removing one go through different callbacks, so each has a
    // record of its own.
    std::vector<std::vector<std::string>> removed;
    std::vector<std::string> removedOne;
    std::vector<std::size_t> rejected;
    view.actions.onMakeStacks = [&](const std::vector<std::string>& keys) { made.push_back(keys); };
    view.actions.onOpenSuggested = [&](RejectReason reason) { opened.push_back(reason); };
    view.actions.onRemoveMoments = [&](const std::vector<Moment>& moments) {
        std::vector<std::string> keys;
        for (const Moment& moment : moments) keys.push_back(moment.key);
        removed.push_back(keys);
    };
    view.actions.onRemoveMoment = [&](const Moment& moment) { removedOne.push_back(moment.key); };
    view.actions.onRejectSuggested = [&](const std::vector<Suggestion>& shots) { rejected.push_back(shots.size()); };
    view.setSheet(sheetOf(1, {row("a", "Vows", {3}), row("b", "Toast", {2}), row("c", "Rings")}),
                  std::vector{suggestion(RejectReason::black, 7, 1)});
    // 0 heading, 1 Vows, 2 Toast, 3 Rings, 4 heading, 5 Black frame.

    shown.key(Qt::Key_Up);
    // Nothing was selected, so Up enters from the bottom, at the last row.
    EXPECT_EQ(view.table->selectedRows(), std::vector<int>{5});
    shown.key(Qt::Key_Up);
    EXPECT_EQ(view.table->selectedRows(), std::vector<int>{3}) << "the heading is skipped";
    // The first Down goes from 3 over the heading to 5; the second finds no row below and changes
    // nothing.
    shown.key(Qt::Key_Down);
    shown.key(Qt::Key_Down);
    EXPECT_EQ(view.table->selectedRows(), std::vector<int>{5}) << "down past the last row stays";

    // Leaves "b" out while "a" is in, so the selection is mixed and the first Space must bring
    // both in rather than flip each.
    view.toggleMoment("b");
    shown.select({1, 2});
    shown.key(Qt::Key_Space);
    EXPECT_TRUE(shown.checked(1) && shown.checked(2));
    shown.key(Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_FALSE(shown.checked(1) || shown.checked(2));
    // Brings both back in, which the stacks made below depend on. Rings was left out from the
    // start because it has no picks.
    shown.key(Qt::Key_Space);

    // Return makes stacks of what is included, not of the row selected.
    shown.select({3});
    shown.key(Qt::Key_Return);
    // On a suggestion row Enter opens the group instead of making stacks, which is why made holds
    // a single entry.
    shown.select({5});
    shown.key(Qt::Key_Enter);
    EXPECT_EQ(made, (std::vector<std::vector<std::string>>{{"a", "b"}}));
    EXPECT_EQ(opened, std::vector{RejectReason::black});

    // Selected from the bottom up, yet the moments arrive in the order of the rows: "a", then "b".
    shown.select({2, 1});
    shown.key(Qt::Key_Delete);
    shown.select({3});
    shown.key(Qt::Key_Backspace);
    EXPECT_EQ(removed, (std::vector<std::vector<std::string>>{{"a", "b"}}));
    EXPECT_EQ(removedOne, std::vector<std::string>{"c"});
    // A moment and a group: whichever was selected last decides.
    shown.select({1, 5});
    shown.key(Qt::Key_Delete);
    // Row 5 was selected last, so its one shot is rejected and the selected moment "a" is not
    // removed.
    EXPECT_EQ(rejected, std::vector<std::size_t>{1});
    // With Ctrl the table's own handling has the key.
    shown.select({3});
    shown.key(Qt::Key_Delete, Qt::ControlModifier);
    // The one entry is still the "c" from Backspace.
    EXPECT_EQ(removedOne.size(), 1U);
}

TEST(CoverageSheet, SelectingReportsAndAReloadKeepsTheSelectionQuietly) {
    ShownSheet shown;
    CoverageView& view = shown.view;
    std::vector<std::string> selected;
    std::vector<RejectReason> groups;
    view.actions.onSelectMoment = [&](const Moment& moment) { selected.push_back(moment.key); };
    view.actions.onSelectSuggested = [&](RejectReason reason) { groups.push_back(reason); };
    const Coverage sheet = sheetOf(1, {row("a", "Vows", {3}), row("b", "Toast", {2})});
    view.setSheet(sheet, std::vector{suggestion(RejectReason::falseStart, 7, 1)});
    // Rows are 0 heading, 1 Vows, 2 Toast, 3 heading, 4 the false start. Going to the group and
    // back shows that returning to a moment reports it again.
    QTest::mouseClick(view.table->viewport(), Qt::LeftButton, {}, shown.centreOf(2));
    QTest::mouseClick(view.table->viewport(), Qt::LeftButton, {}, shown.centreOf(4));
    QTest::mouseClick(view.table->viewport(), Qt::LeftButton, {}, shown.centreOf(2));
    EXPECT_EQ(selected, (std::vector<std::string>{"b", "b"}));
    EXPECT_EQ(groups, std::vector{RejectReason::falseStart});

    // Toast moves up; it stays the selection and nobody is told.
    view.setSheet(sheetOf(1, {row("b", "Toast", {2}), row("a", "Vows", {3})}));
    // The selection is carried over by moment, not by row number: "b" was on row 2 and is now on
    // row 1.
    EXPECT_EQ(view.table->selectedRows(), std::vector<int>{1});
    EXPECT_EQ(selected.size(), 2U);
}

TEST(CoverageSheet, TheFieldAddsAMomentOnReturnAndAPastedListAtOnce) {
    ShownSheet shown;
    CoverageView& view = shown.view;
    std::vector<QString> added;
    std::vector<QString> briefs;
    view.actions.onAddMoment = [&](const QString& name) { added.push_back(name); };
    view.actions.onAddBrief = [&](const QString& text) { briefs.push_back(text); };
    view.setSheet(sheetOf(1, {row("a", "Vows", {3})}));

    std::vector<std::vector<std::string>> made;
    view.actions.onMakeStacks = [&](const std::vector<std::string>& keys) { made.push_back(keys); };
    QTest::mouseClick(view.addField, Qt::LeftButton);
    ASSERT_TRUE(view.addField->hasFocus());
    // The blanks at both ends are there to be trimmed; the name added below has none.
    QTest::keyClicks(view.addField, "  first kiss ");
    EXPECT_TRUE(added.empty()) << "one line waits for Return";
    QTest::keyClick(view.addField, Qt::Key_Return);
    EXPECT_EQ(added, std::vector<QString>{"first kiss"});
    EXPECT_EQ(view.addField->toPlainText(), "");
    // The next moment is typed straight away; its Return is the field's.
    EXPECT_TRUE(view.addField->hasFocus());
    QTest::keyClicks(view.addField, "toast");
    QTest::keyClick(view.addField, Qt::Key_Return);
    EXPECT_EQ(added, (std::vector<QString>{"first kiss", "toast"}));
    EXPECT_TRUE(view.addField->hasFocus());
    EXPECT_TRUE(made.empty());

    // An empty Return hands the keyboard to the table, where a second
    // Return meant for the field makes nothing; once the person moves in
    // the table, Return makes stacks.
    QTest::keyClick(view.addField, Qt::Key_Return);
    ASSERT_TRUE(view.table->hasFocus());
    QTest::keyClick(view.table, Qt::Key_Return);
    EXPECT_TRUE(made.empty());
    // Down selects the one moment and ends the pause in which the table ignores Return, so the
    // next Return makes stacks.
    QTest::keyClick(view.table, Qt::Key_Down);
    QTest::keyClick(view.table, Qt::Key_Return);
    EXPECT_EQ(made, (std::vector<std::vector<std::string>>{{"a"}}));
    EXPECT_EQ(added.size(), 2U);
    // Cuts the record back to "first kiss", so that the final size of 1 proves that neither the
    // pasted list nor the two ways out below add a moment.
    added.erase(added.begin() + 1);

    view.addField->setFocus();
    // Inserting the text at once stands for a paste. The line break in it makes it a list, which
    // is sent without waiting for Return and gives the keyboard to the table.
    view.addField->insertPlainText("Vows\nFirst dance");
    EXPECT_EQ(briefs, std::vector<QString>{"Vows\nFirst dance"});
    EXPECT_EQ(view.addField->toPlainText(), "");
    EXPECT_TRUE(view.table->hasFocus());

    // Two ways to leave without adding: Return on nothing but blanks, and Escape, which throws
    // away the name typed so far.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
        view.addField->setFocus();
        QTest::keyClicks(view.addField, key == Qt::Key_Return ? "   " : "cake");
        QTest::keyClick(view.addField, Qt::Key(key));
        EXPECT_EQ(view.addField->toPlainText(), "");
        EXPECT_TRUE(view.table->hasFocus());
    }
    EXPECT_EQ(added.size(), 1U);
    EXPECT_EQ(briefs.size(), 1U);
}

TEST(CoverageSheet, TheSelectedMomentUnfoldsIntoItsPicks) {
    // Row heights are measured right after a click below, so they must not be in the middle of an
    // animation.
    Theme::setReduceMotion(true);
    ShownSheet shown;
    CoverageView& view = shown.view;
    view.unfoldsSelection = true;
    std::vector<std::int64_t> picked;
    view.actions.onSelectPick = [&](const MomentPick& pick) { picked.push_back(pick.shot.id.raw); };
    int asked = 0;
    // Answers before it returns, so the thumbnails are already in place when setSheet is done. An
    // answer given later would need the test to wait.
    view.actions.picture = [&](const MomentPick&, std::function<void(std::optional<QImage>)> answer) {
        ++asked;
        QImage image(64, 36, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        answer(image);
    };
    view.setSheet(sheetOf(1, {row("a", "Vows", {1, 1, 1, 1, 1, 1, 1}), row("b", "Toast", {2}), row("c", "Rings")}));
    // The pictures of all seven picks are there although no row has been unfolded yet.
    EXPECT_EQ(view.thumbnails.at("a").size(), 7U);
    const auto height = [&](int at) { return view.table->visualRect(view.model->index(at)).height(); };
    EXPECT_EQ(height(1), 40);
    EXPECT_EQ(height(0), 26);

    QTest::mouseClick(view.table->viewport(), Qt::LeftButton, {}, QPoint(400, shown.centreOf(1).y()));
    ASSERT_EQ(view.state.unfolded, 1);
    // With five buttons to a line, seven picks take two lines, which add 130 to the folded height
    // of 40.
    EXPECT_EQ(height(1), 170);
    // The sixth pick sits first on the second line of buttons.
    const QRect rect = view.table->visualRect(view.model->index(1));
    // pickRect counts from 0, so 5 is the sixth pick. The row helper numbers its shots from 1,
    // which makes that shot 6.
    QTest::mouseClick(view.table->viewport(), Qt::LeftButton, {}, MomentCell::pickRect(rect, 5).center());
    EXPECT_EQ(picked, std::vector<std::int64_t>{6});
    EXPECT_EQ(view.table->selectedRows(), std::vector<int>{1}) << "a pick button leaves the selection";

    // Ctrl adds Toast to the selection. With two rows selected none is unfolded, and row 1 folds
    // back to one line.
    QTest::mouseClick(view.table->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(400, shown.centreOf(2).y()));
    EXPECT_FALSE(view.state.unfolded.has_value());
    EXPECT_EQ(height(1), 40);
    // A moment without picks stays one line high when unfolded.
    QTest::mouseClick(view.table->viewport(), Qt::LeftButton, {}, QPoint(400, shown.centreOf(3).y()));
    EXPECT_EQ(view.state.unfolded, 3);
    EXPECT_EQ(height(3), 40);
    // Put back for the tests that run after this one in the same process.
    Theme::setReduceMotion(false);
}

// The painted parts of a row have tooltips of their own; elsewhere the row
// tells its query. The pick buttons' accessible names go with their row.
TEST(CoverageSheet, TheBoxTheMarkAndThePicksTellWhatTheyAre) {
    Theme::setReduceMotion(true);
    ShownSheet shown;
    CoverageView& view = shown.view;
    view.unfoldsSelection = true;
    MomentCoverage vows = row("a", "Vows", {1, 1, 1, 1, 1, 1});
    // Index 5 is the sixth pick. Its text differs from the helper's "best take", so a tooltip
    // taken from another pick would be noticed.
    vows.picks[5].why = "Vows · matched · best of 3 takes";
    MomentCoverage toast = row("b", "Toast", {2});
    toast.mark = MomentCoverage::Mark::thin;
    view.setSheet(sheetOf(1, {vows, toast, row("c", "Rings")}));
    view.table->selectOnly(1);
    ASSERT_EQ(view.state.unfolded, 1);
    const auto rect = [&](int at) { return view.table->visualRect(view.model->index(at)); };
    // Sends the help event straight to the viewport, so the test need not hover and wait. The
    // event carries the same point twice, in the viewport's and in screen coordinates.
    const auto tip = [&](QPoint at) {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, at, view.table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view.table->viewport(), &help);
        return QToolTip::text();
    };
    struct Case {
        QPoint at;
        QString text;
    };
    // The three marks cover found, thin and missing, one per row. The last case hits no part with
    // a tip of its own and gets the query, which the row helper sets to the moment's name.
    const Case cases[] = {
        {MomentCell::boxRect(rect(1)).center(), "Include in Make Stacks"},
        {MomentCell::markRect(rect(1)).center(), "Covered"},
        {MomentCell::markRect(rect(2)).center(), "Thin"},
        {MomentCell::markRect(rect(3)).center(), "Missing"},
        {MomentCell::pickRect(rect(1), 5).center(), "Vows · matched · best of 3 takes"},
        {MomentCell::nameRect(rect(2)).center(), "Toast"},
    };
    for (const Case& c : cases) EXPECT_EQ(tip(c.at), c.text) << c.text.toStdString();
    QToolTip::hideText();

    // To assistive technology the unfolded row holds a button per pick.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view.table);
    ASSERT_NE(table, nullptr);
    // The heading and the three moments. Children are counted like rows of the table, so child 1
    // is Vows.
    ASSERT_EQ(table->childCount(), 4);
    QAccessibleInterface* unfolded = table->child(1);
    EXPECT_TRUE(unfolded->text(QAccessible::Name).startsWith("Vows, found, "));
    EXPECT_TRUE(unfolded->state().expanded);
    ASSERT_EQ(unfolded->childCount(), 6);
    QAccessibleInterface* sixth = unfolded->child(5);
    EXPECT_EQ(sixth->role(), QAccessible::Button);
    EXPECT_EQ(sixth->text(QAccessible::Name), "C6.mov, Vows · matched · best of 3 takes");
    EXPECT_EQ(unfolded->child(0)->text(QAccessible::Name), "C1.mov, best take");
    const QRect sixthRect = MomentCell::pickRect(rect(1), 5);
    // Accessible rectangles are in screen coordinates, so the corner of the painted button is
    // mapped from the viewport while its size stays the same.
    EXPECT_EQ(sixth->rect(), QRect(view.table->viewport()->mapToGlobal(sixthRect.topLeft()), sixthRect.size()));
    EXPECT_EQ(unfolded->indexOfChild(sixth), 5);
    EXPECT_EQ(table->child(2)->childCount(), 0) << "folded";
    EXPECT_EQ(table->child(0)->role(), QAccessible::Heading);
    // A new sheet takes the buttons of the old one away.
    view.setSheet(sheetOf(1, {row("c", "Rings")}));
    // One heading and one moment. Row 1 was the unfolded one, but Rings now stands there and has
    // no picks to offer as buttons.
    EXPECT_EQ(table->childCount(), 2);
    EXPECT_EQ(table->child(1)->childCount(), 0);
    Theme::setReduceMotion(false);
}

// The question about making stacks is read whole: beside Make Stacks when
// the bar has room, on its own line above it when not.
TEST(CoverageSheet, TheAskBarKeepsItsQuestionWholeAtEveryWidth) {
    ShownSheet shown;
    CoverageView& view = shown.view;
    view.setSheet(sheetOf(1, {row("a", "Vows", {4.5})}));
    view.ask->show();
    // Measures from the top of the view, because widgets with different parents have positions
    // that cannot be compared directly.
    const auto top = [&](QWidget* widget) { return widget->mapTo(&view, QPoint(0, 0)).y(); };
    struct Case {
        int width;
        bool ownLine;
    };
    // The wide case comes twice, so the bar must also find its way back from a line of its own to
    // its place beside the button.
    for (const Case c : {Case{1400, false}, Case{700, true}, Case{1400, false}}) {
        view.resize(c.width, 500);
        // Lets the resize and the layouts it sets off run before any geometry is read.
        QApplication::processEvents();
        EXPECT_EQ(view.askLabel->text(), "Make stacks when indexing finishes?") << c.width;
        // A label at least as wide as its size hint shows its text uncut.
        EXPECT_GE(view.askLabel->width(), view.askLabel->sizeHint().width()) << c.width;
        const QRect ask(view.ask->mapTo(&view, QPoint(0, 0)), view.ask->size());
        EXPECT_TRUE(view.rect().contains(ask)) << c.width;
        // On its own line the bar must end at or above the top of the button. On a shared line the
        // middles of the two may differ by at most 3 pixels.
        if (c.ownLine)
            EXPECT_LE(top(view.ask) + view.ask->height(), top(view.makeButton)) << c.width;
        else
            EXPECT_NEAR(top(view.ask) + view.ask->height() / 2, top(view.makeButton) + view.makeButton->height() / 2, 3)
                << c.width;
        EXPECT_TRUE(view.rect().contains(QRect(view.makeButton->mapTo(&view, QPoint(0, 0)), view.makeButton->size())));
    }
}

TEST(CoverageSheet, TheCheckBoxTogglesOnlyMomentsWithPicks) {
    ShownSheet shown;
    CoverageView& view = shown.view;
    view.setSheet(sheetOf(1, {row("a", "Vows", {3}), row("b", "Rings")}));
    const auto box = [&](int at) {
        return MomentCell::boxRect(view.table->visualRect(view.model->index(at))).center();
    };
    QTest::mouseClick(view.table->viewport(), Qt::LeftButton, {}, box(1));
    EXPECT_FALSE(shown.checked(1));
    EXPECT_TRUE(view.table->selectedRows().empty()) << "the box leaves the selection alone";
    // Rings has no picks, so a click on its box must not bring it in.
    QTest::mouseClick(view.table->viewport(), Qt::LeftButton, {}, box(2));
    EXPECT_FALSE(shown.checked(2));
    // Vows was taken out by its box and Rings was never in.
    EXPECT_TRUE(view.state.includedMoments().empty());
}

// The items of a menu as a person reads them, separators as "-".
std::vector<QString> titles(const QMenu& menu) {
    std::vector<QString> all;
    for (const QAction* item : menu.actions()) all.push_back(item->isSeparator() ? "-" : item->text());
    return all;
}

// Looks at this menu's own level; the items of a submenu are reached through menu(). Gives null
// when no title matches, which is how the tests prove that an item is absent.
QAction* item(const QMenu& menu, const QString& title) {
    for (QAction* each : menu.actions())
        if (each->text() == title) return each;
    return nullptr;
}

// The item shows a choice some rows have and others not.
bool isMixed(const QAction& item) { return item.property("mixed").toBool(); }

TEST(CoverageRowMenu, OffersWhatTheRowsAllowAndShowsMixedChoices) {
    ShownSheet shown;
    CoverageView& view = shown.view;
    // Keeps the default limit, against the limit of 2 set on the next row; the two meet as the
    // mixed counts 2 and 6 below.
    MomentCoverage six = row("a", "Vows", {3});
    MomentCoverage two = row("b", "Toast");
    two.moment.policy.limit = 2;
    MomentCoverage three = row("c", "Rings");
    // The part chosen for the moment itself, which is not the part its row is listed under; the
    // sheet has no chapters at all.
    three.moment.chapter = "ceremony";
    view.setSheet(sheetOf(1, {six, two, three}));
    std::vector<std::vector<Moment>> settings;
    view.actions.onSetMoments = [&](const std::vector<Moment>& moments) { settings.push_back(moments); };

    QMenu one;
    view.fillMenu(one, 1);
    EXPECT_EQ(titles(one), (std::vector<QString>{"Show Shots in Cull", "Include in Make Stacks",
                                                 "Make Stacks From This Row", "-", "Selects Each", "Part of the Day",
                                                 "Takes", "Angles", "-", "Edit as List", "-", "Remove Moment"}));
    // No parts of the day: only the footage's own place.
    EXPECT_EQ(titles(*item(one, "Part of the Day")->menu()), std::vector<QString>{"Where Its Footage Is"});

    shown.select({1, 2, 3});
    QMenu all;
    view.fillMenu(all, 2);
    EXPECT_EQ(item(all, "Show Shots in Cull"), nullptr);
    ASSERT_NE(item(all, "Make Stacks From These Rows"), nullptr);
    // One row with picks is enough: Vows has some, Toast and Rings have none.
    EXPECT_TRUE(item(all, "Make Stacks From These Rows")->isEnabled());
    EXPECT_NE(item(all, "Remove 3 Moments"), nullptr);
    // Vows is in, while the two missing moments were left out on loading.
    EXPECT_TRUE(isMixed(*item(all, "Include in Make Stacks")));
    // Rings names a part of its own and the other two name none, so the footage's place is the
    // choice of some rows and not of others.
    EXPECT_TRUE(isMixed(*item(*item(all, "Part of the Day")->menu(), "Where Its Footage Is")));

    // A row outside the selection has the menu to itself.
    shown.select({1, 2});
    QMenu outside;
    view.fillMenu(outside, 3);
    EXPECT_NE(item(outside, "Remove Moment"), nullptr);
    // Rings alone has no picks to make stacks from.
    EXPECT_FALSE(item(outside, "Make Stacks From This Row")->isEnabled());

    QMenu pair;
    view.fillMenu(pair, 1);
    const QMenu& selects = *item(pair, "Selects Each")->menu();
    EXPECT_EQ(titles(selects), (std::vector<QString>{"1", "2", "3", "4", "6", "8", "12"}));
    // The rows disagree on the count, so 2 and 6 are both shown as mixed and neither is checked.
    for (const QAction* count : selects.actions()) {
        const bool mixed = count->text() == "2" || count->text() == "6";
        EXPECT_EQ(isMixed(*count), mixed) << count->text().toStdString();
        EXPECT_FALSE(count->isChecked()) << count->text().toStdString();
    }
    // One choice in the menu reaches both selected rows in a single call, as whole moments in the
    // order of the rows.
    item(*item(pair, "Angles")->menu(), "Every Angle")->trigger();
    ASSERT_EQ(settings.size(), 1U);
    ASSERT_EQ(settings[0].size(), 2U);
    EXPECT_EQ(settings[0][0].key, "a");
    EXPECT_EQ(settings[0][1].key, "b");
    for (const Moment& moment : settings[0]) EXPECT_EQ(moment.policy.angles, MomentPolicy::Pick::all);
    EXPECT_EQ(settings[0][1].policy.limit, 2) << "the other settings stay";

    // Including the mixed pair brings only the left-out row back.
    item(pair, "Include in Make Stacks")->trigger();
    // Toast has no picks and is included all the same: the menu allows what a click on the box
    // does not.
    EXPECT_TRUE(shown.checked(1) && shown.checked(2));
}

TEST(CoverageRowMenu, PartsOfTheDayAreChosenAndSuggestionRowsHaveTheirOwnItems) {
    ShownSheet shown;
    CoverageView& view = shown.view;
    const std::vector<Chapter> day{{"ceremony", "Ceremony", {}, {}, 3}, {"party", "Party", {}, {}, 2}};
    view.setSheet(sheetOf(1, {row("a", "Vows", {3}, "ceremony")}, day),
                  std::vector{suggestion(RejectReason::black, 7, 1)});
    std::vector<Moment> set;
    view.actions.onSetMoments = [&](const std::vector<Moment>& moments) { set = moments; };
    QMenu menu;
    view.fillMenu(menu, 1);
    const QMenu& parts = *item(menu, "Part of the Day")->menu();
    EXPECT_EQ(titles(parts), (std::vector<QString>{"Ceremony", "Party", "-", "Where Its Footage Is"}));
    // The footage places the row in the ceremony, so that part is checked along with the item that
    // leaves the choice to the footage.
    EXPECT_TRUE(item(parts, "Ceremony")->isChecked());
    EXPECT_TRUE(item(parts, "Where Its Footage Is")->isChecked()) << "the moment itself names no part";
    item(parts, "Party")->trigger();
    ASSERT_EQ(set.size(), 1U);
    // The moment is given the chapter's key, not the title shown in the menu.
    EXPECT_EQ(set[0].chapter, "party");

    std::vector<std::size_t> rejected;
    view.actions.onRejectSuggested = [&](const std::vector<Suggestion>& shots) { rejected.push_back(shots.size()); };
    QMenu group;
    // Rows are 0 heading, 1 Vows, 2 heading, 3 the black frame.
    view.fillMenu(group, 3);
    EXPECT_EQ(titles(group), (std::vector<QString>{"Show Shots in Cull", "Reject All"}));
    item(group, "Reject All")->trigger();
    EXPECT_EQ(rejected, std::vector<std::size_t>{1});
    QMenu heading;
    view.fillMenu(heading, 0);
    EXPECT_TRUE(heading.isEmpty());
}

TEST(CoverageSheet, EditAsListSwapsTheSheetForTheEditorAndBack) {
    ShownSheet shown;
    CoverageView& view = shown.view;
    int asked = 0;
    std::vector<QString> done;
    view.actions.onEditList = [&] { ++asked; };
    view.actions.onListDone = [&](const QString& text) { done.push_back(text); };
    QTest::mouseClick(view.editList, Qt::LeftButton);
    // The button just asks through onEditList; the editor appears when showEditor is called with
    // the text.
    EXPECT_EQ(asked, 1);

    view.showEditor("Ceremony:\n- Vows");
    EXPECT_FALSE(view.editor->isHidden());
    EXPECT_TRUE(view.table->isHidden());
    EXPECT_TRUE(view.addField->isVisibleTo(&view) == false);
    // Ctrl+Return hands the text to onListDone and does not close the editor; Escape closes it
    // below.
    QTest::keyClick(view.editor->textView, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(done, std::vector<QString>{"Ceremony:\n- Vows"});
    EXPECT_FALSE(view.editor->isHidden()) << "done leaves the editor up until the list is applied";
    QTest::keyClick(view.editor->textView, Qt::Key_Escape);
    EXPECT_TRUE(view.editor->isHidden());
    EXPECT_FALSE(view.table->isHidden());
    // The keyboard goes back to the table, so its keys work again without a click.
    EXPECT_TRUE(view.table->hasFocus());
}

TEST(CoverageSheet, TheAskBarOnlyTellsTheAnswer) {
    CoverageView view;
    std::vector<bool> answers;
    view.actions.onAnswerAsk = [&](bool answer) { answers.push_back(answer); };
    // The window itself is never shown, so the bar is not visible on screen. show() still clears
    // its hidden state, which is what isHidden reports below.
    view.ask->show();
    QTest::mouseClick(view.askYes, Qt::LeftButton);
    QTest::mouseClick(view.askNo, Qt::LeftButton);
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    // Both answers have been given and the bar is still up: hiding it is left to whoever handles
    // onAnswerAsk.
    EXPECT_FALSE(view.ask->isHidden());
    EXPECT_EQ(view.askLabel->accessibleName(), "Make stacks when indexing finishes?");
}

} // namespace
} // namespace tarnix
