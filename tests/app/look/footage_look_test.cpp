/*
 * Checks what the window shows when footage comes in, once for a folder added directly and once
 * for an archive proposal awaiting approval. The fixture joins a studio on its own thread to a
 * shown main window, with a media source that reads real files. The first test writes a small
 * folder to disk and follows the import to its status texts; the second builds the proposal in
 * memory and hands it straight to the archive page.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/areas_view_controller.h"
#include "app/drawer/drawer_controller.h"
#include "app/kit/status_line.h"
#include "app/kit/user_defaults.h"
#include "app/library/archive_page.h"
#include "app/library/import_line.h"
#include "app/library/library_sidebar.h"
#include "app/library_view_controller.h"
#include "app/main_window/footage_flow.h"
#include "app/main_window_controller.h"
#include "app/studio_on_thread.h"
#include "core/indexing/indexer.h"
#include "core/studio/project_commands.h"
#include "core/studio/studio.h"
#include "look_windows.h"
#include "media/composite_media_source.h"
#include "platform/platform_adapters.h"
#include "support/test_adapters.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::saveScreen;

// A real studio that reads media as the computer does, and a shown window.
struct FootageLook {
    FootageLook() {
        // Removed before the window is shown and again on destruction, so a project remembered by
        // one test does not carry into the next.
        userDefaults()->remove("currentProject");
        // No indexing: the test studio has no models, and a failed clip's
        // report would take the status line from the import's.
        service.thread.run([&] {
            service.studio->indexer.withState([](Indexer::State& state) {
                state.visualRunning = state.audioRunning = state.faceRunning = state.proxyRunning = true;
            });
        });
        shown.showWorkArea(QPoint(0, 0), QSize(1400, 820));
    }
    ~FootageLook() { userDefaults()->remove("currentProject"); }

    static StudioAdapters adapters() {
        StudioAdapters made = testing::plainAdapters();
        // Only the media source is replaced; the remaining adapters stay the plain test ones.
        made.media = std::make_shared<CompositeMediaSource>(Platform::mediaSource());
        return made;
    }

    // Member order matters: the window is built from the service's link, so the service must be
    // constructed first and, by the reverse order of destruction, outlive it.
    testing::StudioOnThread service{adapters()};
    testing::LookMainWindow shown{*service.link};
    MainViewController& main = shown.main;
};

TEST(Look, TheImportLineAfterAddingAFolder) {
    FootageLook look;
    // A card's folder: two clips, a camera raw file nothing here reads and
    // a sidecar that is no media at all.
    const std::filesystem::path card = look.service.dir / "Harbour" / "A001";
    std::filesystem::create_directories(card);
    ASSERT_TRUE(testing::writeTestClip(card / "A001C001.mp4"));
    ASSERT_TRUE(testing::writeTestClip(card / "A001C002.mp4"));
    std::ofstream(card / "A001C003.r3d") << "raw";
    std::ofstream(card / "A001.xml") << "<xml/>";

    testing::probe(look.main).footage()->addMediaURLs({card});
    ASSERT_TRUE(testing::processEventsUntil([&] { return testing::probe(look.main).importLine()->isVisible(); }));
    // Written just now, the card may still be being copied: the line says
    // so until it has stood still.
    const QString said = "added 2 clips, skipped 1 R3D file, more files are still arriving";
    // The result of this wait is ignored on purpose of the next check, which on a timeout prints
    // the text actually shown. Of the four files, two count as added and one as skipped, while the
    // XML sidecar is not mentioned.
    testing::processEventsUntil(
        [&] { return testing::probe(look.main).drawer()->views.trailingLabel->status() == said; });
    EXPECT_EQ(testing::probe(look.main).drawer()->views.trailingLabel->status(), said);
    // Only the ending is compared, so whatever precedes the counts in the line is left open.
    EXPECT_TRUE(testing::probe(look.main).importLine()->text->text().endsWith(
        " · 2 clips added · 1 R3D file skipped · more files are still arriving"))
        << testing::probe(look.main).importLine()->text->text().toStdString();
    const QImage picture = saveScreen("footage-import-line");
    EXPECT_GT(colours(picture, onScreen(*testing::probe(look.main).importLine())), 4U);
}

TEST(Look, TheArchivePage) {
    FootageLook look;
    const ProjectID day1 =
        look.service.thread.run([&] { return createProject(*look.service.studio, "Day 1", {}, true).id; });
    const Date june{1'717'236'000};
    // Builds one shoot with the given number of equally sized files. Nothing is written at these
    // paths; the page works from the proposal's own lists.
    const auto shoot = [&](const std::string& name, int files, std::int64_t bytes, double days,
                           std::optional<ProjectID> in) {
        ArchiveShoot made;
        made.name = name;
        for (int file = 0; file < files; ++file) {
            made.files.push_back(look.service.dir / "Shuttle 2" / (name + std::to_string(file) + ".mov"));
            // Files are ten minutes apart, counted from the shoot's day. The third file of "Beach"
            // lies 2 * 86,400 + 2 * 600 = 174,000 seconds after the base date.
            made.times.push_back(Date{june.secondsSince1970 + days * 86'400 + file * 600});
            made.sizes.push_back(bytes);
        }
        made.alreadyIn = in;
        return made;
    };
    ArchiveProposal proposal;
    proposal.root = look.service.dir / "Shuttle 2";
    // Only "Beach" carries a project, so two of the three shoots are new and the button must read
    // "Add 2 Projects".
    proposal.shoots = {shoot("Harbour", 14, 180'000'000, 0, std::nullopt), shoot("Beach", 6, 95'000'000, 2, day1),
                       shoot("Market Day", 31, 240'000'000, 5, std::nullopt)};
    proposal.skipped = {{"r3d", 1}};
    proposal.studioBytesNeeded = 1'260'000'000;
    proposal.studioBytesFree = 412'000'000'000;
    testing::probe(look.main).footage()->showArchivePage(proposal);

    AreasViewController& areas = *look.shown.controller.areas();
    AddArchivePage* page = testing::probe(look.main).footage()->archivePage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(testing::processEventsUntil([&] { return page->isVisible(); }));
    // Row 1 is "Beach". The proposal holds just a project id, so seeing "in Day 1" shows that the
    // name has been looked up.
    ASSERT_TRUE(
        testing::processEventsUntil([&] { return page->table->model()->index(1, 5).data().toString() == "in Day 1"; }));
    page->table->selectRow(2);
    testing::processEventsUntil([&] { return page->add->text() == "Add 2 Projects"; });
    // The sidebar entry takes the last part of the proposal's root folder as its name.
    EXPECT_EQ(areas.library.sidebar.archive, QString("Shuttle 2"));
    EXPECT_EQ(page->add->text(), "Add 2 Projects");
    const QImage picture = saveScreen("footage-archive-page");
    EXPECT_GT(colours(picture, onScreen(*page)), 4U);
}

} // namespace
} // namespace tarnix
