/*
 * Pictures indexing progress in three places: the bar in the cull area, the page in the library
 * and the launcher tile. The bar is fed by events emitted on the studio's own indexer, while the
 * page is stopped and then given a complete, hand-made report. Because the page first reads the
 * studio's real run, that reading has to finish before the made-up report is applied, or it could
 * replace it. The tile needs no window and is drawn directly into an image.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <filesystem>
#include <string>

#include "app/areas_view_controller.h"
#include "app/kit/theme.h"
#include "app/kit/user_defaults.h"
#include "app/library/indexing_page.h"
#include "app/library/library_page.h"
#include "app/library_view_controller.h"
#include "app/main_window/dock_progress.h"
#include "app/main_window/indexing_bar.h"
#include "app/main_window_controller.h"
#include "app/studio_on_thread.h"
#include "core/indexing/progress.h"
#include "core/studio/studio.h"
#include "look_windows.h"
#include "store/clips.h"
#include "store/projects.h"

// The picture sends the indexer's events itself.
namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::saveScreen;

// Gives a clip with its four stages queued, on a drive marked as present. midRun() then changes
// just the fields that set each clip apart.
IndexingClip queued(std::int64_t id, const std::string& name, IndexingGroup group, double duration) {
    IndexingClip clip;
    clip.clip = ClipID{id};
    clip.filename = name;
    clip.project = ProjectID{1};
    clip.group = group;
    clip.duration = duration;
    clip.pictures = StageStatus::queued;
    clip.speech = StageStatus::queued;
    clip.faces = StageStatus::queued;
    clip.preview = StageStatus::queued;
    clip.drive = IndexingDrive{VolumeID{1}, "Shuttle A", true};
    return clip;
}

// A run part way through: one clip decoding, some waiting, one on a drive
// that is away, one failed and a few done.
IndexingReport midRun() {
    IndexingReport report;
    IndexingClip now = queued(1, "A001.mov", IndexingGroup::now, 754);
    now.pictures = StageStatus::working;
    now.decoded = 0.42;
    now.claim = IndexingClaim::thisProcess;
    report.clips.push_back(now);
    IndexingClip held = queued(2, "A002.mov", IndexingGroup::now, 312);
    // This clip is also working but is claimed by another process, so the report covers both kinds
    // of claim.
    held.claim = IndexingClaim::otherProcess;
    held.pictures = StageStatus::working;
    report.clips.push_back(held);
    // Three waiting clips with durations of 360, 480 and 600.
    for (int k = 3; k <= 5; ++k)
        report.clips.push_back(queued(k, "A00" + std::to_string(k) + ".mov", IndexingGroup::next, 120.0 * k));
    IndexingClip away = queued(6, "B001.mov", IndexingGroup::offline, 1840);
    away.drive = IndexingDrive{VolumeID{2}, "Card B", false};
    report.clips.push_back(away);
    IndexingClip failed = queued(7, "Day 2 B.mov", IndexingGroup::failed, 64);
    failed.pictures = StageStatus::failed;
    // Clearing the optional leaves this clip with no speech stage at all, which differs from one
    // that is queued or failed.
    failed.speech.reset();
    failed.reason = "No video or audio track: Day 2 B.mov";
    report.clips.push_back(failed);
    for (int k = 8; k <= 12; ++k) {
        IndexingClip done = queued(k, "C0" + std::to_string(k + 10) + ".mov", IndexingGroup::indexed, 200);
        done.pictures = done.speech = done.faces = StageStatus::done;
        // Only clips 8 and 9 have a finished preview, the source of "offline copies 2 of 12" in
        // the summary.
        done.preview = k < 10 ? StageStatus::done : StageStatus::queued;
        // A take replaced under the user's work on its shots.
        if (k == 12) done.changed = done.filename + " changed since it was indexed";
        report.clips.push_back(done);
    }
    // Counted once the list is complete. The assignment replaces the whole counts object, so the
    // time left has to be set after it.
    report.counts = IndexingQueue::counts(report.clips);
    report.counts.secondsLeft = 290;
    report.facesEnabled = true;
    return report;
}

TEST(Look, IndexingInTheCullAreaAndOnItsPage) {
    userDefaults()->remove("currentProject");
    testing::StudioOnThread service;
    const std::filesystem::path clip = service.dir / "A001.mov";
    ASSERT_TRUE(testing::writeTestClip(clip));
    service.thread.run([&] {
        const ProjectID project = createProject(*service.store, "Harbour", {}, true).id;
        addClip(*service.store, project, clip.string(), std::nullopt, MediaKind::video, std::nullopt);
    });
    // Declared before the window, which is given a pointer to it below, so that it is destroyed
    // after the window.
    DockProgress dock;
    testing::LookMainWindow shown(*service.link);
    testing::probe(shown.main).indexing().bar->dock = &dock;
    shown.show(QRect(0, 0, 1440, 860));

    IndexProgress progress;
    progress.stage = IndexProgress::Stage::visual;
    progress.clipsDone = 3;
    progress.inFlight = 2;
    progress.clipsTotal = 10;
    progress.fraction = 0.38;
    progress.eta = 27;
    // The optional clip must be given a value before its filename can be set.
    progress.current = Clip{};
    progress.current->filename = "A001.mov";
    IndexingBar& bar = *testing::probe(shown.main).indexing().bar;
    // The watch subscribes once the window shows; send until it hears.
    ASSERT_TRUE(testing::processEventsUntil([&] {
        emit(service.studio->indexer, IndexEvent{IndexEvent::Progress{progress}});
        QTest::qWait(50);
        return !bar.isHidden();
    }));
    // An estimate of 27 seconds is shown as "~25 s". The position in the bar's text is the 3 clips
    // done plus the 2 in flight, hence 5 of 10.
    testing::processEventsUntil([&] { return bar.eta->text() == "~25 s"; });
    EXPECT_EQ(bar.text->text(), "Indexing 5 of 10 \u00B7 A001.mov");
    EXPECT_EQ(bar.eta->text(), "~25 s");
    const QImage cull = saveScreen("indexing-cull-bar");
    EXPECT_GT(colours(cull, onScreen(bar)), 3U);

    AreasViewController& areas = *shown.controller.areas();
    areas.setArea(Area::library);
    areas.library.showIndexing();
    IndexingPage& page = areas.library.page.indexing;
    // The library reads its projects as it shows and, when they come, shows
    // the page again, which reads the studio's run anew: that is let pass
    // before the page stops to take a run of the test's own.
    ASSERT_TRUE(
        testing::processEventsUntil([&] { return page.report().has_value() && areas.library.list.all.size() == 1; }));
    testing::settle(300);
    // The picture shows a run of its own making, not the studio's one clip.
    page.stop();
    page.apply(midRun(), {{ProjectID{1}, "Harbour"}});
    // The last row is worked out from the model after the report is applied, so it follows the
    // contents of midRun().
    page.rowClicked(int(page.model->rows().size()) - 1);
    // The 12 clips are two current, three next, one offline, one failed and five indexed. The 290
    // seconds left read as about 5 minutes.
    testing::processEventsUntil([&] { return page.summary->text().startsWith("5 of 12 indexed"); });
    EXPECT_EQ(page.summary->text(), "5 of 12 indexed \u00B7 about 5 min left \u00B7 offline copies 2 of 12");
    const QImage listing = saveScreen("indexing-page");
    EXPECT_GT(colours(listing, onScreen(page)), 8U);
}

TEST(Look, TheLauncherTileAtNoneHalfAndFull) {
    const int side = DockProgress::tileSize;
    // Three tiles with a gap of 10 before, between and after them make 3 * side + 40 in width; 10
    // above and below make side + 20 in height.
    QImage strip(side * 3 + 40, side + 20, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Theme::background().resolve());
    QPainter painter(&strip);
    int x = 10;
    for (const double fraction : {0.0, 0.5, 1.0}) {
        // A fresh object for each fraction, so no tile depends on what was shown before it.
        DockProgress dock;
        dock.show(QString("Indexing"), fraction);
        painter.drawImage(x, 10, dock.tile());
        x += side + 10;
    }
    painter.end();
    // QImage::save does not create missing folders, and no earlier test can be relied on to have
    // made this one.
    std::filesystem::create_directories(TARNIX_LOOKS);
    EXPECT_TRUE(strip.save(QString(TARNIX_LOOKS) + "/dock-tiles.png"));
    EXPECT_GT(colours(strip, strip.rect()), 3U);
}

} // namespace
} // namespace tarnix
