#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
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

TEST(Look, SearchResultsWithPillsChipsAndBadges) {
    testing::SearchWindow window;
    // Frames with a low sun in their sky.
    testing::addFootage(window,
                        {{"Harbour_A.mov", 40, 110, 190},
                         {"Dunes_B.mov", 200, 140, 70},
                         {"Forest_C.mov", 50, 150, 80},
                         {"Pier_D.mov", 170, 80, 150}},
                        testing::Light{0.35, true});
    window.addClip("Room tone.wav", 1, std::nullopt, MediaKind::audio);
    window.addClip("Interview_03.mov", 1, std::string("A"));
    std::filesystem::remove(window.service.dir / "Interview_03.mov");
    window.loadProjects();
    testing::showForLooks(window);

    window.flow.runSearch(true);
    ASSERT_TRUE(processEventsUntil([&] { return window.grid.results().size() == 14; }));
    const auto offline = std::ranges::find_if(
        window.grid.results(), [](const ShotResult& r) { return r.clip.filename == "Interview_03.mov"; });
    const int offlineRow = int(offline - window.grid.results().begin());
    ASSERT_TRUE(processEventsUntil([&] {
        for (int row = 0; row < window.grid.rowCount(); ++row) {
            const ResultCell& cell = window.grid.cell(row);
            if (cell.result && cell.result->clip.filename != "Interview_03.mov" && cell.keyframeImage.isNull())
                return false;
        }
        return window.grid.cell(offlineRow).look.badgeShown;
    }));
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
    count.setHtml(testing::probe(window.main).strip()->chipViews().front()->text->text());
    EXPECT_EQ(count.toPlainText(), "no on-screen text  1,234");

    window.field.setText("camera:Nobody");
    window.flow.runSearch(true);
    ASSERT_TRUE(processEventsUntil([&] { return window.grid.results().empty() && !window.grid.empty->isHidden(); }));
    const QImage empty = saveScreen("search-empty");
    EXPECT_GT(colours(empty, onScreen(*window.grid.empty)), 2U);
}

} // namespace
} // namespace tarnix
