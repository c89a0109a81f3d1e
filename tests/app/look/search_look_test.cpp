/*
 * Builds a search window over made-up clips, runs real searches in it, and checks both the grid's
 * state and the pixels of the screen. Each test adds its clips first, then loads the projects,
 * shows the window at a fixed size and only then searches. Results and pictures arrive through the
 * event loop, so a wait stands before each screen that depends on them. The colour counts are
 * lower bounds that tell a drawn area from a blank one, except under the drawer, where exactly one
 * colour is wanted.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/search/steering_strip.h"
#include "search_look.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::processEventsUntil;
using testing::saveScreen;

// Footage keeps only a pointer to its name, so these are literals, which outlive the vector built
// from them.
constexpr const char* clipNames[] = {"A001.mov", "A002.mov", "A003.mov", "A004.mov", "A005.mov", "A006.mov",
                                     "A007.mov", "A008.mov", "A009.mov", "A010.mov", "A011.mov", "A012.mov"};

TEST(Look, SearchResultsWithPillsChipsAndBadges) {
    testing::SearchWindow window;
    // Frames with a low sun in their sky.
    testing::addFootage(window,
                        {{"Harbour_A.mov", 40, 110, 190},
                         {"Dunes_B.mov", 200, 140, 70},
                         {"Forest_C.mov", 50, 150, 80},
                         {"Pier_D.mov", 170, 80, 150}},
                        testing::Light{0.35, true});
    // With the four clips of three shots above, one audio shot and one interview shot make 4 * 3 +
    // 1 + 1 = 14 results, the number awaited below.
    window.addClip("Room tone.wav", 1, std::nullopt, MediaKind::audio);
    window.addClip("Interview_03.mov", 1, std::string("A"));
    // The clip stays in the store while its file goes, which is what gives its cell the Offline
    // badge. It must be gone before the search fills the grid.
    std::filesystem::remove(window.service.dir / "Interview_03.mov");
    window.loadProjects();
    testing::showForLooks(window);

    window.flow.runSearch(true);
    ASSERT_TRUE(processEventsUntil([&] { return window.grid.results().size() == 14; }));
    const auto offline = std::ranges::find_if(
        window.grid.results(), [](const ShotResult& r) { return r.clip.filename == "Interview_03.mov"; });
    // The position among the results serves as the row of the cell, so it is taken once all 14
    // have come.
    const int offlineRow = int(offline - window.grid.results().begin());
    // Cells without a result are passed over, and the interview is left out because its badge is
    // awaited instead of a picture.
    ASSERT_TRUE(processEventsUntil([&] {
        for (int row = 0; row < window.grid.rowCount(); ++row) {
            const ResultCell& cell = window.grid.cell(row);
            if (cell.result && cell.result->clip.filename != "Interview_03.mov" && cell.keyframeImage.isNull())
                return false;
        }
        return window.grid.cell(offlineRow).look.badgeShown;
    }));
    // One plain word, one field with a value and one negated word, to put different pills in the
    // field. The 14 results come from the search run before this text was set.
    window.field.setText("sunset camera:A -rain");
    testing::probe(window.main).strip()->summary->setText("14 shots · mostly wide shot");
    testing::probe(window.main).strip()->summary->show();
    testing::probe(window.main)
        .strip()
        ->update("14 shots · mostly wide shot",
                 {Steer{"text", "no", 1234, "text:no", Completion::Kind::value},
                  Steer{"framing", "wide shot", 9, "framing:\"wide shot\"", Completion::Kind::label},
                  Steer{"person", "Ana", 4, "person:Ana", Completion::Kind::person}});
    window.grid.moveSelection(1);
    window.main.setFocus(MainViewController::Focus::grid);
    const QImage screen = saveScreen("search-results");
    EXPECT_GT(colours(screen, onScreen(window.field)), 4U) << "pills in colour";
    EXPECT_GT(colours(screen, onScreen(*window.grid.collectionView)), 20U) << "pictures";
    EXPECT_EQ(window.grid.cell(offlineRow).look.badgeText, "Offline");
    // Grouped in English, whatever the pictures before this one did.
    QTextDocument count;
    // The chip's text is HTML, so a document turns it into the plain words a reader sees. The
    // front chip is the first Steer above: its count of 1234 must read 1,234.
    count.setHtml(testing::probe(window.main).strip()->chipViews().front()->text->text());
    EXPECT_EQ(count.toPlainText(), "no on-screen text  1,234");

    // The clips were added with camera A or with none, so this query matches nothing.
    window.field.setText("camera:Nobody");
    window.flow.runSearch(true);
    // Empty results alone are not enough: the view that says so must be showing too before the
    // screen is taken.
    ASSERT_TRUE(processEventsUntil([&] { return window.grid.results().empty() && !window.grid.empty->isHidden(); }));
    const QImage empty = saveScreen("search-empty");
    EXPECT_GT(colours(empty, onScreen(*window.grid.empty)), 2U);
}

// The results scroll on under the drawer; the gap between the drawer and
// the window's foot shows the work area's own fill, whether the drawer is
// shut or open and wherever the grid stands.
TEST(Look, NothingOfTheResultsShowsUnderTheDrawer) {
    testing::SearchWindow window;
    std::vector<testing::Footage> footage;
    // Twelve clips shift from green towards red. The last has red 40 + 17 * 11 = 227 and green 200
    // - 13 * 11 = 57, so both stay within a byte.
    for (int clip = 0; clip < 12; ++clip)
        footage.push_back({clipNames[clip], std::uint8_t(40 + 17 * clip), std::uint8_t(200 - 13 * clip), 120});
    testing::addFootage(window, footage);
    window.loadProjects();
    testing::showForLooks(window);
    window.flow.runSearch(true);
    ASSERT_TRUE(processEventsUntil([&] { return window.grid.results().size() == 36; }));
    // The pictures of the rows in sight, which are the ones read.
    ASSERT_TRUE(processEventsUntil([&] {
        // The first cell's picture is asked for as well, since no frames are in flight before the
        // first request either.
        return !window.grid.cell(0).keyframeImage.isNull() &&
               testing::probe(window.main).thumbnails()->framesInflight.empty();
    }));
    QScrollBar& scroll = *window.grid.collectionView->verticalScrollBar();
    // The places tried below run to 240, and a scroll bar holds a larger value at its maximum.
    // Without enough range the grid would hardly move and the check would prove little.
    ASSERT_GT(scroll.maximum(), 200) << "the results fit without scrolling";

    QWidget& drawer = *testing::probe(window.main).drawerView();
    const QRect results = onScreen(*testing::probe(window.main).browseBox());
    // Whether the strip under the drawer, as wide as the results, is one
    // colour at each of a row's worth of places of the grid.
    const auto plainUnderTheDrawer = [&](const std::string& name) {
        // Measured at each call, because the drawer has another height once it is open.
        const QRect below = onScreen(drawer);
        // A QRect's bottom is its last row inside. With the drawer ending at row 859 and the
        // window at 875, the gap starts at 860 and is 16 high.
        const QRect gap(results.left(), below.bottom() + 1, results.width(),
                        onScreen(window.main).bottom() - below.bottom());
        EXPECT_GE(gap.height(), 10);
        bool plain = true;
        for (int top = 0; top <= 240; top += 16) {
            scroll.setValue(top);
            // The scrolled grid is drawn now, and the X server has it before
            // the picture is taken.
            QApplication::processEvents();
            window.main.window()->repaint();
            QGuiApplication::sync();
            const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            if (colours(screen, gap) != 1) {
                ADD_FAILURE() << "the results show under the drawer with the grid at " << top;
                plain = false;
                // Stopping here leaves the grid at the failing place, so the picture saved after
                // the loop shows what came through.
                break;
            }
        }
        saveScreen(name);
        return plain;
    };
    EXPECT_TRUE(plainUnderTheDrawer("results-under-shut-drawer"));
    testing::probe(window.main).drawerPane().setExpanded(true);
    // The second check measures the drawer as it begins, so the opening has to have taken effect
    // first.
    ASSERT_TRUE(processEventsUntil([&] { return drawer.height() > 100; }));
    EXPECT_TRUE(plainUnderTheDrawer("results-under-open-drawer"));
}

} // namespace
} // namespace tarnix
