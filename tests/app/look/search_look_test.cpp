#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/search/search_fixture.h"
#include "look.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::processEventsUntil;
using testing::saveScreen;

// A frame of footage in the clip's own colours: a sky over a horizon.
Picture sceneOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const std::int64_t wide = 320;
    const std::int64_t high = 180;
    std::vector<std::uint8_t> bytes(std::size_t(wide * high * 4));
    for (std::int64_t y = 0; y < high; ++y)
        for (std::int64_t x = 0; x < wide; ++x) {
            const double sky = y < high * 0.6 ? 1.0 - 0.5 * double(y) / double(high) : 0.35;
            const double sun = std::max(0.0, 1.0 - std::hypot(double(x - wide * 0.7), double(y - high * 0.45)) / 40);
            std::uint8_t* pixel = &bytes[std::size_t((y * wide + x) * 4)];
            pixel[0] = std::uint8_t(std::min(255.0, red * sky + 200 * sun));
            pixel[1] = std::uint8_t(std::min(255.0, green * sky + 160 * sun));
            pixel[2] = std::uint8_t(std::min(255.0, blue * sky + 60 * sun));
            pixel[3] = 255;
        }
    return Picture(wide, high, std::move(bytes));
}

TEST(Look, SearchResultsWithPillsChipsAndBadges) {
    testing::SearchWindow window;
    struct Footage {
        const char* name;
        std::uint8_t red, green, blue;
    };
    const std::vector<Footage> footage{{"Harbour_A.mov", 40, 110, 190},
                                       {"Dunes_B.mov", 200, 140, 70},
                                       {"Forest_C.mov", 50, 150, 80},
                                       {"Pier_D.mov", 170, 80, 150}};
    for (const Footage& clip : footage) window.addClip(clip.name, 3, std::string("A"));
    window.addClip("Room tone.wav", 1, std::nullopt, MediaKind::audio);
    window.addClip("Interview_03.mov", 1, std::string("A"));
    std::filesystem::remove(window.service.dir / "Interview_03.mov");
    window.service.thread.run([&] {
        for (const Clip& clip : tarnix::clipsIn(*window.service.store, window.project)) {
            const auto found = std::ranges::find_if(footage, [&](const Footage& f) { return clip.filename == f.name; });
            if (found == footage.end()) continue;
            std::vector<Picture> frames(8, sceneOf(found->red, found->green, found->blue));
            JpegSequenceEncoder().encodeSequence(frames, window.service.studio->proxy.sequenceFile(clip.id, 0), 0.9);
        }
    });
    window.loadProjects();
    window.main.setWindowTitle("Tarnix");
    window.main.move(20, 20);
    window.main.resize(1440, 860);
    window.main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.main));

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
        return window.grid.cell(offlineRow).badgeShown;
    }));
    window.field.setText("sunset camera:A -rain");
    window.main.strip->summary->setText("14 shots · mostly wide shot");
    window.main.strip->summary->show();
    window.main.strip->update("14 shots · mostly wide shot",
                              {Steer{"text", "no", 1234, "text:no", Completion::Kind::value},
                               Steer{"framing", "wide shot", 9, "framing:\"wide shot\"", Completion::Kind::label},
                               Steer{"person", "Ana", 4, "person:Ana", Completion::Kind::person}});
    window.grid.moveSelection(1);
    window.main.setFocus(MainViewController::Focus::grid);
    QTest::qWait(300);
    const QImage screen = saveScreen("search-results");
    EXPECT_GT(colours(screen, onScreen(window.field)), 4U) << "pills in colour";
    EXPECT_GT(colours(screen, onScreen(*window.grid.collectionView)), 20U) << "pictures";
    EXPECT_EQ(window.grid.cell(offlineRow).badgeText, "Offline");

    window.field.setText("camera:Nobody");
    window.flow.runSearch(true);
    ASSERT_TRUE(processEventsUntil([&] { return window.grid.results().empty() && !window.grid.empty->isHidden(); }));
    const QImage empty = saveScreen("search-empty");
    EXPECT_GT(colours(empty, onScreen(*window.grid.empty)), 2U);
}

} // namespace
} // namespace tarnix
