/*
 * Runs the browse area's people, words and best modes, mostly in an offscreen window with a
 * recording host in place of the real one. The mode tests replace the flow's commands with canned
 * answers, choose a mode with setBrowse, wait until the loading flag falls, and then read the
 * widgets and what the host was told. The WordsView and BestBar tests need no studio: they set
 * fields, call reload or setParts, and read rows and callbacks. Since loads end by way of the
 * event loop, an expectation put before the wait would see the old state.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include "app/browse/explore_strips.h"
#include "app/browse/words_view.h"
#include "app/search/results_grid_controller.h"
#include "browse_fixture.h"
#include "core/people/face_work.h"

namespace tarnix {
namespace {

using testing::localTime;

Person person(std::int64_t id, std::string name) {
    Person made;
    made.id = PersonID{id};
    made.name = std::move(name);
    return made;
}

// A person gets a row only with a count above zero: Cy has 0 and Di has no entry, so both are left
// out. Counts are looked up by the name in lower case, so "Bo" finds "bo" and its 6 comes first;
// the two people with 4 follow, the capital letter sorting before the small one.
TEST(PeopleMode, PeopleWithShotsHereByCountThenName) {
    PeopleFacts facts;
    facts.people = {person(1, "ana"), person(2, "Bo"), person(3, "Ana"), person(4, "Cy"), person(5, "Di")};
    facts.counts = {{"ana", 4}, {"bo", 6}, {"cy", 0}};
    std::vector<std::string> names;
    for (const auto& [shown, count] : ExploreFlow::peopleRows(facts)) names.push_back(shown.name);
    // Ana and ana share the key "ana" and so the count.
    EXPECT_EQ(names, (std::vector<std::string>{"Bo", "Ana", "ana"}));
}

// The name is put in lower case, and quoted only when it holds a space, so that the search takes
// both words as one name.
TEST(PeopleMode, WritesAQueryForThePickedPerson) {
    EXPECT_EQ(ExploreFlow::personQuery(person(1, "Ana")), "person:ana sort:oldest");
    EXPECT_EQ(ExploreFlow::personQuery(person(1, "Ana Lucia")), "person:\"ana lucia\" sort:oldest");
}

// People mode with faces on, its people and counts those the test gives.
struct PeopleBench : testing::BrowseBench {
    // The people command copies the facts under this mutex, but the tests fill them without it.
    // They must do so before openPeople starts a load.
    std::mutex mutex;
    PeopleFacts facts;

    PeopleBench() {
        flow.commands.people = [this](Studio&, ProjectID) {
            const std::lock_guard lock(mutex);
            return facts;
        };
        flow.commands.facesEnabled = [](Studio&) { return true; };
    }
    void openPeople() {
        // Choosing the mode starts the load, so the facts have to be in place by now. Only after
        // loading has ended and the remaining events are settled do the strip's buttons and texts
        // match them.
        flow.setBrowse(Browse::people);
        EXPECT_TRUE(testing::processEventsUntil([&] { return !explore.loading; }));
        settle();
    }
};

// The strip over a real studio whose faces are off; the button is clicked
// where it shows in the window, as a person's click lands on whatever lies
// on top there.
TEST(PeopleMode, FacesOffOffersToFindThemAndTheButtonTurnsThemOn) {
    testing::BrowseBench shown;
    // Faces are switched off on the studio's own thread and before people mode is chosen, so that
    // the first load already finds them off.
    shown.service.thread.run([&] { setFacesEnabled(*shown.service.studio, false, false); });
    shown.flow.setBrowse(Browse::people);
    ASSERT_TRUE(testing::processEventsUntil([&] { return !shown.explore.loading; }));
    shown.settle();
    PeopleStrip& strip = *shown.explore.people;
    EXPECT_EQ(strip.empty->text(), "Faces are off.");
    ASSERT_TRUE(strip.turnOn->isVisible());
    EXPECT_EQ(strip.turnOn->text(), "Find Faces in This Footage");

    QWidget& window = *strip.window();
    const QPoint centre = strip.turnOn->mapTo(&window, strip.turnOn->rect().center());
    EXPECT_EQ(window.childAt(centre), strip.turnOn) << "something lies over the button";
    // The click goes to the native window with a position, which leaves it to Qt to find the
    // receiver. A click sent to the button itself would arrive even with another widget covering
    // it.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centre);
    // Loading is already false before the click takes effect, so waiting for that alone could end
    // at once. The status text shows that the click was handled, and the flag that the reload
    // after it is over.
    ASSERT_TRUE(testing::processEventsUntil([&] {
        return shown.host.status() == "Finding faces in this footage…" && !shown.explore.loading;
    })) << "the status says "
        << shown.host.status().toStdString();
    shown.settle();
    // Asks the studio itself, since the strip's text alone would not prove that the setting was
    // stored.
    EXPECT_TRUE(shown.service.thread.run([&] { return facesEnabled(*shown.service.studio); }));
    EXPECT_EQ(strip.empty->text(), "Nobody has a name yet. Name people in Library › People.");
    EXPECT_FALSE(strip.turnOn->isVisible());
}

TEST(PeopleMode, EmptyTextsSayWhyNobodyShows) {
    PeopleBench shown;
    // Ana has a name but no count, so the strip stays without rows for another reason than having
    // no named people, and its text must differ from the one for that case. With faces on there is
    // nothing to turn on either.
    shown.facts.people = {person(1, "Ana")};
    shown.openPeople();
    EXPECT_EQ(shown.explore.people->empty->text(), "Nobody named has been found in this project's footage yet.");
    EXPECT_FALSE(shown.explore.people->turnOn->isVisible());
}

TEST(PeopleMode, PickingAPersonSearchesForThem) {
    PeopleBench shown;
    shown.facts.people = {person(1, "Ana Lucia"), person(2, "Bo")};
    // Bo's 3 beats Ana Lucia's 1, so the buttons stand in the opposite order to the people: button
    // 0 is Bo and button 1 is Ana Lucia, who has the ID 1.
    shown.facts.counts = {{"ana lucia", 1}, {"bo", 3}};
    shown.openPeople();
    PeopleStrip& strip = *shown.explore.people;
    ASSERT_EQ(strip.buttons().size(), 2u);
    EXPECT_TRUE(strip.buttons()[0]->text().startsWith("Bo\n"));
    EXPECT_EQ(strip.buttons()[1]->accessibleName(), "Ana Lucia, 1 shots");
    // Opening the mode may have run searches of its own, so the click is measured against the
    // number so far: it must add exactly one.
    const std::size_t before = shown.host.searched.size();
    QTest::mouseClick(strip.buttons()[1], Qt::LeftButton);
    shown.settle();
    EXPECT_EQ(shown.host.query, "person:\"ana lucia\" sort:oldest");
    ASSERT_EQ(shown.host.searched.size(), before + 1);
    EXPECT_EQ(shown.host.searched.back(), "person:\"ana lucia\" sort:oldest");
    EXPECT_EQ(strip.chosen, PersonID{1});
}

// Makes a line whose shot has the same number as its clip, so a test can tell from a shot's ID
// which clip it came from. Range, words and speaker keep their defaults until a test sets them.
SpokenLine line(std::int64_t clip, std::string text, std::optional<Date> at = std::nullopt) {
    SpokenLine made;
    made.clip = ClipID{clip};
    made.shot = ShotID{clip};
    made.text = std::move(text);
    made.at = at;
    return made;
}

SpokenPassage passage(std::optional<Date> start, std::vector<SpokenLine> lines,
                      std::vector<std::string> speakers = {}) {
    return SpokenPassage{start, start, std::move(speakers), std::move(lines)};
}

// Gives one text per passage row and skips the lines, so index 1 is the second passage's header,
// not the view's second row.
std::vector<QString> headers(const WordsView& view) {
    std::vector<QString> texts;
    for (const WordsView::Row& row : view.rows())
        if (const auto* header = std::get_if<WordsView::PassageRow>(&row)) texts.push_back(view.headerText(*header));
    return texts;
}

std::vector<std::string> lineTexts(const WordsView& view) {
    std::vector<std::string> texts;
    for (const WordsView::Row& row : view.rows())
        if (const auto* shown = std::get_if<WordsView::LineRow>(&row)) texts.push_back(shown->line.text);
    return texts;
}

TEST(WordsView, AFindingKeepsLinesHoldingEveryWord) {
    WordsView view;
    view.passages = {passage(localTime(10, 0), {line(1, "The gold RINGS"), line(1, "a ring"), line(1, "goldringer")}),
                     passage(localTime(11, 0), {line(2, "nothing here")})};
    view.emptyText = "Nothing has been transcribed in this project yet.";
    // The words may come in either order, in any case and inside longer words: "goldringer" holds
    // both, while "a ring" lacks "gold". The second passage keeps no line.
    view.finding = "ring gold";
    view.reload();
    EXPECT_EQ(lineTexts(view), (std::vector<std::string>{"The gold RINGS", "goldringer"}));
    EXPECT_TRUE(view.empty->isHidden());

    // No line holds "silver", so even the headers go, and the text for an empty view quotes what
    // was looked for.
    view.finding = "ring silver";
    view.reload();
    EXPECT_TRUE(view.rows().empty());
    EXPECT_EQ(view.empty->text(), "Nothing said matches “ring silver”.");
    EXPECT_FALSE(view.empty->isHidden());

    // Spaces alone count as no finding at all, so the three lines of the first passage and the one
    // of the second come back.
    view.finding = "   ";
    view.reload();
    EXPECT_EQ(lineTexts(view).size(), 4u);

    // With no passages at all, the given emptyText wins over the text about matches, even though a
    // finding is set.
    view.passages.clear();
    view.finding = "ring";
    view.reload();
    EXPECT_EQ(view.empty->text(), "Nothing has been transcribed in this project yet.");
}

TEST(WordsView, DatesHeadersOnlyWhereTheDayChanges) {
    WordsView view;
    // One shown passage is never dated.
    view.passages = {passage(localTime(10, 0), {line(1, "hello")})};
    view.reload();
    ASSERT_EQ(view.rows().size(), 2u);
    EXPECT_FALSE(std::get<WordsView::PassageRow>(view.rows()[0]).dated);

    view.passages = {passage(localTime(10, 0), {line(1, "one")}), passage(std::nullopt, {line(2, "two")}),
                     passage(localTime(12, 0), {line(3, "three")}), passage(localTime(9, 0, 0, 15), {line(4, "four")})};
    // The third passage is undated because it falls on the day of the first: the passage without a
    // time between them does not make the view forget that day. The fourth falls on another day
    // and is dated again.
    view.reload();
    std::vector<bool> dated;
    for (const WordsView::Row& row : view.rows())
        if (const auto* header = std::get_if<WordsView::PassageRow>(&row)) dated.push_back(header->dated);
    EXPECT_EQ(dated, (std::vector<bool>{true, false, false, true}));
    EXPECT_TRUE(headers(view)[1].startsWith("No recording time"));
    EXPECT_FALSE(headers(view)[0].contains("2024"));

    // Two years: every dated header carries its year.
    view.passages.push_back(passage(Date{localTime(9, 0).secondsSince1970 + 366 * 86400.0}, {line(5, "five")}));
    // The passage just added lies 366 days later. The year 2024 has just that many days, so the
    // new date is past its end whatever day it is counted from, and the first header, which had no
    // year a moment ago, must now show one.
    view.reload();
    EXPECT_TRUE(headers(view)[0].contains("2024"));
    EXPECT_TRUE(headers(view).back().contains("2025"));
}

TEST(WordsView, NamesSpeakersOnlyWhereTheyChange) {
    WordsView view;
    std::vector<SpokenLine> lines{line(1, "a"), line(1, "b"), line(1, "c")};
    lines[0].speaker = "Ana";
    lines[1].speaker = "Ana";
    lines[2].speaker = "Bo";
    view.passages = {passage(localTime(10, 0), lines, {"Ana", "Bo"}), passage(localTime(11, 0), {lines[0]}, {"Ana"})};
    view.reload();
    std::vector<std::optional<std::string>> speakers;
    for (const WordsView::Row& row : view.rows())
        if (const auto* shown = std::get_if<WordsView::LineRow>(&row)) speakers.push_back(shown->speaker);
    // The second nullopt belongs to Ana's line in the other passage. It goes unnamed although the
    // line before it was Bo's, because Ana is the one speaker of its passage.
    EXPECT_EQ(speakers, (std::vector<std::optional<std::string>>{"Ana", std::nullopt, "Bo", std::nullopt}));
}

TEST(WordsView, KeysMoveOverLinesAndHeadersRefuseSelection) {
    QWidget host;
    // The host widget is the parent and deletes the view, which is why the view is made with new
    // and never deleted here.
    auto* view = new WordsView(&host);
    view->resize(500, 400);
    host.show();
    view->passages = {passage(localTime(10, 0), {line(1, "one"), line(1, "two")}),
                      passage(localTime(11, 0), {line(2, "three")})};
    view->reload();
    std::vector<std::vector<SpokenLine>> told;
    view->onSelect = [&](const std::vector<SpokenLine>& lines) { told.push_back(lines); };
    // The rows are header, "one", "two", header, "three". With nothing selected yet, a step back
    // selects nothing and reports nothing.
    view->moveSelection(-1);
    EXPECT_TRUE(told.empty());
    // The first step down passes the header in row 0 and lands on "one". The two steps after it
    // reach "two" and then, over the second header, "three", where a further step stays.
    view->moveSelection(1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told.back().front().text, "one");
    view->moveSelection(1);
    view->moveSelection(1);
    EXPECT_EQ(told.back().front().text, "three");
    view->moveSelection(1);
    EXPECT_EQ(told.back().front().text, "three");
    EXPECT_FALSE(view->table->model()->flags(view->table->model()->index(0, 0)).testFlag(Qt::ItemIsSelectable));

    // A narrower table wraps a long line onto more rows.
    view->passages = {
        passage(localTime(10, 0), {line(1, std::string(40, 'w') + " and a great many more words to wrap "
                                                                  "round the narrow table again and again")})};
    view->reload();
    // Row 1 is the long line, row 0 being its passage's header. The same text must need more
    // height at a width of 200 than at 900.
    EXPECT_GT(view->rowHeight(1, 200), view->rowHeight(1, 900));
}

TEST(WordsMode, LinesOfTwoClipsShowTheFirstClipsWords) {
    testing::BrowseBench shown;
    std::vector<SpokenLine> lines{line(1, "first"), line(1, "second"), line(2, "elsewhere")};
    lines[0].range = {10, 12};
    lines[0].words = {TranscriptWord{{10.2, 10.8}, "first"}};
    lines[1].range = {12, 15};
    lines[1].words = {TranscriptWord{{13, 13.5}, "second"}, TranscriptWord{{14, 14.6}, "line"}};
    lines[2].range = {1, 2};
    lines[2].words = {TranscriptWord{{1.2, 1.8}, "elsewhere"}};
    // The lines are captured by value, so the command has a copy of its own whenever the flow
    // calls it.
    shown.flow.commands.spoken = [lines](Studio&, ProjectID) {
        return std::vector<SpokenPassage>{passage(localTime(10, 0), lines)};
    };
    // Any shot asked for is answered with a range of 0 to 60, wide enough to hold the lines'
    // times, which end at 15.
    shown.flow.commands.shotResult = [](Studio&, ShotID shot) {
        ShotResult hit = testing::browseResult(shot.raw);
        hit.shot.range = {0, 60};
        return std::optional<ShotResult>(hit);
    };
    shown.flow.setBrowse(Browse::words);
    EXPECT_TRUE(testing::processEventsUntil([&] { return !shown.explore.loading; }));
    WordsView& words = *shown.explore.words;
    ASSERT_EQ(words.rows().size(), 4u);
    auto* selection = words.table->selectionModel();
    // Rows 1 to 3 are the three lines, the last of another clip. The viewer can show one clip at a
    // time, so only the two lines of clip 1 may count.
    selection->select(QItemSelection(words.table->model()->index(1, 0), words.table->model()->index(3, 0)),
                      QItemSelectionModel::ClearAndSelect);
    // A reference, so that the wait below sees hits as they are added. The first line alone would
    // end near 10.8 + 0.15 = 10.95 and both lines near 14.6 + 0.15 = 14.75, so an end past 12
    // tells the two apart.
    const std::vector<std::pair<ShotResult, TimeRange>>& viewed = shown.host.viewed;
    // Taking the keyboard first showed the first line alone.
    EXPECT_TRUE(testing::processEventsUntil([&] { return !viewed.empty() && viewed.back().second.end > 12; }));
    ASSERT_FALSE(viewed.empty());
    EXPECT_EQ(viewed.back().first.shot.id, ShotID{1});
    // The range runs from the first word of the first line to the last word of the second, with a
    // little room on both sides. It does not take the lines' own ranges, which would give 10 to
    // 15.
    EXPECT_NEAR(viewed.back().second.start, 10.2 - 0.1, 0.04);
    EXPECT_NEAR(viewed.back().second.end, 14.6 + 0.15, 0.04);
}

TEST(BestBar, NamesPartsUniquelyAndReportsChoices) {
    BestBar bar;
    // Three parts make four items, as the item for the whole day comes first. The repeated name
    // gets its place among the parts, 3, and not the number of times it has occurred, which would
    // be 2.
    bar.setParts({"Prep", "Ceremony", "Ceremony"});
    ASSERT_EQ(bar.parts->count(), 4);
    EXPECT_EQ(bar.parts->itemText(0), "Every Part of the Day");
    EXPECT_EQ(bar.parts->itemText(2), "Ceremony");
    EXPECT_EQ(bar.parts->itemText(3), "Ceremony (3)");
    std::vector<std::pair<std::optional<std::int64_t>, std::int64_t>> told;
    bar.onChange = [&](std::optional<std::int64_t> part, std::int64_t count) { told.emplace_back(part, count); };
    // Setting the index from code reports nothing by itself, as the total of two reports below
    // shows, so the test calls changed as well.
    bar.parts->setCurrentIndex(1);
    bar.changed();
    // The stepper stops at 20, and the one step from 5 is reported once with the capped value.
    bar.stepper->setValue(25);
    EXPECT_EQ(bar.count, 20);
    EXPECT_EQ(bar.countLabel->text(), "20");
    ASSERT_EQ(told.size(), 2u);
    // Item 1 of the chooser is reported as part 0, because the item for the whole day is not a
    // part. The 5 is the count the bar starts with.
    EXPECT_EQ(told[0], (std::pair<std::optional<std::int64_t>, std::int64_t>{0, 5}));
    EXPECT_EQ(told[1].second, 20);
}

// The strips show before their choosers are filled; filled, a chooser
// reads its item whole where the row has room.
TEST(ExploreStrips, ChoosersFilledAfterShowingReadWhole) {
    QWidget window;
    auto* stack = new QVBoxLayout(&window);
    auto* best = new BestBar;
    auto* day = new DayBar;
    stack->addWidget(best);
    stack->addWidget(day);
    window.resize(1000, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, testing::patienceMs));

    // The window has to be exposed before the choosers are filled: the test is about a width
    // worked out for an empty chooser that must grow with its items.
    best->setParts({"Alpha", "Bravo"});
    DaySheet sheet;
    sheet.day = Date{1781395200}; // a Sunday in June 2026
    day->show({Date{1781308800}, sheet.day}, sheet);
    QApplication::processEvents();
    for (QComboBox* chooser : {best->parts, day->days}) {
        SCOPED_TRACE(chooser->currentText().toStdString());
        QStyleOptionComboBox option;
        option.initFrom(chooser);
        option.currentText = chooser->currentText();
        // The edit field is what the style leaves for the text once frame and arrow are taken off.
        // If it is narrower than the text's advance, the item is cut short.
        const QRect field =
            chooser->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, chooser);
        EXPECT_GE(field.width(), chooser->fontMetrics().horizontalAdvance(chooser->currentText()));
    }
    EXPECT_EQ(best->parts->currentText(), "Every Part of the Day");
}

TEST(BestMode, TheCountReloadsAndThePartOnlyShows) {
    testing::BrowseBench shown;
    std::mutex mutex;
    std::vector<std::int64_t> counts;
    // Each load writes down the count it asked for, so the length of counts is the number of
    // loads. The answer is the same for any count: two shots in the first part and one in the
    // second.
    shown.flow.commands.bestOfDay = [&](Studio&, ProjectID, std::int64_t count) {
        const std::lock_guard lock(mutex);
        counts.push_back(count);
        return std::vector<BestPart>{
            BestPart{Chapter{"prep", "Prep", {}, {}, 0}, {testing::browseResult(1), testing::browseResult(2)}},
            BestPart{Chapter{"vows", "Ceremony", {}, {}, 0}, {testing::browseResult(3)}}};
    };
    shown.flow.setBrowse(Browse::best);
    EXPECT_TRUE(testing::processEventsUntil([&] { return !shown.explore.loading; }));
    shown.settle();
    ASSERT_EQ(counts, std::vector<std::int64_t>{5});
    // Every part of the day to begin with.
    EXPECT_EQ(shown.host.grid->results().size(), 3u);
    EXPECT_TRUE(shown.host.grid->showsReasons);

    BestBar& bar = *shown.explore.best;
    // Item 2 is the second part, which holds shot 3 alone. The grid is narrowed from the parts
    // already loaded, so counts must not grow.
    bar.parts->setCurrentIndex(2);
    bar.changed();
    shown.settle();
    EXPECT_EQ(counts.size(), 1u);
    ASSERT_EQ(shown.host.grid->results().size(), 1u);
    EXPECT_EQ(shown.host.grid->results()[0].shot.id, ShotID{3});

    // Another count needs another answer from the studio, hence a second load, this time for 6.
    bar.stepper->setValue(6);
    shown.settle();
    EXPECT_EQ(counts, (std::vector<std::int64_t>{5, 6}));
    EXPECT_EQ(shown.explore.bestCount, 6);

    // Going back to the whole day brings back the shots of both parts, 2 + 1.
    bar.parts->setCurrentIndex(0);
    bar.changed();
    shown.settle();
    EXPECT_EQ(shown.host.grid->results().size(), 3u);
}

} // namespace
} // namespace tarnix
