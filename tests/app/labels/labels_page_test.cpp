/*
 * Drives the labels page through its own widgets and checks both what it displays and what it
 * reports back. A test hands the page a vocabulary, match counts, a shot total and a project's own
 * choices through update, and where it needs gaps it adds them afterwards with showGaps. It then
 * looks rows up by model index, turns them into nodes and reads the texts and colours filled in
 * from those. Hooks are set to lambdas that copy their arguments into local vectors, so a click
 * can be judged by what was recorded. Tests that click inside the outline first put the page in an
 * active window, because row rectangles and focus depend on it; several others use the model
 * alone.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <vector>

#include "app/english_locale.h"
#include "app/kit/theme.h"
#include "app/labels/banner.h"
#include "app/labels/label_composer.h"
#include "app/labels/label_rows.h"
#include "labels_fixture.h"
#include "support/patience.h"

namespace tarnix {
namespace {

using testing::coreLabels;
using testing::groupIndex;
using testing::labelIndex;
using testing::overrideRow;
using testing::ownLabel;

// Computed during static initialisation, before any test runs, so LabelPack::core() has to be
// usable that early. The cast to int keeps sums such as coreWords + 3 - 2 signed and fits
// QString::arg.
const int coreWords = int(LabelPack::core().labels.size());

// A page on screen, big enough to show its rows, with its window active.
struct ShownPage {
    // Must stay declared before view: members are initialised in declaration order, and view is
    // bound to what this page returns.
    LabelsController page;
    QWidget& view = page.view();

    // Size comes before show so that the rows are laid out at 1000 by 900 from the start. The
    // result of the wait is dropped because a gtest ASSERT cannot be used in a constructor; a
    // window that never activates shows up later as a failed focus or click expectation.
    ShownPage() {
        view.resize(1000, 900);
        view.show();
        QApplication::setActiveWindow(&view);
        (void)QTest::qWaitForWindowActive(&view, testing::patienceMs);
    }

    QPoint centreOf(const QRect& rect) const { return rect.center(); }
    // The point is in the outline viewport's coordinates, the same ones visualRect returns, so a
    // row's rectangle can be used without mapping. It goes stale once the outline scrolls, which
    // is why callers scroll first and measure afterwards.
    void click(const QPoint& point, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(page.outline->viewport(), button, {}, point);
    }
    // Aims at the prompt rather than the middle of the row, which keeps clear of the box and title
    // that act as the switch.
    void doubleClick(const QModelIndex& index) {
        page.outline->scrollTo(index);
        QTest::mouseDClick(page.outline->viewport(), Qt::LeftButton, {},
                           testing::rowLayout(page, index).prompt.center());
    }
    // The menu a right click there opens; empty when none opens.
    QStringList rightClick(const QModelIndex& index) {
        page.outline->scrollTo(index);
        const QPoint point = page.outline->visualRect(index).center();
        // The event is built by hand because a simulated right mouse press does not by itself
        // produce a context menu event on every platform. sendEvent delivers it synchronously, so
        // the menu's visibility can be read on the next lines without waiting.
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, page.outline->viewport()->mapToGlobal(point));
        QApplication::sendEvent(page.outline->viewport(), &event);
        QStringList titles;
        // The titles are read only while the menu is visible. Otherwise a row that opens no menu
        // would return the actions left over from an earlier right click.
        if (page.menu->isVisible())
            for (QAction* item : page.menu->actions()) titles << (item->isSeparator() ? "-" : item->text());
        // Hidden again so that the next call starts from a closed menu and its visibility check
        // means something.
        page.menu->hide();
        return titles;
    }
};

// Builds a gap's data from plain values. The two lists are taken by value and moved on, and
// leaving them out gives a cluster with neither context nor nearest words.
UnnamedGroup cluster(std::int64_t shot, std::int64_t size, std::vector<std::string> context = {},
                     std::vector<std::string> nearest = {}) {
    return UnnamedGroup{ShotID{shot}, size, std::move(context), std::move(nearest)};
}

TEST(LabelsPage, CoreLabelsAloneShowEveryCategoryOpenUnderItsHeading) {
    ShownPage shown;
    LabelsController& page = shown.page;
    page.update({}, {}, 0, {});
    const QAbstractItemModel& model = *page.outline->model();
    // Fatal on failure, since the loop below uses the row number to index LabelCategory::all().
    // The loop also fixes that headings come in the order of that list.
    ASSERT_EQ(model.rowCount(), 4);
    for (int row = 0; row < 4; ++row) {
        const QModelIndex group = model.index(row, 0);
        const LabelCategory& category = LabelCategory::all()[std::size_t(row)];
        EXPECT_EQ(page.groupRow(*page.nodeAt(group)).name.text.toStdString(), category.name);
        EXPECT_EQ(page.groupRow(*page.nodeAt(group)).key.text.toStdString(), category.attribute + ":");
        EXPECT_EQ(model.rowCount(group), coreLabels(category.attribute)) << category.name;
        EXPECT_TRUE(page.outline->isExpanded(group)) << category.name;
    }
    EXPECT_EQ(page.summary->text(), QString("%1 words").arg(coreWords));
    // An invalid index is the outline's way of saying that no heading is pinned.
    EXPECT_EQ(page.outline->floatingGroup(), QModelIndex()) << "nothing scrolled, nothing pinned";

    // Whatever the user folded opens again with the next update.
    page.outline->collapse(model.index(0, 0));
    // Passing the same empty data again shows that the update itself reopens the groups, not some
    // change in the labels.
    page.update({}, {}, 0, {});
    EXPECT_TRUE(page.outline->isExpanded(model.index(0, 0)));

    // Scrolled into the subjects, their heading stays pinned on top.
    page.outline->scrollTo(labelIndex(page, "subject", "sky"), QAbstractItemView::PositionAtTop);
    EXPECT_EQ(page.outline->floatingGroup(), model.index(0, 0));
}

// A heading is drawn inside its own row: below it the first label's row
// paints over whatever runs past.
TEST(LabelsPage, AHeadingIsDrawnInsideItsRow) {
    ShownPage shown;
    LabelsController& page = shown.page;
    page.update({}, {}, 0, {});
    const QModelIndex subject = groupIndex(page, "subject");
    // Fatal because the rest is built on it: the heading is painted into a rectangle 30 pixels
    // high, and anything from y = 30 down counts as overflow.
    ASSERT_EQ(page.outline->visualRect(subject).height(), 30);
    // Twice the row's height, which leaves 30 empty pixel lines under the heading to catch what
    // runs past it.
    QImage drawn(600, 60, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so without this fill the count below could find ink
    // that nobody drew.
    drawn.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read; an image should not be
        // inspected while a painter is still active on it.
        QPainter painter(&drawn);
        page.outline->delegate->paintGroup(painter, QRect(0, 0, 600, 30), subject);
    }
    int inkBelow = 0;
    for (int y = 30; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) inkBelow += qAlpha(drawn.pixel(x, y)) != 0 ? 1 : 0;
    EXPECT_EQ(inkBelow, 0) << "the heading runs past its row";
}

TEST(LabelsPage, OwnLabelsCountInTheSummaryAndLeadTheirCategory) {
    LabelsController page;
    LabelVocabulary vocabulary;
    // Two kinds of row are mixed here: ownLabel makes a word of the user's, while overrideRow only
    // changes a shipped one. Groom and beach are switched off, one of each kind, so that the
    // summary has to subtract both.
    vocabulary.rows = {ownLabel(1, "subject", "bride", "a bride"), ownLabel(2, "subject", "groom", "a groom", false),
                       ownLabel(3, "setting", "barn", "a barn"), overrideRow(4, "setting", "beach", false)};
    page.update(vocabulary, {}, 0, {});
    // Three of the user's own, the switched-off groom among them; the
    // beach and the groom are off.
    EXPECT_EQ(page.summary->text(), QString("%1 words, 3 of your own").arg(coreWords + 3 - 2));
    const QAbstractItemModel& model = *page.outline->model();
    const QModelIndex subjects = groupIndex(page, "subject");
    // The user's labels come ahead of the shipped ones, and groom keeps its place among them
    // although it is off. The first shipped subject therefore moves to row 2.
    EXPECT_EQ(page.nodeAt(model.index(0, 0, subjects))->definition->value, "bride");
    EXPECT_EQ(page.nodeAt(model.index(1, 0, subjects))->definition->value, "groom");
    EXPECT_EQ(page.nodeAt(model.index(2, 0, subjects))->definition->value, LabelPack::core().labels.front().value);
    EXPECT_EQ(page.nodeAt(model.index(0, 0, groupIndex(page, "setting")))->definition->value, "barn");
    // A shipped label the user only switched off keeps its own prompt.
    const LabelsController::Node& beach = *page.nodeAt(labelIndex(page, "setting", "beach"));
    EXPECT_FALSE(beach.definition->enabled);
    EXPECT_EQ(beach.prompt, "a beach");

    // With only an override left, the summary drops its second half altogether: switching off a
    // shipped word does not make it one of the user's own.
    vocabulary.rows = {overrideRow(4, "setting", "beach", false)};
    page.update(vocabulary, {}, 0, {});
    EXPECT_EQ(page.summary->text(), QString("%1 words").arg(coreWords - 1));
}

TEST(LabelsPage, GroupHeadingsCountTheirLabelsNotTheirGaps) {
    LabelsController page;
    struct Case {
        const char* attribute;
        const char* expected;
    };
    for (const Case& c :
         {Case{"subject", "2 of 3 on · up to 3 per shot"}, Case{"setting", "2 of 3 on · one per shot"}}) {
        // The group is assembled by hand rather than through update, so the heading text is shown
        // to come from the node's category and children alone.
        LabelsController::Node group;
        group.category = *LabelCategory::named(c.attribute);
        // Children 0 to 2 are labels and 3 to 6 are gaps. Only label 1 is off, which gives 2 of 3
        // on; counting the gaps would make it 3 of 7 or more.
        for (int k = 0; k < 7; ++k) {
            auto child = std::make_unique<LabelsController::Node>();
            child->category = group.category;
            if (k < 3)
                child->definition = ownLabel(k, c.attribute, "word" + std::to_string(k), "p", k != 1);
            else
                child->unnamed = cluster(k, 9);
            group.children.push_back(std::move(child));
        }
        EXPECT_EQ(page.groupRow(group).meta.text, QString::fromUtf8(c.expected)) << c.attribute;
    }

    // On the page: the gaps follow the settings' labels and count for
    // nothing; gaps of an attribute that is no category are left out.
    LabelVocabulary vocabulary;
    vocabulary.rows = {overrideRow(4, "setting", "beach", false)};
    page.update(vocabulary, {}, 0, {});
    // Four clusters belong to a real category and one to mood, so the page has to sort them by
    // attribute and drop what it has no group for.
    page.showGaps(
        {{"setting", {cluster(1, 12), cluster(2, 10), cluster(3, 9), cluster(4, 8)}}, {"mood", {cluster(5, 30)}}});
    const QModelIndex settings = groupIndex(page, "setting");
    const int labels = coreLabels("setting");
    EXPECT_EQ(page.groupRow(*page.nodeAt(settings)).meta.text,
              QString::fromUtf8("%1 of %2 on · one per shot").arg(labels - 1).arg(labels));
    // Guards the next line: with exactly four gaps appended, row number labels is the first one
    // after the last label.
    ASSERT_EQ(page.outline->model()->rowCount(settings), labels + 4);
    EXPECT_TRUE(page.nodeAt(page.outline->model()->index(labels, 0, settings))->isGap());
    // Still the four categories, so the mood cluster did not bring a heading of its own.
    EXPECT_EQ(page.outline->model()->rowCount(), 4);
}

TEST(LabelsPage, LabelRowsOfAFiveHundredShotStudio) {
    // Lives until the end of the test because the expected texts group their digits, as in 1,234,
    // and that depends on the locale.
    const testing::English english;
    struct Case {
        bool enabled;
        std::int64_t count;
        std::int64_t total;
        // Kept apart from the text because an enabled row's note can carry text and a tooltip
        // while it stays hidden, as with 349 of 500.
        bool noteShown;
        const char* note;
        const char* noteTip;
        const char* countText;
    };
    const char* nothing = "Nothing matches it. Reword it, make it less strict, or switch it off.";
    // The cases sit on the edges. 350 of 500 is exactly 70% and shows the warning; 349 of 500 is
    // 69.8%, stays hidden and reads 69%, so the percentage is cut off, not rounded, just as 1234
    // of 1300, 94.9%, reads 94%. With a total of 0 a count of 0 says nothing about the label, so
    // no warning appears. A switched-off label shows off in place of its count and has no note at
    // all, whether it matched 0 or 490.
    const Case cases[] = {
        {true, 0, 500, true, "matches nothing", nothing, "0"},
        {true, 350, 500, true, "on nearly everything", "On 70% of your shots. Filtering by it barely narrows anything.",
         "350"},
        {true, 349, 500, false, "on nearly everything",
         "On 69% of your shots. Filtering by it barely narrows anything.", "349"},
        {true, 0, 0, false, "matches nothing", nothing, "0"},
        {true, 1234, 1300, true, "on nearly everything",
         "On 94% of your shots. Filtering by it barely narrows anything.", "1,234"},
        {false, 0, 500, false, "", "", "off"},
        {false, 490, 500, false, "", "", "off"},
    };
    // A copy, since the loop flips its enabled flag and the shipped pack is used by other tests
    // too.
    LabelDefinition shipped = LabelPack::core().labels.back();
    for (const Case& c : cases) {
        shipped.enabled = c.enabled;
        LabelRow row;
        row.fill(shipped, c.count, c.total, "people dancing", false);
        const std::string where = std::to_string(c.count) + " of " + std::to_string(c.total);
        EXPECT_EQ(row.note.shown, c.noteShown) << where;
        EXPECT_EQ(row.note.text.toStdString(), c.note) << where;
        EXPECT_EQ(row.note.tooltip.toStdString(), c.noteTip) << where;
        EXPECT_EQ(row.count.text.toStdString(), c.countText) << where;
        // A warning, in the warning colour also when no label can match for
        // want of a picture model.
        if (c.noteShown) {
            EXPECT_EQ(row.note.colour, QColor::fromRgbF(1.0f, 0.42f, 0.37f)) << where;
        }
        const QColor dim = Theme::tertiary().resolve();
        // Comparing two booleans checks both directions at once: a switched-off row must be dim,
        // and an enabled one must not be.
        EXPECT_EQ(row.count.colour == dim, !c.enabled) << where;
        EXPECT_EQ(row.check.colour == dim, !c.enabled) << where;
        EXPECT_EQ(row.prompt.colour == dim, !c.enabled) << where;
    }

    // Shipped and own labels tell themselves apart.
    LabelRow pack;
    // The count of 3 in 500 lies well away from both warnings, which leaves only the differences
    // between shipped and own: the mark, the tooltip and the font weight.
    pack.fill(LabelPack::core().labels.back(), 3, 500, "people dancing", false);
    EXPECT_FALSE(pack.mine.shown);
    EXPECT_EQ(pack.tooltip, "Double-click to change how strict it is.");
    EXPECT_EQ(pack.check.font.weight(), Theme::bodyFont().weight());
    LabelRow own;
    own.fill(ownLabel(1, "subject", "bride", "a bride"), 3, 500, "a bride", false);
    EXPECT_TRUE(own.mine.shown);
    EXPECT_EQ(own.mine.text, "yours");
    EXPECT_EQ(own.mine.colour, Theme::accent().resolve());
    EXPECT_EQ(own.tooltip, "Double-click to edit.");
    EXPECT_EQ(own.check.font.weight(), Theme::emphasisFont().weight());

    // Selected in the focused outline, the row turns white; let go, it
    // takes its colours back.
    own.recolour(true);
    EXPECT_EQ(own.count.colour, QColor(Qt::white));
    // QColor stores alpha as an integer, so 0.85 may come back slightly off and needs a tolerance.
    EXPECT_NEAR(own.prompt.colour.alphaF(), 0.85, 0.01);
    own.recolour(false);
    EXPECT_EQ(own.prompt.colour, Theme::secondary().resolve());
    EXPECT_EQ(own.mine.colour, Theme::accent().resolve());

    // The page fills its rows from the counts and the total.
    LabelsController page;
    // Counts are looked up by attribute and value together. Dancing gets its 350 of 500, while dog
    // has no entry and is treated as matching 0 shots. The entry for mood belongs to no category
    // and must do no harm.
    page.update({}, {{labelKey("activity", "dancing"), 350}, {labelKey("mood", "calm"), 9}}, 500, {});
    const LabelRow dancing = page.labelRow(*page.nodeAt(labelIndex(page, "activity", "dancing")));
    EXPECT_EQ(dancing.note.text, "on nearly everything");
    EXPECT_TRUE(dancing.note.shown);
    EXPECT_EQ(dancing.count.text, "350");
    EXPECT_EQ(page.labelRow(*page.nodeAt(labelIndex(page, "subject", "dog"))).note.text, "matches nothing");
}

TEST(LabelsPage, AClickOnTheSwitchTogglesAndOnThePromptSelects) {
    ShownPage shown;
    LabelsController& page = shown.page;
    LabelVocabulary vocabulary;
    vocabulary.rows = {ownLabel(1, "subject", "bride", "a bride")};
    page.update(vocabulary, {}, 500, {});
    std::vector<std::pair<LabelDefinition, bool>> shipped;
    std::vector<std::pair<LabelDefinition, bool>> custom;
    page.hooks.onToggleShipped = [&](const LabelDefinition& label, bool on) { shipped.emplace_back(label, on); };
    page.hooks.onToggleCustom = [&](const LabelDefinition& label, bool on) { custom.emplace_back(label, on); };
    // Showing the page selects its first label, so the selection is cleared to let the checks
    // below see only what the clicks do.
    page.outline->selectionModel()->clearSelection();

    const QModelIndex dancing = labelIndex(page, "activity", "dancing");
    page.outline->scrollTo(dancing);
    // The hook receives the wanted new state, not the current one: dancing is on, so a click on
    // its box reports false.
    shown.click(testing::rowLayout(page, dancing).box.center());
    ASSERT_EQ(shipped.size(), 1U);
    EXPECT_EQ(shipped[0].first.value, "dancing");
    EXPECT_FALSE(shipped[0].second) << "an enabled label is switched off";
    EXPECT_FALSE(page.outline->selectionModel()->isSelected(dancing)) << "the switch does not select";

    shown.click(testing::rowLayout(page, dancing).prompt.center());
    EXPECT_TRUE(page.outline->selectionModel()->isSelected(dancing));
    // The size is unchanged, so the click on the prompt selected the row without toggling it a
    // second time.
    EXPECT_EQ(shipped.size(), 1U);

    const QModelIndex bride = labelIndex(page, "subject", "bride");
    page.outline->scrollTo(bride);
    // The title belongs to the switch as well as the box. Bride is the user's own label, so the
    // report arrives at onToggleCustom and not at onToggleShipped.
    shown.click(testing::rowLayout(page, bride).title.center());
    ASSERT_EQ(custom.size(), 1U);
    EXPECT_EQ(custom[0].first.value, "bride");

    // Group and gap rows cannot be chosen.
    shown.click(page.outline->visualRect(groupIndex(page, "subject")).center());
    EXPECT_FALSE(page.outline->selectionModel()->isSelected(groupIndex(page, "subject")));
}

TEST(LabelsPage, ShowingThePageFocusesTheOutlineOnItsFirstLabel) {
    // Filled before it is shown, the reverse of ShownPage, because the first label must already
    // exist when the page appears for it to be selected.
    LabelsController page;
    page.update({}, {}, 0, {});
    page.view().resize(1000, 900);
    page.view().show();
    QApplication::setActiveWindow(&page.view());
    // Fatal here, since hasFocus can only be true inside an active window and would otherwise fail
    // for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page.view(), testing::patienceMs));
    // Row 0 of the outline is a heading, which cannot be selected, so the expected row is that
    // heading's first child.
    const QModelIndex first = page.outline->model()->index(0, 0, page.outline->model()->index(0, 0));
    EXPECT_TRUE(page.outline->selectionModel()->isSelected(first));
    EXPECT_TRUE(page.outline->hasFocus());
}

TEST(LabelsPage, RightClickMenusOfferWhatEachLabelAllows) {
    ShownPage shown;
    LabelsController& page = shown.page;
    LabelVocabulary vocabulary;
    vocabulary.rows = {ownLabel(1, "subject", "bride", "a bride"), overrideRow(2, "setting", "beach", false)};
    page.update(vocabulary, {}, 0, {});
    page.showGaps({{"setting", {cluster(9, 12)}}});
    std::vector<LabelDefinition> deleted;
    std::vector<std::pair<LabelDefinition, bool>> toggled;
    page.hooks.onDelete = [&](const LabelDefinition& label) { deleted.push_back(label); };
    page.hooks.onToggleShipped = [&](const LabelDefinition& label, bool on) { toggled.emplace_back(label, on); };

    EXPECT_EQ(shown.rightClick(labelIndex(page, "activity", "dancing")),
              QStringList{QString::fromUtf8("Turn Off “dancing”")});
    EXPECT_EQ(shown.rightClick(labelIndex(page, "setting", "beach")),
              QStringList{QString::fromUtf8("Turn On “beach”")});
    // Called directly after the menu was hidden: the page still knows that beach was the row
    // clicked last, and since beach is off it asks for true.
    page.toggleClicked();
    ASSERT_EQ(toggled.size(), 1U);
    EXPECT_TRUE(toggled[0].second);
    EXPECT_EQ(shown.rightClick(labelIndex(page, "subject", "bride")),
              (QStringList{QString::fromUtf8("Turn Off “bride”"), QString::fromUtf8("Edit…"), "-", "Delete"}));
    EXPECT_TRUE(shown.rightClick(groupIndex(page, "subject")).isEmpty());
    const QModelIndex settings = groupIndex(page, "setting");
    // Gaps are appended after a category's labels, so with one cluster the last row is the gap.
    // The assertion below makes sure of it before the empty menu is taken as a result.
    const QModelIndex gap = page.outline->model()->index(page.outline->model()->rowCount(settings) - 1, 0, settings);
    ASSERT_TRUE(page.nodeAt(gap)->isGap());
    EXPECT_TRUE(shown.rightClick(gap).isEmpty());

    // The items act on the label clicked: Delete reports it, Edit… opens it.
    shown.rightClick(labelIndex(page, "subject", "bride"));
    // rightClick has already closed the menu, so its items are built afresh for bride before one
    // is triggered.
    page.menuNeedsUpdate();
    page.menu->actions().back()->trigger();
    ASSERT_EQ(deleted.size(), 1U);
    EXPECT_EQ(deleted[0].value, "bride");
    page.menuNeedsUpdate();
    // Positions follow the list checked above: 0 is the switch, 1 is Edit…, 2 the separator and 3
    // Delete. Bride can still be edited because the delete hook only records the label and leaves
    // the vocabulary as it was.
    page.menu->actions()[1]->trigger();
    EXPECT_EQ(page.composer->title->text(), QString::fromUtf8("Editing “bride”"));
    // An own label's prompt can be rewritten, unlike that of a shipped one, which is locked in the
    // composer.
    EXPECT_TRUE(page.composer->prompt->isEnabled());
    EXPECT_EQ(page.composer->prompt->text(), "a bride");
}

TEST(LabelsPage, DoubleClickingALabelOpensItInTheComposer) {
    ShownPage shown;
    LabelsController& page = shown.page;
    LabelVocabulary vocabulary;
    // The user only made dancing stricter: its row carries no prompt.
    vocabulary.rows = {overrideRow(2, "activity", "dancing", true, 0.4f)};
    page.update(vocabulary, {}, 0, {});
    page.showGaps({{"setting", {cluster(9, 12)}}});
    std::vector<LabelDefinition> suggested;
    page.hooks.onSuggest = [&](const LabelDefinition& label) { suggested.push_back(label); };

    // Neither a heading nor a gap opens for editing, so after both double clicks the composer
    // still says New label and no suggestion has been asked for.
    shown.doubleClick(groupIndex(page, "subject"));
    const QModelIndex settings = groupIndex(page, "setting");
    shown.doubleClick(page.outline->model()->index(page.outline->model()->rowCount(settings) - 1, 0, settings));
    EXPECT_EQ(page.composer->title->text(), "New label");
    EXPECT_TRUE(suggested.empty());

    shown.doubleClick(labelIndex(page, "activity", "dancing"));
    LabelComposer& composer = *page.composer;
    EXPECT_EQ(composer.title->text(), QString::fromUtf8("Editing “dancing”"));
    EXPECT_EQ(composer.prompt->text(), "people dancing") << "the shipped label's prompt";
    // What a shipped label is called and what it looks for are fixed; only its strictness can be
    // changed, so that control takes the focus.
    EXPECT_FALSE(composer.category->isEnabled());
    EXPECT_FALSE(composer.name->isEnabled());
    EXPECT_FALSE(composer.prompt->isEnabled());
    EXPECT_TRUE(composer.strictness->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), composer.strictness);
    // The slider counts in thousandths, so the override's 0.4 stands at 400.
    EXPECT_EQ(composer.strictness->value(), 400);
    EXPECT_EQ(composer.save->text(), "Save");
    EXPECT_TRUE(composer.save->isEnabled());
    EXPECT_FALSE(composer.cancel->isHidden());
    ASSERT_EQ(suggested.size(), 1U);
    EXPECT_EQ(suggested[0].value, "dancing");
    // The label handed to the hook already has the shipped prompt filled in, although the override
    // row carried none.
    EXPECT_EQ(suggested[0].prompt, "people dancing");
}

TEST(LabelsPage, TheScopePopUpNamesTheProjectAndTheBoxesFollowTheScope) {
    LabelsController page;
    std::vector<std::optional<ProjectID>> scopes;
    page.hooks.onScope = [&](std::optional<ProjectID> project) { scopes.push_back(project); };
    std::vector<std::set<std::string>> reported;
    page.hooks.onPacks = [&](const std::set<std::string>& packs) { reported.push_back(packs); };
    const auto items = [&] {
        QStringList titles;
        for (int k = 0; k < page.scope->count(); ++k) titles << page.scope->itemText(k);
        return titles;
    };
    // Both returns must have the same type for the lambda's return type to be deduced, hence the
    // cast on the null pointer. An unknown id would give null, and the callers use the result
    // without checking, so they may only ask for packs the page lists.
    const auto box = [&](const std::string& id) {
        for (const auto& [pack, check] : page.packs->boxes)
            if (pack.id == id) return check;
        return static_cast<QCheckBox*>(nullptr);
    };

    page.setProject(std::nullopt);
    EXPECT_EQ(items(), QStringList{"All Projects"});
    EXPECT_TRUE(page.scope->isHidden());

    page.setProject(LabelsController::ProjectRef{ProjectID{7}, "Wedding"});
    EXPECT_EQ(items(), (QStringList{"All Projects", "Wedding Only"}));
    EXPECT_FALSE(page.scope->isHidden());
    page.scope->setCurrentIndex(1);
    // QComboBox emits activated only when a user picks an item, not when setCurrentIndex is
    // called, so the signal is sent by hand. The page reports the project's id for item 1 and no
    // value for item 0.
    Q_EMIT page.scope->activated(1);
    ASSERT_EQ(scopes.size(), 1U);
    EXPECT_EQ(scopes[0], ProjectID{7});

    // The studio chose weddings, the project products.
    LabelVocabulary inForce;
    inForce.packs = {"product", "wedding"};
    // The first round sets the boxes through update, the second calls showGaps, which must leave
    // them as they were. Wedding is in force but not among the project's own packs, so it is
    // ticked and locked; product is the project's own and stays clickable.
    for (int round = 0; round < 2; ++round) {
        if (round == 0)
            page.update(inForce, {}, 0, LabelsController::Own{{"product"}, {}});
        else
            page.showGaps({});
        EXPECT_TRUE(box("wedding")->isChecked());
        EXPECT_FALSE(box("wedding")->isEnabled()) << "the studio's choice, seen from the project";
        EXPECT_TRUE(box("product")->isChecked());
        EXPECT_TRUE(box("product")->isEnabled());
        EXPECT_TRUE(box("interview")->isEnabled());
    }
    QTest::mouseClick(box("interview"), Qt::LeftButton);
    ASSERT_EQ(reported.size(), 1U);
    // The report holds the project's own packs plus the one just ticked. Wedding is left out
    // although its box is ticked, because it comes from the studio and must not be copied into the
    // project.
    EXPECT_EQ(reported[0], (std::set<std::string>{"interview", "product"}));
    EXPECT_EQ(box("product")->toolTip().toStdString(), LabelPack::named("product")->detail + " " +
                                                           std::to_string(LabelPack::named("product")->labels.size()) +
                                                           " words.");

    // The same project keeps its item; none falls back to the studio.
    page.setProject(LabelsController::ProjectRef{ProjectID{7}, "Wedding"});
    EXPECT_EQ(page.scope->currentIndex(), 1);
    page.scope->setCurrentIndex(0);
    Q_EMIT page.scope->activated(0);
    EXPECT_EQ(scopes.back(), std::nullopt);
    page.update(inForce, {}, 0, LabelsController::Own{{"product"}, {}});
    EXPECT_TRUE(box("wedding")->isEnabled()) << "every box can be clicked for the studio";
    // Puts the pop-up back on the project without reporting it, so the next call has to move the
    // selection itself when that item goes away.
    page.scope->setCurrentIndex(1);
    page.setProject(std::nullopt);
    EXPECT_EQ(page.scope->currentIndex(), 0);
    EXPECT_TRUE(page.scope->isHidden());
}

TEST(LabelsPage, GapRowsDescribeTheirClusterAndOfferItsShotsAndAName) {
    const testing::English english;
    struct Case {
        const char* attribute;
        UnnamedGroup group;
        const char* text;
    };
    // The text is made of up to three parts: the count, the context words and the nearest words. A
    // part whose list is empty disappears together with its separator, as the second and third
    // cases show.
    const Case cases[] = {
        {"setting", cluster(5, 12, {"beach", "sunset"}, {"dune 12%"}),
         "12 shots with no setting word  ·  beach · sunset  ·  nearest dune 12%"},
        {"framing", cluster(5, 7), "7 shots with no framing word"},
        {"subject", cluster(5, 1500, {}, {"dog 30%", "cat 22%"}),
         "1,500 shots with no subject word  ·  nearest dog 30%, cat 22%"},
    };
    for (const Case& c : cases) {
        GapRow row;
        row.fill(c.group.size, c.group.context, c.group.nearest, *LabelCategory::named(c.attribute));
        EXPECT_EQ(row.text.text, QString::fromUtf8(c.text));
    }

    ShownPage shown;
    LabelsController& page = shown.page;
    page.update({}, {}, 0, {});
    page.showGaps({{"setting", {cluster(44, 12, {"beach", "sunset"}, {"dune 12%"})}}});
    std::vector<ShotID> asked;
    page.hooks.onShow = [&](ShotID shot) { asked.push_back(shot); };
    const QModelIndex settings = groupIndex(page, "setting");
    const QModelIndex gap = page.outline->model()->index(page.outline->model()->rowCount(settings) - 1, 0, settings);
    page.outline->scrollTo(gap);
    const GapRow row = page.gapRow(*page.nodeAt(gap));
    // The row's layout is worked out again from its rectangle, narrowed by 8 pixels on either
    // side, to find where its two buttons lie. The clicks below land on them only while this inset
    // agrees with the one the outline uses.
    const GapRow::Layout placed = row.layout(page.outline->visualRect(gap).adjusted(8, 0, -8, 0));

    shown.click(placed.name.center());
    LabelComposer& composer = *page.composer;
    // Naming a gap starts a new label rather than an edit: the category is already chosen,
    // strictness stands at 300, or 0.3, the button says Add, and Cancel stays hidden.
    EXPECT_EQ(composer.title->text(), "Naming 12 shots");
    EXPECT_EQ(composer.category->currentText(), "Setting");
    EXPECT_EQ(composer.strictness->value(), 300);
    EXPECT_EQ(composer.save->text(), "Add");
    EXPECT_TRUE(composer.cancel->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), composer.name);

    shown.click(placed.show.center());
    ASSERT_EQ(asked.size(), 1U);
    // The gap passes on the shot its cluster was built with, 44, not its row number or its size of
    // 12.
    EXPECT_EQ(asked[0], ShotID{44});
}

TEST(LabelsPage, TheBannerShowsItsTitleAndOnlyADetailItHas) {
    LabelsController page;
    page.view().show();
    EXPECT_TRUE(page.banner->isHidden());
    page.banner->show("Choose what you shoot", "");
    EXPECT_FALSE(page.banner->isHidden());
    // isVisible is true only if the parents are shown too, whereas isHidden looks at the widget's
    // own state, so the page had to be shown first.
    EXPECT_TRUE(page.banner->isVisible());
    EXPECT_EQ(page.banner->title->text(), "Choose what you shoot");
    EXPECT_TRUE(page.banner->detail->isHidden());
    page.banner->show("Choose what you shoot", "Weddings add words for the ceremony.");
    EXPECT_FALSE(page.banner->detail->isHidden());
    // The view was never resized here, so these sizes come from the page's own layout, with the
    // banner and its detail taking up room above.
    EXPECT_GE(page.outline->height(), 320);
    EXPECT_GE(page.view().width(), 640);
}

} // namespace
} // namespace tarnix
