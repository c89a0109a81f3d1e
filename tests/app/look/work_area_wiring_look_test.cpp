/*
 * Fills a studio with flat-coloured clips, opens one or two main windows on it and checks a
 * screenshot together with the texts and places of the widgets. Store writes run on the service's
 * thread, and addFootage does the bulk of them before a window is built. From then on the windows
 * catch up in their own time, so each step waits with processEventsUntil for the state the next
 * one relies on. The remembered project and the result unit live in user defaults that outlast a
 * test, so they are cleared or set before the window opens.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <cstdint>
#include <string>
#include <vector>

#include "app/areas_view_controller.h"
#include "app/drawer/drawer_controller.h"
#include "app/kit/chip.h"
#include "app/kit/typed_children.h"
#include "app/kit/user_defaults.h"
#include "app/library/elsewhere_row.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window_controller.h"
#include "app/search/completion_list.h"
#include "app/search/results_grid_controller.h"
#include "app/search/search_fixture.h"
#include "core/studio/studio.h"
#include "look.h"
#include "store/saved_searches.h"
#include "store/stacks.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::processEventsUntil;
using testing::saveScreen;

// Indexed footage along "beach": `count` one-second shots in one clip, its
// proxy frames a flat colour of its own.
void addFootage(testing::StudioOnThread& service, ProjectID project, const std::string& name, int count,
                std::uint8_t red, std::uint8_t green, std::uint8_t blue, int& made) {
    // The file holds a word of text and no video. What the window learns of the clip comes from
    // the store rows and the proxy frames written below.
    const std::filesystem::path file = service.dir / name;
    // The stream is a temporary, so the file is written and closed before the work on the
    // service's thread begins.
    std::ofstream(file) << "footage";
    service.thread.run([&] {
        StudioStore& store = *service.store;
        const ClipID clip = addClip(store, project, file.string(), std::nullopt, MediaKind::video, std::nullopt)->id;
        // The clip's length is the shot count, as each shot lasts one second.
        updateClipProbe(store, clip, count, 25, 1920, 1080, MediaKind::video, false, std::string("A"), std::nullopt);
        std::vector<NewShot> shots;
        for (int k = 0; k < count; ++k) {
            std::vector<float> vector = testing::along(0);
            // Every shot points along the same direction, so one query finds them all, with one
            // further component set to tell them apart. The index runs from 3 to the size less 2
            // and then starts over, which needs a vector of more than four components. As made
            // carries on from call to call, clips of 4 and 3 shots take components 3 to 6 and then
            // 7 to 9, given a vector that long.
            vector[3 + std::size_t(made++) % (vector.size() - 4)] = 1;
            // Shot 2 runs from 2.0 to 3.0 seconds, with 2.5, its middle, as the third value.
            shots.push_back({{double(k), k + 1.0}, double(k) + 0.5, vector});
        }
        replaceShots(store, clip, shots);
        setIndexState(store, clip, IndexState::indexed, std::nullopt);
        // Four bytes to a pixel, 230400 in all, with the fourth held at 255 below.
        std::vector<std::uint8_t> bytes(320 * 180 * 4);
        for (std::size_t pixel = 0; pixel < bytes.size(); pixel += 4) {
            bytes[pixel] = red;
            bytes[pixel + 1] = green;
            bytes[pixel + 2] = blue;
            bytes[pixel + 3] = 255;
        }
        // All eight frames are equal, so a cell shows the clip's colour whichever of them it
        // picks.
        std::vector<Picture> frames(8, Picture(320, 180, bytes));
        JpegSequenceEncoder().writeSequence(frames, service.studio->proxy.sequenceFile(clip, 0), 0.9);
    });
}

TEST(Look, TwoWindowsOnOneProjectWithScopeTargetAndElsewhere) {
    userDefaults()->remove("currentProject");
    testing::StudioOnThread service{testing::searchAdapters()};
    const Project reception = service.thread.run([&] { return createProject(*service.store, "Reception", {}, false); });
    // Both windows are expected to come up on this project, the one made last, now that no project
    // is remembered.
    const Project wedding = service.thread.run([&] { return createProject(*service.store, "Wedding", {}, false); });
    int made = 0;
    addFootage(service, wedding.id, "Ceremony_A.mov", 4, 60, 120, 190, made);
    addFootage(service, wedding.id, "Vows_B.mov", 3, 190, 140, 80, made);
    addFootage(service, reception.id, "Toast_C.mov", 5, 70, 160, 90, made);

    MainWindowController first(*service.link, std::nullopt);
    MainWindowController second(*service.link, std::nullopt);
    MainViewController& one = first.areas()->main;
    MainViewController& two = second.areas()->main;
    testing::showWindow(first.window(), QRect(0, 0, 1000, 640));
    ASSERT_TRUE(processEventsUntil([&] {
        return testing::probe(one).projects().current && testing::probe(one).projects().current->id == wedding.id;
    }));
    // The rectangles overlap from 580 to 999 across and from 350 to 639 down, which leaves the
    // upper part of the first window in view for the screenshot.
    testing::showWindow(second.window(), QRect(580, 350, 1010, 640));
    ASSERT_TRUE(processEventsUntil([&] {
        return testing::probe(two).projects().current && testing::probe(two).projects().current->id == wedding.id;
    }));
    // Ceremony's 4 shots and Vows's 3 make the 7; the 5 of Toast belong to the other project and
    // must not be counted.
    ASSERT_TRUE(processEventsUntil([&] { return testing::probe(two).shotCountLabel()->text() == "7 shots"; }))
        << testing::probe(two).shotCountLabel()->text().toStdString();

    // The first searches everything; the second stays on the project and
    // hears of the matches elsewhere.
    testing::probe(one).searchScope().apply(SearchFocus::everything);
    ASSERT_TRUE(processEventsUntil([&] {
        // The chip is looked up afresh on every turn and may be null, because the row fills only
        // once the new scope has reached it.
        const Chip* chip = childOfType<Chip>(*testing::probe(one).scopeChip());
        return chip != nullptr && chip->text->text() == "Everything";
    }));
    ASSERT_TRUE(processEventsUntil([&] { return !testing::probe(one).searchScope().targetName.isEmpty(); }))
        << "the drawer names its stack";
    // The second window's search stays within Wedding, so the matches it reports elsewhere can
    // only be those of Reception.
    testing::probe(two).queryField()->setText("beach");
    two.runSearch(true);
    ASSERT_TRUE(processEventsUntil([&] { return !testing::probe(two).elsewhereRow()->isHidden(); }));
    testing::showWindow(second.window(), QRect(580, 350, 1010, 640));

    const QImage screen = saveScreen("work-area-two-windows");
    EXPECT_TRUE(second.window().windowTitle().contains("Wedding")) << second.window().windowTitle().toStdString();
    EXPECT_TRUE(testing::probe(two).elsewhereRow()->text->text().contains(" more in "))
        << testing::probe(two).elsewhereRow()->text->text().toStdString();
    EXPECT_GT(colours(screen, onScreen(*testing::probe(two).elsewhereRow())), 2U);
    const Chip* scope = childOfType<Chip>(*testing::probe(one).scopeChip());
    const Chip* target = childOfType<Chip>(*testing::probe(two).targetChip());
    ASSERT_NE(target, nullptr);
    // Each of these two comparisons stays within one window: the scope chip against the first
    // window's field, the target chip against the second's.
    EXPECT_LT(onScreen(*scope).right(), onScreen(*testing::probe(one).queryField()).left())
        << "the scope chip leads the query";
    EXPECT_GT(onScreen(*target).left(), onScreen(*testing::probe(two).queryField()).right())
        << "the target chip ends the row";
}

// The query row with all three chips on their fills (the scope's with its
// close symbol) over a grid folded by clip, whose group of takes keeps its
// clip's name beside the long facts.
TEST(Look, TheQueryRowChipsAndATakeGroupCell) {
    userDefaults()->remove("currentProject");
    // The unit has to be stored before the window is built, since a window starts in the unit
    // stored last.
    userDefaults()->setValue("resultUnit", "clips");
    struct ForgetUnit {
        // A destructor does the clearing so that it also happens when an ASSERT leaves the test
        // early; otherwise later tests would start folded by clip. Declared ahead of the service
        // and the window, it runs after both are gone.
        ~ForgetUnit() { userDefaults()->remove("resultUnit"); }
    } forget;
    testing::StudioOnThread service{testing::searchAdapters()};
    const Project wedding = service.thread.run([&] {
        createProject(*service.store, "Reception", {}, false);
        const Project project = createProject(*service.store, "Wedding", {}, false);
        insertStack(*service.store, project.id, "Interviews", std::nullopt);
        // The saved query is the very text typed into the field below, and the saved chip is
        // awaited once that search has run.
        insertSavedSearch(*service.store, "Beach days", "beach", std::nullopt, std::nullopt, Date{});
        return project;
    });
    int made = 0;
    addFootage(service, wedding.id, "Interview_03_Groom.mov", 3, 150, 110, 90, made);
    addFootage(service, wedding.id, "Ceremony_A.mov", 4, 60, 120, 190, made);
    addFootage(service, wedding.id, "Vows_B.mov", 3, 190, 140, 80, made);

    MainWindowController window(*service.link, std::nullopt);
    MainViewController& main = window.areas()->main;
    testing::showWindow(window.window(), QRect(20, 20, 1440, 860));
    ASSERT_TRUE(processEventsUntil([&] {
        return testing::probe(main).projects().current && testing::probe(main).projects().current->id == wedding.id;
    }));
    // The target can only be this stack, the one the project was given above.
    ASSERT_TRUE(processEventsUntil([&] { return testing::probe(main).searchScope().targetName == "Interviews"; }))
        << testing::probe(main).searchScope().targetName.toStdString();
    testing::probe(main).searchScope().apply(SearchFocus::everything);
    ASSERT_TRUE(processEventsUntil([&] {
        const Chip* chip = childOfType<Chip>(*testing::probe(main).scopeChip());
        return chip != nullptr && chip->text->text() == "Everything";
    }));
    testing::probe(main).queryField()->setText("beach");
    main.runSearch(true);
    ResultsGridController& grid = *testing::probe(main).grid();
    // Finds the row that holds the three interview shots as one group, or -1 while there is none.
    // It searches again on each call, because the rows can change as results arrive.
    const auto groupRow = [&] {
        for (int row = 0; row < int(grid.results().size()); ++row) {
            const ShotResult& result = grid.results()[std::size_t(row)];
            if (result.clip.filename == "Interview_03_Groom.mov" && result.takeCount() > 1) return row;
        }
        return -1;
    };
    ASSERT_TRUE(processEventsUntil(
        [&] { return groupRow() >= 0 && childOfType<Chip>(*testing::probe(main).savedChip()) != nullptr; }));
    // Cells without a result count as ready; one result still lacking its picture keeps the wait
    // going, or the screenshot could catch a blank cell.
    ASSERT_TRUE(processEventsUntil([&] {
        for (int row = 0; row < grid.rowCount(); ++row)
            if (grid.cell(row).result && grid.cell(row).keyframeImage.isNull()) return false;
        return true;
    }));
    // The saved search offered under the field would hide the first row.
    processEventsUntil([&] { return testing::probe(main).completionList()->isVisible(); });
    // The list opens some time after the typing, so it is awaited before it is cleared; cleared
    // too early, it could still open over the picture. The wait is not asserted, and the test goes
    // on if the list stays shut.
    testing::probe(main).completionList()->clear();
    main.setFocus(MainViewController::Focus::grid);

    const QImage screen = saveScreen("work-area-query-chips-and-takes");
    for (QWidget* row :
         {testing::probe(main).scopeChip(), testing::probe(main).savedChip(), testing::probe(main).targetChip()}) {
        const Chip* chip = childOfType<Chip>(*row);
        ASSERT_NE(chip, nullptr);
        EXPECT_GT(colours(screen, onScreen(*chip)), 3U) << chip->text->text().toStdString() << ": fill and text";
    }
    const ResultCell& cell = grid.cell(groupRow());
    const QAbstractItemView& view = *grid.collectionView;
    // The caption is fitted to a width, so the real width of the row's cell is taken from the
    // view.
    const int width = view.visualRect(view.model()->index(groupRow(), 0)).width();
    // Cut in the middle, the name still tells the clip; the facts give way.
    const ResultCell::CaptionLine& line = cell.captionLine(width);
    const std::string shown = line.shownCaption.text().toStdString();
    // Both ends of the name must survive. The uncut Interview_03_Groom would pass too, while a
    // name that still carried its .mov would not.
    EXPECT_TRUE(shown.starts_with("Interv") && shown.ends_with("_Groom")) << shown;
    EXPECT_TRUE(line.shownFacts.text().startsWith("· 0:00")) << line.shownFacts.text().toStdString();
}

TEST(Look, TheStoryAreaWithTheDrawerOpen) {
    userDefaults()->remove("currentProject");
    testing::StudioOnThread service{testing::searchAdapters()};
    const Project wedding = service.thread.run([&] { return createProject(*service.store, "Wedding", {}, true); });
    int made = 0;
    addFootage(service, wedding.id, "Ceremony_A.mov", 4, 60, 120, 190, made);
    MainWindowController window(*service.link, std::nullopt);
    MainViewController& main = window.areas()->main;
    testing::showWindow(window.window(), QRect(20, 20, 1400, 860));
    // The drawer keeps a project in its own state, so the wait covers both it and the window
    // before the area changes.
    ASSERT_TRUE(processEventsUntil([&] {
        return testing::probe(main).projects().current.has_value() && testing::probe(main).drawer()->state.project();
    }));
    window.areas()->setArea(Area::story);
    ASSERT_TRUE(processEventsUntil([&] {
        // The slot can be null until the story area has been set up, hence the check before it is
        // asked whether it is hidden.
        return testing::probe(main).story().slot != nullptr && !testing::probe(main).story().slot->isHidden();
    }));
    const QImage screen = saveScreen("work-area-story");
    // Nothing in the test opens the drawer, so entering the story area must have done it.
    EXPECT_TRUE(testing::probe(main).drawerPane().expanded());
    EXPECT_GT(colours(screen, onScreen(*testing::probe(main).drawer())), 2U);
}

} // namespace
} // namespace tarnix
