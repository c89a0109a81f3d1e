/*
 * Puts the indexing page in a window and reads back its rows, cells, summary, buttons and menus.
 * Most tests build an IndexingReport by hand and pass it to apply, which updates the page before
 * it returns, so the checks can follow directly. The tests on IndexingStudioTest change the store
 * on the service's thread instead and let start or refresh fetch the report; that result arrives
 * through the event loop, so they wait for it with processEventsUntil. Rows are mostly looked up
 * by their text, because group headers take rows of their own and the Indexed group can be folded.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFont>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/english_locale.h"
#include "app/kit/file_manager.h"
#include "app/kit/segmented_control.h"
#include "app/kit/theme.h"
#include "app/library/indexing_page.h"
#include "app/pieces/empty_state_view.h"
#include "app/studio_on_thread.h"
#include "core/indexing/indexer.h"
#include "core/indexing/indexing_report.h"
#include "core/indexing/work_queues.h"
#include "core/studio/studio.h"
#include "core/studio/volume_identity.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/volumes.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;

using testing::English;

// A clip of 90 seconds whose pictures stage fits its group: done when indexed, queued in any
// other. The remaining stages keep their defaults, for which the page shows no symbol and no
// tooltip, so a test sets just the stages it is about.
IndexingClip row(std::int64_t id, const std::string& filename, IndexingGroup group, ProjectID project = ProjectID{1}) {
    IndexingClip clip;
    clip.clip = ClipID{id};
    clip.filename = filename;
    clip.project = project;
    clip.group = group;
    clip.duration = 90;
    clip.pictures = group == IndexingGroup::indexed ? StageStatus::done : StageStatus::queued;
    return clip;
}

// The id is the length of the name, so "A" and "B" share id 1 and differ by name alone, while
// "Card" gets 4. The test of the groups still expects a header for each of "A" and "B".
IndexingDrive drive(const std::string& name, bool connected) {
    return {VolumeID{std::int64_t(name.size())}, name, connected};
}

// The counts are taken from report.clips, since the parameter has been moved from by then. Faces
// are enabled so that their column is shown; pause and waiting are left for the test to set.
IndexingReport reportOf(std::vector<IndexingClip> clips) {
    IndexingReport report;
    report.clips = std::move(clips);
    report.counts = IndexingQueue::counts(report.clips);
    report.facesEnabled = true;
    return report;
}

// The page over a real studio, in a shown window; most tests hand it their
// own report, as a refresh would.
struct IndexingPageTest : ::testing::Test {
    IndexingPageTest() {
        window.resize(1100, 700);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout already belongs to the window, so adding the page makes the window its parent
        // and owner; nothing here deletes the page itself.
        layout->addWidget(page);
        window.show();
    }

    // The first column of every row from top to bottom, headers included. A header reads as its
    // title, two spaces and its count, as in "Failed  1".
    QStringList shownRows() const {
        QStringList texts;
        for (int r = 0; r < page->model->rowCount(); ++r)
            texts << page->model->index(r, 0).data(Qt::DisplayRole).toString();
        return texts;
    }
    // Gives -1 when no row has exactly this text, which is why several tests assert the result
    // before they use it. The number holds only until rows are added, removed or folded.
    int rowOf(const QString& text) const { return int(shownRows().indexOf(text)); }
    QVariant cell(int r, IndexingColumn column, int role) const {
        return page->model->index(r, int(column)).data(role);
    }
    // Fills a fresh menu for the row and writes each separator as "-", so that one list comparison
    // covers both titles and grouping. A row without a menu gives an empty list.
    QStringList menuTitles(int r) {
        QMenu menu;
        page->fillMenu(menu, r);
        QStringList titles;
        for (QAction* item : menu.actions()) titles << (item->isSeparator() ? "-" : item->text());
        return titles;
    }
    // Matches the whole title and returns null when there is none. The callers use the result
    // directly, so the title has to be one that the menu holds.
    QAction* menuItem(QMenu& menu, const QString& title) {
        for (QAction* item : menu.actions())
            if (item->text() == title) return item;
        return nullptr;
    }

    English english;
    // Declared before the window so that it is destroyed after it: the page holds the service's
    // link and goes with the window, while the service still exists.
    testing::StudioOnThread service;
    QWidget window;
    IndexingPage* page = new IndexingPage(*service.link);
};

TEST_F(IndexingPageTest, GroupsComeInOrderWithTheirCountsAndIndexedOpensOnAClick) {
    IndexingClip offA = row(3, "off-a.mov", IndexingGroup::offline);
    offA.drive = drive("A", false);
    IndexingClip offB = row(4, "off-b.mov", IndexingGroup::offline);
    offB.drive = drive("B", false);
    IndexingClip loose = row(5, "loose.mov", IndexingGroup::offline);
    IndexingClip failed = row(6, "bad.mov", IndexingGroup::failed);
    failed.reason = "The file is damaged.";
    // Drive B is handed over before drive A, yet A's group comes first, so the page orders the
    // groups itself. The offline clip without a drive falls under "Not connected", after the named
    // drives. Two clips are indexed, but only their closed header shows.
    page->apply(
        reportOf({row(1, "now.mov", IndexingGroup::now), row(2, "next.mov", IndexingGroup::next), offB, offA, loose,
                  failed, row(7, "done1.mov", IndexingGroup::indexed), row(8, "done2.mov", IndexingGroup::indexed)}),
        {});
    EXPECT_EQ(shownRows(),
              (QStringList{"Now  1", "now.mov", "Up Next  1", "next.mov", "A  1", "off-a.mov", "B  1", "off-b.mov",
                           "Not connected  1", "loose.mov", "Failed  1", "bad.mov", "\u25B8 Indexed  2"}));
    const int header = rowOf("\u25B8 Indexed  2");
    EXPECT_FALSE(page->model->flags(page->model->index(header, 0)) & Qt::ItemIsSelectable);
    // The header is one cell across the whole row, so a click anywhere along it lands on the
    // header.
    EXPECT_EQ(page->table->columnSpan(header, 0), indexingColumnCount);

    // A real click on the header's row opens the group; on another header
    // nothing happens.
    page->table->scrollTo(page->model->index(header, 0));
    // An item view takes its mouse events on the viewport, and visualRect is in the viewport's
    // coordinates. The scroll above comes first because a row out of view has no point there to
    // click.
    QTest::mouseClick(page->table->viewport(), Qt::LeftButton, {},
                      page->table->visualRect(page->model->index(header, 0)).center());
    EXPECT_TRUE(page->showIndexed());
    EXPECT_EQ(shownRows().mid(header), (QStringList{"\u25BE Indexed  2", "done1.mov", "done2.mov"}));
    // A click on the "Now" header must leave the Indexed group open; only the Indexed header
    // toggles it, as the next click shows by closing it again.
    page->rowClicked(rowOf("Now  1"));
    EXPECT_TRUE(page->showIndexed());
    page->rowClicked(header);
    EXPECT_EQ(shownRows().last(), "\u25B8 Indexed  2");

    // Segment 0 is All, 1 is Not Done and 2 is Failed. reload fills the table again from the
    // report that the page already has, so no new apply is needed.
    page->show->setSelectedSegment(1);
    page->reload();
    EXPECT_FALSE(shownRows().join("|").contains("Indexed")) << "Not Done leaves the indexed out";
    page->show->setSelectedSegment(2);
    page->reload();
    EXPECT_EQ(shownRows(), (QStringList{"Failed  1", "bad.mov"}));
}

TEST_F(IndexingPageTest, SummaryButtonsAndBar) {
    const struct Case {
        const char* name;
        std::int64_t clips, indexed;
        double secondsLeft;
        bool paused;
        std::optional<std::string> waiting;
        // How many clips have a preview stage, and how many of those are done. The summary speaks
        // of offline copies while some are missing, as with 2 of 12, and drops them at 3 of 3 or
        // when there are none.
        int previewsDone, previews;
        QString summary;
        // The button is there while clips are left, and also while paused with nothing left or no
        // clips at all; otherwise there would be no way to resume from this page. The bar goes by
        // the clips alone and is hidden in both of those cases.
        bool pauseShown;
        QString pauseTitle;
        bool barShown;
    } cases[] = {
        {"work left", 12, 3, 240, false, std::nullopt, 2, 12,
         "3 of 12 indexed \u00B7 about 5 min left \u00B7 offline copies 2 of 12", true, "Pause", true},
        {"paused", 12, 3, 240, true, std::nullopt, 0, 0, "3 of 12 indexed \u00B7 Paused", true, "Resume", true},
        // Nothing moves until space is freed: no time is promised, and the
        // page says why as the indexing bar does.
        {"a full disk", 12, 3, 240, false, "The disk is full. Free some space and try again.", 0, 0,
         "3 of 12 indexed \u00B7 The disk is full. Free some space and try again.", true, "Pause", true},
        {"no estimate", 12, 3, 0, false, std::nullopt, 0, 0, "3 of 12 indexed", true, "Pause", true},
        {"all done", 1200, 1200, 0, false, std::nullopt, 3, 3, "All 1,200 clips indexed", false, "Pause", false},
        {"paused with nothing left", 2, 2, 0, true, std::nullopt, 0, 0, "All 2 clips indexed \u00B7 Paused", true,
         "Resume", false},
        {"no clips, paused", 0, 0, 0, true, std::nullopt, 0, 0, " \u00B7 Paused", true, "Resume", false},
    };
    for (const Case& c : cases) {
        IndexingReport report;
        for (std::int64_t k = 0; k < c.clips; ++k) {
            // The first clips are the indexed ones, so with 3 of 12 the clips at k = 0, 1 and 2
            // are indexed and the other nine are next.
            IndexingClip clip = row(k + 1, "c.mov", k < c.indexed ? IndexingGroup::indexed : IndexingGroup::next);
            if (k < c.previews) clip.preview = k < c.previewsDone ? StageStatus::done : StageStatus::queued;
            report.clips.push_back(clip);
        }
        report.counts = IndexingQueue::counts(report.clips);
        // Has to come after the line above, which replaces the counts as a whole and would wipe an
        // estimate set earlier.
        report.counts.secondsLeft = c.secondsLeft;
        report.paused = c.paused;
        report.progress.waiting = c.waiting;
        page->apply(report, {});
        EXPECT_EQ(page->summary->text(), c.summary) << c.name;
        EXPECT_EQ(!page->pause->isHidden(), c.pauseShown) << c.name;
        EXPECT_EQ(page->pause->text(), c.pauseTitle) << c.name;
        EXPECT_EQ(!page->bar->isHidden(), c.barShown) << c.name;
        // No case has a failed clip, so there is nothing to try again; the report after the loop
        // has one and brings the button out.
        EXPECT_TRUE(page->retry->isHidden()) << c.name;
    }
    IndexingClip failed = row(1, "bad.mov", IndexingGroup::failed);
    failed.reason = "No video or audio track: bad.mov";
    page->apply(reportOf({failed, row(2, "ok.mov", IndexingGroup::indexed)}), {});
    EXPECT_FALSE(page->retry->isHidden());
    // One of two clips is indexed and the bar stands at 500, so it counts in thousandths. The
    // failed clip does not count as indexed.
    EXPECT_EQ(page->bar->value(), 500);
}

// Up to a minute reads as "1 min". Beyond that it is the whole minutes plus one, so 75 seconds
// give 2 and 120 give 3. With hours the minutes are cut, not raised: 5430 seconds are 1 h 30.5 min
// and read "1 h 30 min".
TEST_F(IndexingPageTest, RemainingTime) {
    const struct {
        double seconds;
        QString text;
    } cases[] = {{45, "1 min"},  {60, "1 min"},       {75, "2 min"},
                 {120, "3 min"}, {3600, "1 h 0 min"}, {5430, "1 h 30 min"}};
    for (const auto& c : cases) EXPECT_EQ(remainingTimeText(c.seconds), c.text) << c.seconds;
}

TEST_F(IndexingPageTest, CellsShowReasonsClaimsProgressAndStages) {
    IndexingClip failed = row(1, "bad.mov", IndexingGroup::failed);
    failed.reason = "The file is damaged.";
    failed.pictures = StageStatus::failed;
    failed.duration = 0;
    IndexingClip elsewhere = row(2, "held.mov", IndexingGroup::now);
    // Another process has this clip, so its status cell says so in words.
    elsewhere.claim = IndexingClaim::otherProcess;
    IndexingClip decoding = row(3, "going.mov", IndexingGroup::now);
    decoding.decoded = 0.427;
    // Differs from decoded on purpose: the status cell must report 0.427, how far decoding has
    // come, and not the 0.2 of the checkpoint.
    decoding.checkpoint = 0.2;
    decoding.pictures = StageStatus::working;
    // The drive is away though the clip is in the Now group, so only the colour of the drive's
    // name tells it here.
    decoding.drive = drive("Card", false);
    IndexingReport report = reportOf({elsewhere, decoding, failed});
    // The second argument gives the names of the projects; the project column turns the clip's id
    // 1 into "Shoot" through it.
    page->apply(report, {{ProjectID{1}, "Shoot"}});

    const int bad = rowOf("bad.mov");
    EXPECT_EQ(cell(bad, IndexingColumn::status, Qt::DisplayRole).toString(), "The file is damaged.");
    EXPECT_EQ(cell(bad, IndexingColumn::status, Qt::ToolTipRole).toString(), "The file is damaged.");
    EXPECT_EQ(cell(bad, IndexingColumn::status, Qt::ForegroundRole).value<QColor>(), Theme::red().resolve());
    EXPECT_EQ(cell(bad, IndexingColumn::pictures, Qt::ToolTipRole).toString(), "Pictures: failed");
    EXPECT_EQ(cell(bad, IndexingColumn::length, Qt::DisplayRole).toString(), "") << "never read, no length";
    EXPECT_EQ(cell(rowOf("held.mov"), IndexingColumn::status, Qt::DisplayRole).toString(),
              "In another window or tarnix-cli");
    const int going = rowOf("going.mov");
    EXPECT_NEAR(cell(going, IndexingColumn::status, IndexingModel::progressRole).toDouble(), 0.427, 1e-12);
    // 42.7 percent is cut to 42 and not rounded to 43, while the progress role above keeps the
    // exact fraction.
    EXPECT_EQ(cell(going, IndexingColumn::status, Qt::AccessibleTextRole).toString(), "42 percent");
    EXPECT_EQ(cell(going, IndexingColumn::pictures, Qt::AccessibleDescriptionRole).toString(), "Pictures: in progress");
    EXPECT_FALSE(cell(going, IndexingColumn::pictures, Qt::DecorationRole).value<QPixmap>().isNull());
    EXPECT_FALSE(cell(going, IndexingColumn::speech, Qt::DecorationRole).isValid()) << "no speech stage";
    EXPECT_EQ(cell(going, IndexingColumn::project, Qt::DisplayRole).toString(), "Shoot");
    EXPECT_EQ(cell(going, IndexingColumn::drive, Qt::ForegroundRole).value<QColor>(), Theme::tertiary().resolve());
    // The 90 seconds from row are cut to whole minutes.
    EXPECT_EQ(cell(going, IndexingColumn::length, Qt::DisplayRole).toString(), "1 m");
    // Names in the system font, the length's digits at their own size.
    for (IndexingColumn column : {IndexingColumn::clip, IndexingColumn::project, IndexingColumn::drive})
        EXPECT_EQ(cell(going, column, Qt::FontRole).value<QFont>(), Theme::bodyFont());
    EXPECT_EQ(cell(going, IndexingColumn::length, Qt::FontRole).value<QFont>(), Theme::digitsFont());

    EXPECT_FALSE(page->table->isColumnHidden(int(IndexingColumn::faces)));
    report.facesEnabled = false;
    page->apply(report, {});
    EXPECT_TRUE(page->table->isColumnHidden(int(IndexingColumn::faces)));
    // The column is hidden, not removed: the model still answers for it, so the numbers of the
    // columns stay the same whether faces are enabled or not.
    EXPECT_EQ(page->model->headerData(int(IndexingColumn::faces), Qt::Horizontal, Qt::DisplayRole).toString(), "Faces");
}

// Nothing runs for a clip that waits: its stages still to run show as
// waiting, not as queued or in progress, and its row says why, in the words
// of the indexing bar for a full disk.
TEST_F(IndexingPageTest, StagesThatWaitShowAsWaitingWithTheReason) {
    // The sentence is passed in through progress.waiting and has to come back word for word in the
    // status cells.
    const std::string full = "The disk is full. Free some space and try again.";
    IndexingClip working = row(1, "A001.mov", IndexingGroup::now);
    working.pictures = StageStatus::done;
    working.speech = StageStatus::working;
    working.preview = StageStatus::queued;
    working.decoded = 0.4;
    IndexingClip next = row(2, "A002.mov", IndexingGroup::next);
    // Its pictures are queued as well, set by row, so two stages of this clip change together when
    // it is held back.
    next.speech = StageStatus::queued;
    IndexingClip offline = row(3, "A003.mov", IndexingGroup::offline);
    offline.drive = drive("Card", false);
    offline.speech = StageStatus::queued;
    IndexingClip failed = row(4, "A004.mov", IndexingGroup::failed);
    failed.pictures = StageStatus::failed;
    failed.reason = "The file is damaged.";
    IndexingClip copying = row(5, "A005.mov", IndexingGroup::next);
    copying.pictures = StageStatus::queued;
    copying.copying = true;
    // Shown though the indexed clips are folded away.
    IndexingClip changed = row(6, "A006.mov", IndexingGroup::indexed);
    changed.pictures = StageStatus::done;
    changed.changed = "A006.mov changed since it was indexed";

    struct Case {
        const char* name;
        std::optional<std::string> waiting;
        bool paused;
        // Points to one of the clips above. Only its file name is read, to find the row to check;
        // the report holds copies.
        const IndexingClip* clip;
        QString pictures, speech, preview, status;
    };
    // A clip's own reason comes before the general one: offline, copying, failed and changed clips
    // keep their sentence even when the disk is full. A pause lifts the hold from the display, so
    // the stages read as queued again and the status is empty. Stages that are done or failed
    // never turn into waiting.
    const Case cases[] = {
        {"running", std::nullopt, false, &working, "Pictures: done", "Speech: in progress", "Preview: queued", ""},
        {"held back mid-stage", full, false, &working, "Pictures: done", "Speech: waiting", "Preview: waiting",
         QString::fromStdString(full)},
        {"held back in the queue", full, false, &next, "Pictures: waiting", "Speech: waiting", "",
         QString::fromStdString(full)},
        {"paused, not held", full, true, &next, "Pictures: queued", "Speech: queued", "", ""},
        {"offline", std::nullopt, false, &offline, "Pictures: waiting", "Speech: waiting", "", "A003.mov is offline"},
        {"offline on a full disk", full, false, &offline, "Pictures: waiting", "Speech: waiting", "",
         "A003.mov is offline"},
        {"failed", full, false, &failed, "Pictures: failed", "", "", "The file is damaged."},
        {"being copied", std::nullopt, false, &copying, "Pictures: waiting", "", "", "A005.mov is being copied"},
        {"being copied on a full disk", full, false, &copying, "Pictures: waiting", "", "", "A005.mov is being copied"},
        {"being copied, beside it", std::nullopt, false, &next, "Pictures: queued", "Speech: queued", "", ""},
        {"changed since it was indexed", full, false, &changed, "Pictures: done", "", "",
         "A006.mov changed since it was indexed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All six clips are in each report, though a case checks one row. That is how "being
        // copied, beside it" can show that a copy holds back its own clip and not its neighbour.
        IndexingReport report = reportOf({working, next, offline, failed, copying, changed});
        report.progress.waiting = c.waiting;
        report.paused = c.paused;
        page->apply(report, {});
        const int r = rowOf(QString::fromStdString(c.clip->filename));
        ASSERT_GE(r, 0);
        EXPECT_EQ(cell(r, IndexingColumn::pictures, Qt::ToolTipRole).toString(), c.pictures);
        EXPECT_EQ(cell(r, IndexingColumn::speech, Qt::ToolTipRole).toString(), c.speech);
        EXPECT_EQ(cell(r, IndexingColumn::preview, Qt::ToolTipRole).toString(), c.preview);
        EXPECT_EQ(cell(r, IndexingColumn::status, Qt::DisplayRole).toString(), c.status);
        // The clip held back in mid-stage still has 0.4 decoded, but a bar would look like work
        // going on, so the role must be empty.
        if (c.speech == "Speech: waiting") {
            EXPECT_FALSE(cell(r, IndexingColumn::status, IndexingModel::progressRole).isValid()) << "no bar";
        }
    }
    // A waiting stage draws a symbol of its own, not one of a stage that
    // runs or is about to.
    const auto speechSymbol = [&](const std::optional<std::string>& waiting, const QString& clip) {
        IndexingReport report = reportOf({working, next});
        report.progress.waiting = waiting;
        page->apply(report, {});
        // The picture is taken out as a QImage because QPixmap has no comparison, while images
        // compare by their pixels. It is also a value of its own, which the next apply cannot
        // change.
        return cell(rowOf(clip), IndexingColumn::speech, Qt::DecorationRole).value<QPixmap>().toImage();
    };
    const QImage waits = speechSymbol(full, "A001.mov");
    // Without this, a missing symbol would also pass as different from the two below.
    EXPECT_FALSE(waits.isNull());
    EXPECT_NE(waits, speechSymbol(std::nullopt, "A001.mov")) << "in progress";
    EXPECT_NE(waits, speechSymbol(std::nullopt, "A002.mov")) << "queued";
}

TEST_F(IndexingPageTest, TheRowMenuIsBuiltForTheClickedClip) {
    IndexingClip failed = row(1, "bad.mov", IndexingGroup::failed);
    failed.reason = "The file is damaged.";
    IndexingClip away = row(2, "Day 2 B.mov", IndexingGroup::indexed, ProjectID{2});
    away.drive = drive("Card", false);
    // All is chosen and the Indexed group opened below, because the clip in that group has no row,
    // and so no menu, while it is folded.
    page->show->setSelectedSegment(0);
    page->apply(reportOf({failed, away}), {{ProjectID{1}, "Day 10"}, {ProjectID{2}, "Day 2"}, {ProjectID{3}, "Day 9"}});
    page->rowClicked(rowOf("\u25B8 Indexed  1"));

    EXPECT_EQ(menuTitles(rowOf("bad.mov")), (QStringList{"Try Again", "Relink Media\u2026", "-", "Show in Cull",
                                                         "Show in File Manager", "-", "Move to Project"}));
    EXPECT_TRUE(menuTitles(rowOf("Failed  1")).isEmpty()) << "a header has no menu";
    // -1 is what rowOf gives for a text that is not there, so fillMenu has to take it and add
    // nothing.
    EXPECT_TRUE(menuTitles(-1).isEmpty());

    QMenu menu;
    page->fillMenu(menu, rowOf("Day 2 B.mov"));
    EXPECT_EQ(menu.actions().front()->text(), "Relink Media\u2026");
    EXPECT_TRUE(menuItem(menu, "Show in Cull")->isEnabled());
    EXPECT_FALSE(menuItem(menu, "Show in File Manager")->isEnabled()) << "its drive is away";
    QStringList targets;
    for (QAction* item : menuItem(menu, "Move to Project")->menu()->actions()) targets << item->text();
    // Compared letter by letter, "Day 10" would come before "Day 9". The clip is in "Day 2", which
    // is therefore no target.
    EXPECT_EQ(targets, (QStringList{"Day 9", "Day 10"})) << "numbers in order, its own project left out";

    std::optional<std::pair<ProjectID, QString>> searched;
    int searches = 0;
    page->onSearch = [&](ProjectID project, const QString& query) {
        searched = {project, query};
        // Counted as well as stored, since an item connected twice would leave the same query
        // behind and go unnoticed.
        ++searches;
    };
    menuItem(menu, "Show in Cull")->trigger();
    EXPECT_EQ(searches, 1) << "one click runs its item once";
    ASSERT_TRUE(searched);
    EXPECT_EQ(searched->first, ProjectID{2});
    // The extension is dropped, and the quotes are there because the name has spaces in it.
    EXPECT_EQ(searched->second, "clip:\"Day 2 B\"");

    // One project: nowhere to move to.
    page->apply(reportOf({failed}), {{ProjectID{1}, "Day 10"}});
    EXPECT_FALSE(menuTitles(rowOf("bad.mov")).contains("Move to Project"));
}

// Only the last extension goes, so "take.2.mov" becomes clip:take.2, and a space calls for quotes.
// A comma or a quote in the name gives no query at all; the menu then keeps its item but turns it
// off.
TEST_F(IndexingPageTest, ShowInCullIsOffForNamesTheQueryCannotWrite) {
    const struct {
        const char* filename;
        std::optional<QString> query;
    } cases[] = {
        {"A001.mov", QString("clip:A001")},      {"Day 2 B.mov", QString("clip:\"Day 2 B\"")},
        {"take.2.mov", QString("clip:take.2")},  {"Smith, John.mov", std::nullopt},
        {"the \"best\" take.mov", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(showInCullQuery(c.filename), c.query) << c.filename;

    page->apply(reportOf({row(1, "Smith, John.mov", IndexingGroup::indexed)}), {});
    // The only row is the closed Indexed header at 0; opening it gives the clip a row to ask a
    // menu for.
    page->rowClicked(0);
    QMenu menu;
    page->fillMenu(menu, rowOf("Smith, John.mov"));
    EXPECT_FALSE(menuItem(menu, "Show in Cull")->isEnabled());
}

TEST_F(IndexingPageTest, EmptyStates) {
    page->apply(reportOf({}), {});
    // Without a single clip the page shows the first-run state, and the summary, the bar and both
    // buttons go away with the table.
    EXPECT_TRUE(std::holds_alternative<EmptyStateView::FirstRun>(page->empty->state()));
    EXPECT_FALSE(page->empty->isHidden());
    EXPECT_FALSE(page->tableOpaque());
    EXPECT_EQ(page->summary->text(), "");
    EXPECT_TRUE(page->bar->isHidden());
    EXPECT_TRUE(page->retry->isHidden());
    EXPECT_TRUE(page->pause->isHidden());

    page->apply(reportOf({row(1, "a.mov", IndexingGroup::indexed)}), {});
    EXPECT_TRUE(page->empty->isHidden()) << "All shows the closed Indexed header";
    // One header row is content enough: the table is drawn opaque as soon as the empty state is
    // gone.
    EXPECT_TRUE(page->tableOpaque());
    page->show->setSelectedSegment(1);
    page->reload();
    // The only clip is indexed, so Not Done and Failed each have no rows, and each segment has its
    // own message.
    EXPECT_EQ(page->empty->state(), EmptyStateView::State(EmptyStateView::Message{"Nothing waiting to index"}));
    EXPECT_FALSE(page->empty->isHidden());
    page->show->setSelectedSegment(2);
    page->reload();
    EXPECT_EQ(page->empty->state(), EmptyStateView::State(EmptyStateView::Message{"Nothing failed"}));
}

TEST_F(IndexingPageTest, TheSelectionFollowsThePositionAcrossReloads) {
    page->apply(reportOf({row(1, "a.mov", IndexingGroup::next), row(2, "b.mov", IndexingGroup::next)}), {});
    // Row 0 is the "Up Next" header, so row 2 is b.mov. The next report has no b.mov and puts
    // a.mov in second place, and the selection stays on row 2, now a.mov, instead of looking for a
    // clip it held before.
    page->table->selectRow(2);
    page->apply(reportOf({row(3, "c.mov", IndexingGroup::next), row(1, "a.mov", IndexingGroup::next)}), {});
    const QModelIndexList selected = page->table->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front().row(), 2);
    EXPECT_EQ(selected.front().data().toString(), "a.mov");
}

// A studio with one clip whose file is there.
struct IndexingStudioTest : IndexingPageTest {
    IndexingStudioTest() {
        file = service.dir / "A001.mov";
        // The stream is a temporary and closes at the end of the statement, so the file is on disk
        // before the clip is added. Its content is plain text, as these tests need the file only
        // to exist.
        std::ofstream(file) << "clip";
        // The store is used on the service's thread, never directly from the test's own, so each
        // change to it goes through run.
        service.thread.run([&] {
            const ProjectID shoot = createProject(*service.store, "Shoot", {}, true).id;
            addClip(*service.store, shoot, file.string(), std::nullopt, MediaKind::video, std::nullopt);
        });
    }
    std::filesystem::path file;
};

TEST_F(IndexingStudioTest, StartReadsTheStudioAndStopDropsAReadInFlight) {
    page->start();
    EXPECT_TRUE(page->started());
    ASSERT_TRUE(processEventsUntil([&] { return page->report().has_value(); }));
    EXPECT_EQ(page->report()->clips.size(), 1U);
    EXPECT_EQ(page->names().size(), 1U);
    // Only the start is compared, since a time estimate may follow it.
    EXPECT_TRUE(page->summary->text().startsWith("0 of 1 indexed")) << page->summary->text().toStdString();
    const int clipRow = rowOf("A001.mov");
    ASSERT_GE(clipRow, 0);
    EXPECT_EQ(cell(clipRow, IndexingColumn::project, Qt::DisplayRole).toString(), "Shoot");

    // A second clip arrives; a stop right after a refresh began drops it.
    service.thread.run([&] {
        addClip(*service.store, page->report()->clips.front().project, (service.dir / "A002.mov").string(),
                std::nullopt, MediaKind::video, std::nullopt);
    });
    // Ends the page's own refreshing first, so the one read in question is the refresh on the next
    // line.
    page->stop();
    page->refresh();
    // The read has been asked for but cannot have been delivered, because no events were processed
    // in between.
    page->stop();
    EXPECT_FALSE(page->started());
    // An empty job on the service's thread comes after the read asked for above, and the two
    // rounds of events then give its result the chance to arrive. Without these steps the count
    // could still be 1 merely because the read was late.
    service.thread.run([] {});
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(page->report()->clips.size(), 1U) << "the stopped read was dropped";

    // A refresh works on a stopped page too, and this one is not followed by a stop, so the second
    // clip appears.
    page->refresh();
    EXPECT_TRUE(processEventsUntil([&] { return page->report()->clips.size() == 2; }));
}

TEST_F(IndexingStudioTest, ShowInFileManagerRevealsTheClipsFile) {
    QStringList revealed;
    // Takes the place of the real file manager, so no window opens. The hook outlives the test
    // while the lambda refers to a local, which is why it is cleared at the end.
    FileManager::hook = [&](const QStringList& paths) {
        revealed = paths;
        return true;
    };
    page->start();
    ASSERT_TRUE(processEventsUntil([&] { return page->report().has_value(); }));
    // With no further refreshes the row number found below stays good until the menu is filled.
    page->stop();
    const int clipRow = rowOf("A001.mov");
    ASSERT_GE(clipRow, 0);
    QMenu menu;
    page->fillMenu(menu, clipRow);
    menuItem(menu, "Show in File Manager")->trigger();
    // The path is not there yet when trigger returns, so the test has to keep the event loop
    // running.
    EXPECT_TRUE(processEventsUntil([&] { return !revealed.isEmpty(); }));
    EXPECT_EQ(revealed, QStringList{QString::fromStdString(file.string())});
    FileManager::hook = {};
}

TEST_F(IndexingStudioTest, PauseAndTryAgainRunTheirCommandsAndRefresh) {
    page->start();
    ASSERT_TRUE(processEventsUntil([&] { return page->report().has_value(); }));
    // From here the page no longer refreshes on its own, so a new paused state can only come from
    // the refresh that togglePause asks for.
    page->stop();
    EXPECT_FALSE(page->report()->paused);
    page->togglePause();
    ASSERT_TRUE(processEventsUntil([&] { return page->report()->paused; }));
    EXPECT_EQ(page->pause->text(), "Resume");
    EXPECT_TRUE(page->summary->text().endsWith(" \u00B7 Paused"));
    page->togglePause();
    EXPECT_TRUE(processEventsUntil([&] { return !page->report()->paused; }));
    EXPECT_EQ(page->pause->text(), "Pause");
}

TEST_F(IndexingStudioTest, AClipWaitingForItsFileIsShownUnderItsDriveWithNoTimePromised) {
    // A001.mov is there; B001.mov's file went while its drive stayed, and
    // the indexer has found it gone.
    service.thread.run([&] {
        StudioStore& store = *service.store;
        // Read before B001.mov is added, when A001.mov is the only clip in the store, so the first
        // pending one is sure to be it.
        const ClipID here = clipsWithState(store, IndexState::pending).front().id;
        const ProjectID shoot = clip(store, here)->projectID;
        const ClipID gone =
            addClip(store, shoot, (service.dir / "B001.mov").string(), std::nullopt, MediaKind::video, std::nullopt)
                ->id;
        updateClipProbe(store, here, 90, 25, 64, 36, MediaKind::video, false, std::nullopt, std::nullopt);
        // Ten minutes, long enough to show in the summary if this clip were counted: 90 + 600
        // seconds would read as "about 12 min left" instead of 2.
        updateClipProbe(store, gone, 600, 25, 64, 36, MediaKind::video, false, std::nullopt, std::nullopt);
        const std::string mount = service.dir.path().string();
        const VolumeID work =
            noteVolume(store, VolumeIdentity{"mount:" + mount, "Work", mount, std::nullopt, false}, Date{1}).id;
        setClipVolumes(store, {{here, work}, {gone, work}});
        // Only the clip without a file is handed to the indexer; A001.mov stays pending and is
        // listed under Up Next.
        enqueue(service.studio->indexer, {gone});
    });
    page->start();
    // Waits for the header and not just for a report, since the first report may come before the
    // indexer has missed the file.
    ASSERT_TRUE(processEventsUntil([&] { return rowOf("Work  1") >= 0; })) << shownRows().join("|").toStdString();
    page->stop();
    EXPECT_EQ(shownRows(), (QStringList{"Up Next  1", "A001.mov", "Work  1", "B001.mov"}));
    EXPECT_EQ(page->summary->text(), "0 of 2 indexed \u00B7 about 2 min left") << "A001's minute and a half alone";
    const int waiting = rowOf("B001.mov");
    EXPECT_EQ(cell(waiting, IndexingColumn::drive, Qt::DisplayRole).toString(), "Work");
    EXPECT_EQ(cell(waiting, IndexingColumn::pictures, Qt::ToolTipRole).toString(), "Pictures: waiting");
    EXPECT_FALSE(cell(waiting, IndexingColumn::status, IndexingModel::progressRole).isValid());
    EXPECT_EQ(cell(waiting, IndexingColumn::status, Qt::DisplayRole).toString(), "B001.mov is offline");
    EXPECT_EQ(cell(rowOf("A001.mov"), IndexingColumn::pictures, Qt::ToolTipRole).toString(), "Pictures: queued");
    // Where the pointer rests on its row, it says why it waits.
    for (IndexingColumn column : {IndexingColumn::clip, IndexingColumn::drive, IndexingColumn::status})
        EXPECT_EQ(cell(waiting, column, Qt::ToolTipRole).toString(), "B001.mov is offline");
    // A clip that is not held back has no reason to give, so its cell has no tooltip at all.
    EXPECT_FALSE(cell(rowOf("A001.mov"), IndexingColumn::clip, Qt::ToolTipRole).isValid());
}

// A full disk as the indexer meets it: the clip left to index waits, on
// the page as in the indexing bar.
TEST_F(IndexingStudioTest, AFullDiskHoldsTheClipsLeftToIndexAndThePageSaysWhy) {
    const std::string full = "The disk is full. Free some space and try again.";
    service.thread.run([&] {
        // Sets the hold straight in the indexer's state, so no disk has to be filled. The page has
        // not started yet, so the first report it reads already carries the hold and waiting for
        // any report is enough.
        service.studio->indexer.withState([&](Indexer::State& state) {
            state.hold = StudioHold::diskFull;
            state.holdSentence = full;
        });
    });
    page->start();
    ASSERT_TRUE(processEventsUntil([&] { return page->report().has_value(); }));
    page->stop();
    // The reason stands where the time would be: held clips make no progress, so no estimate is
    // shown.
    EXPECT_EQ(page->summary->text(), "0 of 1 indexed \u00B7 " + QString::fromStdString(full));
    const int held = rowOf("A001.mov");
    ASSERT_GE(held, 0);
    EXPECT_EQ(cell(held, IndexingColumn::pictures, Qt::ToolTipRole).toString(), "Pictures: waiting");
    EXPECT_EQ(cell(held, IndexingColumn::status, Qt::DisplayRole).toString(), QString::fromStdString(full));
}

} // namespace
} // namespace tarnix
