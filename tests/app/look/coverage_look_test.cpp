#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <string>
#include <vector>

#include "app/coverage/coverage_flow.h"
#include "app/coverage/coverage_table.h"
#include "app/coverage/coverage_view.h"
#include "app/coverage/shot_list_editor.h"
#include "app/main_window/main_view_controller.h"
#include "app/studio_on_thread.h"
#include "app/theme.h"
#include "look.h"
#include "store/projects.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::saveScreen;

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
    if (name == "Toasts") row.voices = {"Ann", "Ben", "Cal", "Dee"};
    return row;
}

// The work area in its story area, the sheet of a wedding in its slot.
TEST(Look, TheCoverageSheetInTheStoryArea) {
    const testing::TempDir dir;
    const std::vector<QImage> pictures = testing::testStills(dir.path());
    testing::StudioOnThread service;
    MainViewController main(*service.link);
    main.currentProject = service.thread.run([&] { return createProject(*service.store, "Wedding", {}, true); });
    main.setWindowTitle("Story");
    testing::showWindow(main, QRect(20, 20, 1560, 960));
    main.setStoryMode(true);
    CoverageFlow& flow = *main.coverageFlow;
    // The studio's own first sheet, of a project without footage, is read
    // first; this one takes its place.
    ASSERT_TRUE(testing::processEventsUntil([&] { return flow.loadsStarted >= 1 && !flow.coverageLoading; }));
    for (int round = 0; round < 4; ++round) {
        service.thread.run([] {});
        QApplication::processEvents();
    }
    ASSERT_FALSE(flow.coverageLoading);
    main.setStoryEmptyState(std::nullopt);
    CoverageView& view = *flow.coverage;
    view.unfoldsSelection = true;
    std::size_t next = 0;
    view.picture = [&](const MomentPick&, std::function<void(std::optional<QImage>)> answer) {
        answer(pictures[next++ % pictures.size()]);
    };
    Coverage sheet;
    sheet.project = main.currentProject->id;
    sheet.chapters = {{"prep", "Getting ready", {}, {}, 8}, {"ceremony", "Ceremony", {}, {}, 12}};
    MomentCoverage unheard = moment("own/4", "Vows", MomentCoverage::Mark::thin, 1, "ceremony");
    unheard.unheard = {"Ann", "Ben"};
    sheet.rows = {moment("own/1", "Dress on", MomentCoverage::Mark::found, 4, "prep"),
                  moment("own/2", "Rings close up", MomentCoverage::Mark::missing, 0, "prep"),
                  moment("own/3", "Walk down the aisle", MomentCoverage::Mark::found, 7, "ceremony"),
                  unheard,
                  moment("own/5", "Toasts", MomentCoverage::Mark::found, 3, ""),
                  moment("own/6", "First kiss", MomentCoverage::Mark::thin, 2, "ceremony")};
    sheet.rows[4].chapter.reset();
    std::vector<Suggestion> suggestions;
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
    view.table->selectOnly(4);
    ASSERT_TRUE(
        testing::processEventsUntil([&] { return view.table->visualRect(view.model->index(4)).height() == 170; }));
    QTest::qWait(50);
    const QImage screen = saveScreen("coverage-sheet");
    EXPECT_GT(colours(screen, onScreen(*view.table)), 20U);
    EXPECT_EQ(view.summary->text(), "17 selects · 1:47");
    // The story area is too narrow for the question beside everything
    // else: it keeps its words on a line of its own.
    EXPECT_EQ(view.askLabel->text(), "Make stacks when indexing finishes?");
}

TEST(Look, TheShotListEditorInPlaceOfTheSheet) {
    QWidget window;
    window.setWindowTitle("Story");
    applySurface(window, Theme::background(), std::nullopt, 0);
    CoverageView view(&window);
    view.setGeometry(20, 20, 1160, 700);
    testing::showWindow(window, QRect(40, 40, 1200, 760));
    view.showEditor("- Drone\n\nGetting ready:\n- Dress on\n- Rings close up x2\n\nCeremony:\n- Walk down the aisle\n- "
                    "Vows\n- First kiss\n");
    QTest::qWait(50);
    const QImage screen = saveScreen("coverage-shot-list");
    EXPECT_GT(colours(screen, onScreen(*view.editor)), 3U);
}

} // namespace
} // namespace tarnix
