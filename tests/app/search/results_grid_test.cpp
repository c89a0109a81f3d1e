/*
 * Drives the search results grid and its single cells through real Qt widgets and checks what they
 * tell, show and draw. Tests of the grid build a GridBench, hand it a list through setResults,
 * then read the selection, the counters fed by the model's signals, or the cells. Thumbnail loads
 * are answered by hand and the offline state arrives through the event loop, so such changes are
 * awaited with processEventsUntil. Tests of captions and of a row's drawing need no grid: they
 * configure a ResultCell directly and look at its text or its painted image.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "app/kit/theme.h"
#include "search_fixture.h"

namespace tarnix {
namespace {

using testing::clipOf;
using testing::processEventsUntil;
using testing::resultOf;
using testing::resultsOf;
using testing::shotOf;

// A grid on its own in a window, its cache answered by hand.
struct GridBench {
    // The order of these members matters. The grid is given the service's link and the hand-fed
    // cache, and as a child of the window it is deleted with it. Members are destroyed in reverse
    // order, so the window and its grid go before the cache and the service.
    testing::StudioOnThread service;
    testing::HandCache hand;
    QWidget window;
    ResultsGridController* grid = new ResultsGridController(*service.link, hand.cache, &window);
    // Each call of onSelect adds one entry, nullopt for a cleared selection, so a test can tell a
    // silent change of the selection from a told one.
    std::vector<std::optional<ShotID>> selected;
    // Resets count whole reloads of the model, moves count its signals of rows inserted or
    // removed. Together they show which way setResults took to bring in a list.
    int resets = 0;
    int moves = 0;
    int nearEnd = 0;

    explicit GridBench(int width = 930) {
        grid->onSelect = [this](const std::optional<ShotResult>& result) {
            selected.push_back(result ? std::optional<ShotID>(result->shot.id) : std::nullopt);
        };
        grid->onNearEnd = [this] { ++nearEnd; };
        // These connections name no receiver, so they last as long as the model does; the bench
        // must not be moved or copied, since the lambdas hold its address.
        QAbstractItemModel& model = *grid->collectionView->model();
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this] { ++moves; });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this] { ++moves; });
        window.resize(width, 800);
        // No layout holds the grid, so it is sized by hand to match the window. The column widths
        // tested below come from this number.
        grid->setGeometry(0, 0, width, 800);
        // The window has to be shown and its pending events run before the tests ask for item
        // rectangles and visible rows.
        window.show();
        QApplication::processEvents();
    }

    // Asks the grid itself and not the record in selected, so a selection that moved without a
    // call is seen here too.
    std::optional<ShotID> selectedShot() const {
        const std::optional<ShotResult> result = grid->selectedResult();
        return result ? std::optional<ShotID>(result->shot.id) : std::nullopt;
    }
    QString described(int row) const {
        return grid->collectionView->model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
    }
};

// Three columns share what the width leaves after 3 at each side and two gaps of 12, rounded down:
// (930 - 30) / 3 = 300, (1000 - 30) / 3 = 323 and (1022 - 30) / 3 = 330. The one or two pixels
// lost to rounding stay at the right.
TEST(ResultsGrid, ThreeColumnsFollowTheWidth) {
    struct Case {
        int width;
        QSize item;
    };
    for (const Case& c : std::vector<Case>{{930, {300, 194}}, {1000, {323, 207}}, {1022, {330, 212}}}) {
        GridBench bench(c.width);
        bench.grid->setResults(resultsOf(1, 7), EmptyStateView::NoMatch{}, true);
        EXPECT_EQ(bench.grid->collectionView->visualRect(bench.grid->collectionView->model()->index(0, 0)).size(),
                  c.item)
            << c.width;
        // Items 2 and 3 lie on either side of the first line break. The third column starts at the
        // inset of 3 plus two columns with their gaps, which is 627 for items 300 wide.
        const QRect third = bench.grid->collectionView->itemRect(2);
        const QRect fourth = bench.grid->collectionView->itemRect(3);
        EXPECT_EQ(third.top(), fourth.top() - c.item.height() - 12) << "three to a row";
        EXPECT_EQ(third.left(), 3 + 2 * (c.item.width() + 12));
    }
}

// The last argument of setResults tells a fresh list, which selects its first shot, from an
// update, which tries to keep the selection. For an update, the share of shots common to both
// lists decides between leaving the rows alone, a batch of changes and a reset.
TEST(ResultsGrid, TheSameShotsAgainReloadNothingAndHalfNewReloadsAll) {
    GridBench bench;
    std::vector<ShotResult> results = resultsOf(1, 30);
    bench.grid->setResults(results, EmptyStateView::NoMatch{}, true);
    ASSERT_EQ(bench.selected, std::vector<std::optional<ShotID>>{ShotID{1}});
    // From index 0 to index 4, which is shot 5. The record is cleared afterwards, so later entries
    // come from setResults alone.
    bench.grid->moveSelection(4);
    bench.selected.clear();
    const int resets = bench.resets;

    // Scores differ, nothing a row shows does.
    for (ShotResult& result : results) result.score += 1;
    bench.grid->setResults(results, EmptyStateView::NoMatch{}, false);
    EXPECT_EQ(bench.resets, resets);
    EXPECT_EQ(bench.moves, 0);
    EXPECT_TRUE(bench.selected.empty());
    EXPECT_EQ(bench.selectedShot(), ShotID{5});

    // Two shots gone, one new: a batch that keeps the selected shot.
    std::vector<ShotResult> batch(results.begin() + 2, results.end());
    // Shots 3 to 30 stay and shot 100 joins them, so 28 of the 29 are known. Shot 5 slides from
    // index 4 to index 2; it is still the same shot, so nothing is told.
    batch.push_back(resultsOf(100, 1).front());
    bench.grid->setResults(batch, EmptyStateView::NoMatch{}, false);
    EXPECT_EQ(bench.resets, resets);
    EXPECT_GT(bench.moves, 0);
    EXPECT_EQ(bench.selectedShot(), ShotID{5});
    EXPECT_EQ(bench.grid->selectedIndex(), 2);
    EXPECT_TRUE(bench.selected.empty());

    // Under half shared: all of it again, and with the selected shot gone
    // the selection falls on the same place.
    std::vector<ShotResult> mostlyNew = resultsOf(200, 20);
    // Shots 6 to 10 come along, 5 of 25. The range starts one past shot 5, so the selected shot is
    // gone; index 2 now holds shot 202, and as that is another shot it is told once.
    mostlyNew.insert(mostlyNew.end(), batch.begin() + 3, batch.begin() + 8);
    bench.grid->setResults(mostlyNew, EmptyStateView::NoMatch{}, false);
    EXPECT_EQ(bench.resets, resets + 1);
    EXPECT_EQ(bench.grid->selectedIndex(), 2);
    EXPECT_EQ(bench.selected.size(), 1U);

    // A fresh list selects the first, even the shot selected before.
    bench.grid->moveSelection(-10);
    // The move by -10 from index 2 stops at index 0, shot 200. With the record cleared after it,
    // the one entry left must come from the fresh list, which tells its first shot even when that
    // was selected already.
    bench.selected.clear();
    bench.grid->setResults(mostlyNew, EmptyStateView::NoMatch{}, true);
    EXPECT_EQ(bench.selected, std::vector<std::optional<ShotID>>{ShotID{200}});
}

// While the selected shot stays in the list the selection follows it; when it goes, the index is
// kept instead, held back to the new last row.
TEST(ResultsGrid, RemovingShotsKeepsTheSelectionNearItsPlace) {
    GridBench bench;
    bench.grid->setResults(resultsOf(1, 10), EmptyStateView::NoMatch{}, true);
    bench.grid->moveSelection(3); // shot 4
    // Shot 4 moves from index 3 to index 2 as shot 2 goes.
    bench.grid->removeShots({ShotID{2}});
    EXPECT_EQ(bench.selectedShot(), ShotID{4});
    // The list is now 1, 3, 5 and so on, so index 2 holds shot 5.
    bench.grid->removeShots({ShotID{4}});
    EXPECT_EQ(bench.selectedShot(), ShotID{5}) << "the next moves into its place";
    // A move past the end stops at the last row, shot 10.
    bench.grid->moveSelection(100);
    bench.grid->removeShots({ShotID{10}});
    EXPECT_EQ(bench.selectedShot(), ShotID{9}) << "the new last";
    // Removing nothing, or a shot the list does not hold, has to stay silent, so the count of
    // calls is compared before and after.
    const std::size_t told = bench.selected.size();
    bench.grid->removeShots({});
    bench.grid->removeShots({ShotID{77}});
    EXPECT_EQ(bench.selected.size(), told);
    // These are the seven shots still left. Emptying the list shows the empty view with the text
    // for NoMatch given to setResults, and tells a cleared selection.
    bench.grid->removeShots({ShotID{1}, ShotID{3}, ShotID{5}, ShotID{6}, ShotID{7}, ShotID{8}, ShotID{9}});
    EXPECT_TRUE(bench.grid->results().empty());
    EXPECT_FALSE(bench.grid->empty->isHidden());
    EXPECT_EQ(bench.grid->empty->title->text(), "No shots match");
    EXPECT_EQ(bench.selected.back(), std::nullopt);
}

TEST(ResultsGrid, TheEndComesNearByKeysAndByScrolling) {
    GridBench bench;
    bench.grid->setResults(resultsOf(1, 100), EmptyStateView::NoMatch{}, true);
    bench.nearEnd = 0;
    // Index 93 has six rows after it and stays quiet; one step on, index 94 has five and calls.
    bench.grid->moveSelection(93);
    EXPECT_EQ(bench.nearEnd, 0);
    bench.grid->moveSelection(1);
    EXPECT_EQ(bench.nearEnd, 1);
    // A shot that is not in the list is refused, and the selection stays where it was.
    EXPECT_FALSE(bench.grid->selectShot(ShotID{999}));
    EXPECT_EQ(bench.grid->selectedIndex(), 94);

    // Scrolled by the scroller the editor drags, under no drawer, a shut
    // one and an open one: the room kept for the drawer lies past the rows
    // and brings the call no later.
    GridView& view = *bench.grid->collectionView;
    // The call is due once the view's lower edge comes within half a view of the end of the rows.
    // QRect::bottom is the last pixel inside, so 1 more and the 12 below the last row make up the
    // full height. With rows of, say, 7000 and a view of 800 the edge must reach 6600, a scroll
    // value of 5800.
    const int visible = view.viewport()->height();
    const int rows = view.itemRect(99).bottom() + 1 + 12;
    const int reached = rows - visible / 2;
    for (const int drawer : {0, 40 + 24, 284 + 24}) {
        SCOPED_TRACE(drawer);
        // Changing the inset or scrolling back could report the end by itself, so the counter is
        // cleared only after both. The first value then stops one pixel short of the threshold and
        // the second lands on it.
        bench.grid->setBottomInset(drawer);
        view.scroller->setValue(0);
        bench.nearEnd = 0;
        view.scroller->setValue(reached - visible - 1);
        EXPECT_EQ(bench.nearEnd, 0);
        view.scroller->setValue(reached - visible);
        EXPECT_EQ(bench.nearEnd, 1);
        view.scroller->setValue(view.scroller->maximum());
        EXPECT_EQ(view.scroller->maximum(), rows + drawer - visible) << "the last row scrolls clear of the drawer";
    }
}

TEST(ResultsGrid, RowsDescribeTheirResultsAndShowTheirBadges) {
    GridBench bench;
    const Clip photo = [] {
        Clip clip = clipOf(1, MediaKind::photo, "IMG_0042.heic");
        clip.width = 4032;
        clip.height = 3024;
        return clip;
    }();
    // The 42 given to resultOf prints as 0:42, and the range from 40 to 46.5 gives the 6.5 s.
    const Clip interview = clipOf(2, MediaKind::video, "Interview_03.mov");
    ShotResult weak = resultOf(shotOf(20, interview, {40, 46.5}), interview, 42);
    weak.weak = true;
    // The stack is made known before the list arrives, so the rows have to pick it up when they
    // are made.
    bench.grid->setStacked({ShotID{20}});
    bench.grid->setResults({resultOf(shotOf(10, photo, {0, 0}), photo, 0), weak}, EmptyStateView::NoMatch{}, true);
    ASSERT_EQ(bench.grid->rowCount(), 2);

    ResultCell& photoRow = bench.grid->cell(0);
    EXPECT_EQ(photoRow.look.badgeText, "Photo");
    EXPECT_TRUE(photoRow.look.badgeShown);
    EXPECT_EQ(photoRow.look.factsText, "· 4032×3024");
    EXPECT_FALSE(photoRow.showSkim(0.5)) << "a photo is not skimmed";

    // The files are not there and there are no copies: offline, no preview.
    ASSERT_TRUE(processEventsUntil([&] { return bench.grid->cell(1).look.badgeShown; }));
    // The wait above asks for the cell anew each time, and the reference is taken only after it,
    // so the checks read the row that has its badge.
    ResultCell& videoRow = bench.grid->cell(1);
    EXPECT_EQ(videoRow.look.badgeText, "Offline");
    EXPECT_EQ(videoRow.look.badgeColour, Theme::red().resolve());
    EXPECT_DOUBLE_EQ(videoRow.look.pictureAlpha, 0.45);
    EXPECT_DOUBLE_EQ(videoRow.look.captionAlpha, 0.6);
    EXPECT_FALSE(videoRow.showSkim(0.5));
    // The same parts are joined by commas for a screen reader and by dots for the tooltip. The
    // words on being offline form a single part and keep their own comma in both.
    EXPECT_EQ(bench.described(1), "Interview_03, 0:42, 6.5 s, in a stack, faint match, offline, no preview");
    EXPECT_EQ(bench.grid->collectionView->model()->index(1, 0).data(Qt::ToolTipRole).toString(),
              "Interview_03 · 0:42 · 6.5 s · in a stack · faint match · offline, no preview");

    // Reachable, the description ends with the faint match.
    ResultCell reachable;
    reachable.flags.isStacked = true;
    // Configured by hand, the cell waits for no check of the files. The next call differs in the
    // third argument alone, and that is what brings up the Preview badge.
    reachable.configure(weak, std::nullopt, false, true, false);
    EXPECT_EQ(reachable.look.accessibleLabel, "Interview_03, 0:42, 6.5 s, in a stack, faint match");
    EXPECT_FALSE(reachable.look.badgeShown);
    reachable.configure(weak, std::nullopt, true, true, false);
    EXPECT_EQ(reachable.look.badgeText, "Preview");
    EXPECT_EQ(reachable.look.badgeColour, Theme::text().resolve());
}

TEST(ResultsGrid, FactsAndDescriptionsFollowTheResult) {
    const Clip clip = clipOf(2, MediaKind::video, "B-roll.mov");
    ShotResult folded = resultOf(shotOf(1, clip, {5, 7}), clip, 65);
    folded.moments = {6, 30, 50};
    // One folded take and the result itself make the 2 takes in the texts below.
    folded.takes = {resultOf(shotOf(2, clip), clip)};
    // The third reason is there to be left out: with reasons on, the line shows the shot's own
    // length, 7 - 5 = 2.0 s, and then the first two.
    folded.why = {"note: great light", "wide shot", "beach"};
    folded.labels = {"exterior", "day"};
    folded.hasNote = true;
    ResultCell cell;
    cell.configure(folded, std::nullopt, false, true, false);
    EXPECT_EQ(cell.look.factsText, "· 1:05 · 60.0 s · 3 moments · 2 takes") << "the whole clip for a folded hit";
    EXPECT_EQ(cell.look.accessibleLabel, "B-roll, 1:05, 60.0 s, 3 moments, 2 takes, exterior, day, note: great light, "
                                         "2 takes of this setup");
    EXPECT_TRUE(cell.look.noteShown);
    cell.configure(folded, std::nullopt, false, true, true);
    EXPECT_EQ(cell.look.factsText, "· 2.0 s · note: great light · wide shot") << "reasons in place of facts";
    folded.why.clear();
    // With no reasons to show, the line falls back to the facts even though reasons are asked for.
    cell.configure(folded, std::nullopt, false, true, true);
    EXPECT_EQ(cell.look.factsText, "· 1:05 · 60.0 s · 3 moments · 2 takes");
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, and after an hour the minutes are padded
    // to two digits. A range that ends before it starts, 9 to 8, counts as 0.0 s and not as a
    // negative length.
    EXPECT_EQ(ResultCell::facts(resultOf(shotOf(3, clip, {9, 8}), clip, 3725)),
              (std::vector<std::string>{"1:02:05", "0.0 s"}));
}

// The name gives way to the facts, cut in the middle, and only as far as
// it must and never below three fifths of the row; past that the facts are
// cut at their tail. Both are whole when they fit to the pixel, and the facts
// follow the name as it shows, 4 points after it, within the row's inset.
TEST(ResultsGrid, TheCaptionCutsTheNameDownToThreeFifthsOfTheRowAndThenTheFacts) {
    // Widths are measured in the theme's fonts and not written down as numbers, so the cases
    // follow the fonts at hand.
    const QFontMetricsF name(Theme::smallTitleFont());
    const QFontMetricsF facts(Theme::smallDigitsFont());
    struct Case {
        const char* file;
        bool takes;
        // The row's width from the narrowest that holds both whole and the
        // facts' whole width.
        std::function<int(int both, qreal facts)> width;
        bool wholeName;
        bool wholeFacts;
    };
    for (const Case& test : std::vector<Case>{
             {"Harbour_A.mov", true, [](int both, qreal) { return both + 40; }, true, true},
             {"Harbour_A.mov", true, [](int both, qreal) { return both; }, true, true},
             // A short name keeps its width; the facts give way.
             {"Harbour_A.mov", true, [](int both, qreal) { return both - 20; }, true, false},
             // A long name gives way first, down to three fifths of the row.
             {"Harbour_A_Sunset_Wide_Take_Twelve.mov", false, [](int both, qreal) { return both - 20; }, false, true},
             {"Harbour_A_Sunset_Wide_Take_Twelve.mov", false, [](int, qreal facts) { return int(facts) * 2; }, false,
              false},
         }) {
        const Clip harbour = clipOf(1, MediaKind::video, test.file);
        ShotResult result = resultOf(shotOf(1, harbour, {0, 1}), harbour, 0);
        // Two more takes lengthen the facts, so the short name stays under three fifths of the
        // row. That is the case where the facts are cut although the name is whole.
        if (test.takes) result.takes = {resultOf(shotOf(2, harbour), harbour), resultOf(shotOf(3, harbour), harbour)};
        ResultCell cell;
        cell.configure(result, std::nullopt, false, true, false);
        ASSERT_EQ(cell.look.factsText, test.takes ? "· 0:00 · 1.0 s · 3 takes" : "· 0:00 · 1.0 s");
        // Insets of 2 and a gap of 4.
        const int both = int(std::ceil(2 + name.horizontalAdvance(cell.look.caption) + 4 +
                                       facts.horizontalAdvance(cell.look.factsText) + 2));
        // In the last case, facts 100 wide make a row of 200, or 192 without insets and gap. Three
        // fifths of that, 115.2, go to the name and leave 76.8 for the facts, so both are cut.
        const int width = test.width(both, facts.horizontalAdvance(cell.look.factsText));
        // The 8 is both insets and the gap. Dividing by 5.0 last keeps the fraction that whole
        // numbers would drop.
        const qreal nameFloor = (width - 8) * 3 / 5.0;
        const ResultCell::CaptionLine& line = cell.captionLine(width);
        const QString shown = line.shownCaption.text();
        const std::string where = std::string(test.file) + " at " + std::to_string(width) + ": " + shown.toStdString();
        EXPECT_EQ(shown == cell.look.caption, test.wholeName) << where;
        if (!test.wholeName) {
            // A cut in the middle keeps both ends: the first letter, and the last one before the
            // extension, which the caption leaves out.
            EXPECT_TRUE(shown.startsWith("H") && shown.endsWith("e") && shown.contains(u'…')) << where;
            // Cutting drops whole characters and may land a little under the exact floor, so the
            // width of two of the font's widest characters is allowed.
            EXPECT_GT(name.horizontalAdvance(shown), nameFloor - 2 * name.maxWidth()) << where << ": three fifths";
        }
        const QString shownFacts = line.shownFacts.text();
        EXPECT_EQ(shownFacts == cell.look.factsText, test.wholeFacts) << where;
        if (!test.wholeFacts) {
            EXPECT_TRUE(shownFacts.startsWith("· 0:") && shownFacts.endsWith(u'…')) << where;
        }
        EXPECT_DOUBLE_EQ(line.factsLeft, 2 + name.horizontalAdvance(shown) + 4) << where << ": no gap";
        EXPECT_LE(line.factsLeft + facts.horizontalAdvance(shownFacts), width - 2) << where;
    }
}

TEST(ResultsGrid, RowsLoadTheirThumbnailsWhileInViewAndLetGoWhenTheyLeave) {
    GridBench bench;
    // Ninety rows are far more than the view holds, so scrolling to the end takes the first ones
    // out of it.
    bench.grid->setResults(resultsOf(1, 90), EmptyStateView::NoMatch{}, true);
    // The footage is offline: its rows are made again with their badges.
    ASSERT_TRUE(processEventsUntil([&] { return bench.grid->cell(0).look.badgeShown; }));
    const auto [first, last] = bench.grid->collectionView->visibleRows();
    ASSERT_EQ(first, 0);
    ASSERT_LT(last, 30);
    // Rows made again for their badges must not ask a second time, so the number of loads still
    // equals the number of rows in view.
    EXPECT_EQ(int(bench.hand.source->requests.size()), last + 1) << "one load a row in view";
    // Row 0 gets its picture while row 1 stays unanswered. The first must later come back from the
    // cache, the second must have its load stopped on leaving.
    bench.hand.source->requests[0].picture(Picture(64, 36, 10, 200, 10));
    ASSERT_TRUE(processEventsUntil([&] { return !bench.grid->cell(0).keyframeImage.isNull(); }));
    EXPECT_TRUE(bench.grid->cell(0).fadeStart.has_value()) << "the first picture fades in";

    // The content height lies beyond the scroll bar's range, and the bar holds it back to its
    // maximum.
    bench.grid->collectionView->verticalScrollBar()->setValue(bench.grid->collectionView->contentHeight());
    EXPECT_TRUE(bench.hand.source->requests[1].stop.stop_requested()) << "its row left the view";
    EXPECT_FALSE(bench.grid->cell(1).result);
    // There is no wait after this: the cached picture has to be in the row at once, and then it
    // does not fade in again.
    bench.grid->collectionView->verticalScrollBar()->setValue(0);
    EXPECT_EQ(bench.grid->cell(0).keyframeImage.size(), QSize(64, 36)) << "from the cache, without a load";
    EXPECT_FALSE(bench.grid->cell(0).fadeStart.has_value());
}

// A row drawn into a picture of its own, as the grid draws it.
QImage painted(const ResultCell& cell, QSize size = {300, 194}) {
    // The dark grey ground shows through wherever the cell paints nothing, which the check of the
    // rounded corner relies on. The default size is that of a row in a window 930 wide.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkGray);
    QPainter painter(&image);
    cell.paint(painter, QRect(QPoint(0, 0), size));
    return image;
}

// A single flat colour, so scaling the picture to the tile mixes no colours and painted rows can
// be compared pixel for pixel.
QImage filled(Qt::GlobalColor colour) {
    QImage picture(160, 90, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// A faint match's picture shows at 45 % over the tile's black, up to its
// rounded corners and no further.
TEST(ResultsGrid, AFaintPictureIsDarkenedWithinTheTile) {
    const Clip clip = clipOf(1, MediaKind::video, "Harbour_A.mov");
    ShotResult faint = resultOf(shotOf(1, clip), clip);
    faint.weak = true;
    QImage picture(160, 90, QImage::Format_RGB32);
    picture.fill(QColor(200, 100, 60));
    ResultCell cell;
    cell.configure(faint, picture, false, true, false);
    const QImage image = painted(cell);
    const QRect tile = ResultCell::pictureRect(QRect(0, 0, 300, 194));
    const QColor middle = image.pixelColor(tile.center());
    // 45 % of 200, 100 and 60 over black gives 90, 45 and 27. The 2 either way allows for
    // rounding.
    EXPECT_NEAR(middle.red(), 90, 2);
    EXPECT_NEAR(middle.green(), 45, 2);
    EXPECT_NEAR(middle.blue(), 27, 2);
    EXPECT_EQ(image.pixelColor(tile.topLeft()), QColor(Qt::darkGray)) << "the corner stays outside the tile";
}

// The grid painted through a region of several rectangles shows in each
// what a whole paint shows there, rings reaching past their rows included.
TEST(ResultsGrid, APaintOfPartsShowsWhatAWholePaintShows) {
    GridBench bench;
    bench.grid->setResults(resultsOf(1, 9), EmptyStateView::NoMatch{}, true);
    QWidget* viewport = bench.grid->collectionView->viewport();
    const QRect first = bench.grid->collectionView->itemRect(0);
    const QRect fifth = bench.grid->collectionView->itemRect(4);
    // The region's top left corner is passed as the target offset, so each pixel lands at its own
    // viewport coordinates and two images can be compared point by point. Magenta stays where
    // nothing is drawn.
    const auto rendered = [&](const QRegion& region) {
        QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        viewport->render(&image, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
        return image;
    };
    const QImage whole = rendered(QRegion(viewport->rect()));
    // The ring has to be there in the whole paint first, or comparing the strip beside the row
    // would prove nothing about it.
    ASSERT_EQ(whole.pixelColor(first.left() - 2, first.center().y()), Theme::accent().resolve())
        << "the selected row's ring lies just left of its row";
    // The parts are a strip beside item 0 where its ring lies, a band across items 0 and 1 with
    // the gap between them, and the inside of item 4 on the second line.
    const QRegion parts = QRegion(first.left() - 3, first.top(), 2, first.height()) +
                          QRegion(first.center().x(), first.top(), fifth.right() - first.center().x(), 20) +
                          QRegion(fifth.adjusted(10, 10, -10, -10));
    // Were the parts to join into fewer rectangles, the paint would no longer be one of several
    // parts.
    ASSERT_GT(parts.rectCount(), 2);
    const QImage piecewise = rendered(parts);
    int compared = 0;
    for (const QRect& area : parts)
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x, ++compared)
                ASSERT_EQ(piecewise.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
    EXPECT_GT(compared, 0);
}

// Rows keep what they drew for the next paint; whatever changed since,
// the row draws as a row made with the change would.
TEST(ResultsGrid, ARowChangedSinceItsLastPaintLooksAsAFreshRowWould) {
    const Clip harbour = clipOf(1, MediaKind::video, "Harbour_A.mov");
    const Clip dunes = clipOf(2, MediaKind::photo, "Dunes_B_taken_from_the_far_end_of_the_beach.heic");
    const ShotResult first = resultOf(shotOf(1, harbour), harbour);
    const ShotResult second = resultOf(shotOf(2, dunes), dunes);
    // Gives the image to compare with: a new cell, configured and painted once, has nothing kept
    // from an earlier paint.
    const auto fresh = [](const ShotResult& result, std::optional<QImage> picture, QSize size = {300, 194}) {
        ResultCell cell;
        cell.configure(result, picture, false, true, false);
        return painted(cell, size);
    };
    struct Case {
        const char* change;
        std::function<void(ResultCell&)> apply;
        QSize size;
        QImage expected;
    };
    // Each case starts from a cell already painted with the first result and a blue picture,
    // applies its change and is painted again at the given size. The wider row changes nothing but
    // that size, so a drawing kept for 300 by 194 must not be used for 330 by 212.
    const Case cases[] = {
        {"another result",
         [&](ResultCell& cell) { cell.configure(second, filled(Qt::red), false, true, false); },
         {300, 194},
         fresh(second, filled(Qt::red))},
        {"a new keyframe",
         [](ResultCell& cell) { cell.setKeyframe(filled(Qt::red)); },
         {300, 194},
         fresh(first, filled(Qt::red))},
        {"a wider row", [](ResultCell&) {}, {330, 212}, fresh(first, filled(Qt::blue), {330, 212})},
        {"cleared and made again",
         [&](ResultCell& cell) {
             cell.prepareForReuse();
             cell.configure(second, filled(Qt::red), false, true, false);
         },
         {300, 194},
         fresh(second, filled(Qt::red))},
        {"the first keyframe, faded in",
         [](ResultCell& cell) {
             // The cell is painted without a picture first, so the keyframe that follows starts a
             // fade. Setting the start back by a second ends it without waiting. A cell that has a
             // picture takes the next one without a fade, as the second case shows.
             cell.configure(cell.result.value(), std::nullopt, false, true, false);
             painted(cell);
             cell.setKeyframe(filled(Qt::blue));
             cell.fadeStart = std::chrono::steady_clock::now() - std::chrono::seconds(1);
         },
         {300, 194},
         fresh(first, filled(Qt::blue))},
    };
    for (const Case& test : cases) {
        ResultCell cell;
        cell.configure(first, filled(Qt::blue), false, true, false);
        // This paint fills what the cell keeps. Without it a stale drawing could not show up
        // below.
        painted(cell);
        test.apply(cell);
        EXPECT_EQ(painted(cell, test.size), test.expected) << test.change;
    }

    // Half way through its fade the picture shows through the black tile.
    ResultCell fading;
    fading.configure(first, std::nullopt, false, true, false);
    fading.setKeyframe(filled(Qt::white));
    ASSERT_TRUE(fading.fading());
    // The start is set back in place of a wait. The clock runs on until the paint, so the bounds
    // are wide and only rule out a tile that is near black or near white.
    fading.fadeStart = std::chrono::steady_clock::now() - std::chrono::milliseconds(100);
    const int grey = qRed(painted(fading).pixel(150, 84));
    EXPECT_GT(grey, 40);
    EXPECT_LT(grey, 215);
}

TEST(ResultsGrid, TheSelectionRingFollowsTheKeyboard) {
    GridBench bench;
    bench.grid->setResults(resultsOf(1, 3), EmptyStateView::NoMatch{}, true);
    // Paints at once and does not wait for the event loop, so the ring colours are read after a
    // paint.
    bench.grid->collectionView->viewport()->repaint();
    EXPECT_EQ(bench.grid->cell(0).ringColour(), Theme::accent().resolve());
    EXPECT_EQ(bench.grid->cell(1).ringColour().alpha(), 0);
    // Losing the keyboard leaves the selection where it is and only turns its ring from the accent
    // colour to grey.
    bench.grid->setHasKeyboard(false);
    EXPECT_EQ(bench.grid->cell(0).ringColour(), Theme::grey().resolve());

    // A click picks; a click between rows clears without telling.
    int picked = 0;
    bench.grid->onPicked = [&] { ++picked; };
    QWidget* viewport = bench.grid->collectionView->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, bench.grid->collectionView->itemRect(2).center());
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(bench.selectedShot(), ShotID{3});
    const std::size_t told = bench.selected.size();
    // 6 past the right edge falls inside the gap of 12 between two columns, and 50 down is well
    // within the row's height. The selection is emptied, yet selected gains no nullopt, unlike
    // when the last shots are removed.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(bench.grid->collectionView->itemRect(0).right() + 6, 50));
    EXPECT_FALSE(bench.grid->selectedIndex());
    EXPECT_EQ(bench.selected.size(), told);
}

} // namespace
} // namespace tarnix
