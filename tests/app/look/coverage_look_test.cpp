/*
 * Shows the coverage sheet in three ways: filled by hand, filled by typing moments that are
 * searched for in a real store, and replaced by the shot list editor. The first two run a studio
 * on its own thread, write to its store through service.thread.run and drive a whole
 * MainViewController. Both wait for the flow's first load before touching the view, because a
 * sheet arriving later would overwrite what the test put there. The editor needs only a
 * CoverageView in a plain window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/coverage/coverage_flow.h"
#include "app/coverage/coverage_table.h"
#include "app/coverage/coverage_view.h"
#include "app/coverage/moment_cell.h"
#include "app/coverage/shot_list_editor.h"
#include "app/kit/primary_button.h"
#include "app/kit/theme.h"
#include "app/main_window/main_view_controller.h"
#include "app/studio_on_thread.h"
#include "core/studio/studio.h"
#include "look.h"
#include "search_look.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shot_text.h"
#include "store/shots.h"
#include "store/transcripts.h"
#include "support/fake_embedder.h"
#include "support/temp_dir.h"
#include "support/test_adapters.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::saveScreen;

// Builds a row whose counts all follow from the number of picks: four picks give four shots, two
// takes, two angles and 4.5 + 5.5 + 6.5 + 7.5 = 24 seconds, while two picks give one take and one
// angle. With no picks the list and the seconds stay empty, though takes and angles still say one.
MomentCoverage moment(const std::string& key, const std::string& name, MomentCoverage::Mark mark, int picks,
                      const std::string& chapter) {
    MomentCoverage row;
    row.moment.key = key;
    row.moment.name = name;
    row.moment.query = name;
    row.chapter = chapter;
    row.mark = mark;
    row.shots = picks;
    row.takes = picks > 2 ? 2 : 1;
    row.angles = picks > 3 ? 2 : 1;
    row.cameras = 1;
    for (int at = 0; at < picks; ++at) {
        MomentPick pick;
        pick.shot.id = ShotID{std::int64_t(key.size()) * 100 + at};
        pick.range = {0, 4.5 + at};
        pick.clip.filename = "A00" + std::to_string(at + 1) + ".mov";
        pick.why = "steady, faces";
        row.picks.push_back(pick);
        row.seconds += 4.5 + at;
    }
    // Voices go by the row's name, so renaming that row in the sheet below would lose them.
    if (name == "Toasts") row.voices = {"Ann", "Ben", "Cal", "Dee"};
    return row;
}

// The work area in its story area, the sheet of a wedding in its slot.
TEST(Look, TheCoverageSheetInTheStoryArea) {
    const testing::TempDir dir;
    const std::vector<QImage> pictures = testing::testStills(dir.path());
    testing::StudioOnThread service;
    MainViewController main(*service.link);
    // The project is made on the studio thread, where the store is used, and run() hands it back
    // here. It has to be current before the story mode is switched on.
    testing::probe(main).projects().current =
        service.thread.run([&] { return createProject(*service.store, "Wedding", {}, true); });
    main.setWindowTitle("Story");
    testing::showWindow(main, QRect(20, 20, 1560, 960));
    testing::probe(main).story().setMode(true);
    CoverageFlow& flow = *testing::probe(main).coverageFlow();
    // The studio's own first sheet, of a project without footage, is read
    // first; this one takes its place.
    ASSERT_TRUE(testing::processEventsUntil([&] { return flow.loadsStarted >= 1 && !flow.coverageLoading; }));
    // Lets the studio finish what is still queued. The check after it makes sure no further load
    // has begun that could replace the sheet set below.
    service.drain();
    ASSERT_FALSE(flow.coverageLoading);
    testing::probe(main).story().setEmptyState(std::nullopt);
    CoverageView& view = *flow.coverage;
    view.unfoldsSelection = true;
    std::size_t next = 0;
    // Answers within the call, so the unfolded picks have their pictures without a separate wait.
    // The stills are handed out in turn and start over after the last.
    view.actions.picture = [&](const MomentPick&, std::function<void(std::optional<QImage>)> answer) {
        answer(pictures[next++ % pictures.size()]);
    };
    Coverage sheet;
    sheet.project = testing::probe(main).projects().current->id;
    sheet.chapters = {{"prep", "Getting ready", {}, {}, 8}, {"ceremony", "Ceremony", {}, {}, 12}};
    MomentCoverage unheard = moment("own/4", "Vows", MomentCoverage::Mark::thin, 1, "ceremony");
    unheard.unheard = {"Ann", "Ben"};
    // The picks add up to 4 + 0 + 7 + 1 + 3 + 2 = 17, and their seconds to 24 + 0 + 52.5 + 4.5 +
    // 16.5 + 10 = 107.5, which the summary checked below shows cut to 1:47. Changing a row changes
    // that text.
    sheet.rows = {moment("own/1", "Dress on", MomentCoverage::Mark::found, 4, "prep"),
                  moment("own/2", "Rings close up", MomentCoverage::Mark::missing, 0, "prep"),
                  moment("own/3", "Walk down the aisle", MomentCoverage::Mark::found, 7, "ceremony"),
                  unheard,
                  moment("own/5", "Toasts", MomentCoverage::Mark::found, 3, ""),
                  moment("own/6", "First kiss", MomentCoverage::Mark::thin, 2, "ceremony")};
    // moment() always sets a chapter, even an empty one; clearing it makes this a row that belongs
    // to none.
    sheet.rows[4].chapter.reset();
    std::vector<Suggestion> suggestions;
    // Three black shots of 1.5, 2 and 2.5 seconds and one whip of 3, with ids from 900 up.
    for (int at = 0; at < 4; ++at) {
        Suggestion black;
        black.shot.id = ShotID{900 + at};
        black.shot.range = {0, 1.5 + at * 0.5};
        black.reason = at < 3 ? RejectReason::black : RejectReason::whip;
        suggestions.push_back(black);
    }
    view.setSheet(sheet, suggestions);
    // The project's first sheet had no such row, so nothing left it out.
    view.toggleMoment("own/2");
    view.ask->show();
    // "Walk down the aisle" unfolds into its seven picks.
    view.table->setFocus();
    // Chapter headings take up table rows too: the first heading is 0, its two moments 1 and 2,
    // the second heading 3, so this moment is 4.
    view.table->selectOnly(4);
    ASSERT_TRUE(
        testing::processEventsUntil([&] { return view.table->visualRect(view.model->index(4)).height() == 170; }));
    const QImage screen = saveScreen("coverage-sheet");
    EXPECT_GT(colours(screen, onScreen(*view.table)), 20U);
    // Make Stacks is the toolbar's in the story area: the summary says what it adds.
    EXPECT_EQ(view.summary->text(), "Make Stacks adds 17 selects · 1:47");
    EXPECT_TRUE(view.makeButton->isHidden());
    // The story area is too narrow for the question beside everything
    // else: it keeps its words on a line of its own.
    EXPECT_EQ(view.askLabel->text(), "Make stacks when indexing finishes?");
}

// Clips of a word on a colour, the word read on screen and said, in a
// studio without a picture model (its tower knows no words); two moments
// typed one after the other, Return after each: the one its words find is
// found, the other says it found nothing.
TEST(Look, TypedMomentsFindWhatTheirWordsFind) {
    StudioAdapters adapters = testing::plainAdapters();
    adapters.embedder = std::make_shared<testing::WordlessEmbedder>(StudioStore::vectorValues);
    adapters.encoder = std::make_shared<JpegSequenceEncoder>();
    testing::StudioOnThread service(std::move(adapters));
    const Project wedding = service.thread.run([&] { return createProject(*service.store, "Wedding", {}, true); });
    const std::vector<testing::Footage> footage{
        {"C001_RING.mov", 200, 60, 60}, {"C002_CAKE.mov", 60, 160, 80}, {"C003_TOAST.mov", 70, 90, 200}};
    service.thread.run([&] {
        StudioStore& store = *service.store;
        for (std::size_t at = 0; at < footage.size(); ++at) {
            const std::string name = footage[at].name;
            const std::filesystem::path file = service.dir / name;
            // The temporary stream closes at the end of the statement, so the file is on disk
            // before the clip is added.
            std::ofstream(file) << "footage";
            const ClipID clip =
                addClip(store, wedding.id, file.string(), std::nullopt, MediaKind::video, std::nullopt)->id;
            updateClipProbe(store, clip, 4, 25, 1920, 1080, MediaKind::video, false, std::string("A"), std::nullopt);
            // Each clip gets a 1 in a place of its own, so no two looks are alike and only the
            // words tie a clip to a moment.
            std::vector<float> look(StudioStore::vectorValues, 0.0f);
            look[at] = 1;
            const ShotID shot = replaceShots(store, clip, {{{0, 4}, 1, look}}).front().id;
            // Takes what lies between the underscore and the dot: in "C001_RING.mov" the dot is at
            // 9, so four characters from 5 on give "RING". The names must keep a prefix of five
            // characters.
            const std::string word = name.substr(5, name.find('.') - 5);
            writeShotAttributes(store, shot, {}, {{"text", word}});
            // Said in lower case and read on screen in capitals, so the word is there both ways.
            replaceTranscript(store, clip,
                              {{clip, {0.5, 1.5}, QString::fromStdString(word).toLower().toStdString(), {}}}, {});
            setIndexState(store, clip, IndexState::indexed, std::nullopt);
            // Eight equal frames are written to the path the studio's proxy names for this clip,
            // to give the row a picture to load.
            JpegSequenceEncoder().writeSequence(std::vector<Picture>(8, testing::sceneOf(footage[at], {})),
                                                service.studio->proxy.sequenceFile(clip, 0), 0.9);
        }
    });
    MainViewController main(*service.link);
    testing::probe(main).projects().current = wedding;
    main.setWindowTitle("Story");
    testing::showWindow(main, QRect(20, 20, 1560, 960));
    testing::probe(main).story().setMode(true);
    CoverageFlow& flow = *testing::probe(main).coverageFlow();
    ASSERT_TRUE(testing::processEventsUntil([&] { return flow.loadsStarted >= 1 && !flow.coverageLoading; }));
    CoverageView& view = *flow.coverage;
    // Headings share the list with moments, and get_if passes over them. The pointer leads into
    // the view's own rows, so it is looked up again after events have run instead of being kept.
    const auto rowNamed = [&](const std::string& name) -> const MomentCoverage* {
        for (const CoverageRows::Row& row : view.state.rows)
            if (const auto* moment = std::get_if<MomentCoverage>(&row); moment && moment->moment.name == name)
                return moment;
        return nullptr;
    };

    QTest::mouseClick(view.addField, Qt::LeftButton);
    for (const char* moment : {"ring", "unicorn"}) {
        // Keys go to whichever widget has the focus, so the second word reaches the field only if
        // Return leaves the focus there.
        QTest::keyClicks(QApplication::focusWidget(), moment);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // A row being present is not enough: the load must be over too before its picks are checked.
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return rowNamed("ring") != nullptr && rowNamed("unicorn") != nullptr && !flow.coverageLoading; }));
    // Only the found moment is waited for, since the other has no pick to take a picture from.
    ASSERT_TRUE(testing::processEventsUntil([&] { return view.thumbnails.contains(rowNamed("ring")->moment.key); }));
    const QImage screen = saveScreen("coverage-typed-moments");
    EXPECT_GT(colours(screen, onScreen(*view.table)), 3U);
    const MomentCoverage& ring = *rowNamed("ring");
    EXPECT_EQ(ring.shots, 1);
    ASSERT_EQ(ring.picks.size(), 1U);
    EXPECT_EQ(ring.picks.front().clip.filename, "C001_RING.mov");
    EXPECT_EQ(MomentCell::factsText(*rowNamed("unicorn")), "nothing found");
    EXPECT_EQ(QApplication::focusWidget(), view.addField);
}

TEST(Look, TheShotListEditorInPlaceOfTheSheet) {
    QWidget window;
    window.setWindowTitle("Story");
    applySurface(window, Theme::background(), std::nullopt, 0);
    // Declared after its parent window, so it is destroyed first and the window does not try to
    // delete an object on the stack.
    CoverageView view(&window);
    view.setGeometry(20, 20, 1160, 700);
    testing::showWindow(window, QRect(40, 40, 1200, 760));
    // The text covers an entry above any heading, two headed groups, blank lines between them and
    // an entry ending in "x2".
    view.showEditor("- Drone\n\nGetting ready:\n- Dress on\n- Rings close up x2\n\nCeremony:\n- Walk down the aisle\n- "
                    "Vows\n- First kiss\n");
    const QImage screen = saveScreen("coverage-shot-list");
    EXPECT_GT(colours(screen, onScreen(*view.editor)), 3U);
}

} // namespace
} // namespace tarnix
