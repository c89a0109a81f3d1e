#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "app/coverage/coverage_flow.h"
#include "app/coverage/coverage_host.h"
#include "app/coverage/coverage_table.h"
#include "app/coverage/coverage_view.h"
#include "app/coverage/moment_cell.h"
#include "app/drawer/drawer_controller.h"
#include "app/drawer/drawer_fixture.h"
#include "app/keys/key_action.h"
#include "app/kit/area.h"
#include "app/kit/status_line.h"
#include "app/kit/theme.h"
#include "app/main_window/main_view_controller.h"
#include "app/search/query_field.h"
#include "app/search/search_flow.h"
#include "app/studio_on_thread.h"
#include "app/viewer/mpv_player.h"
#include "app/viewer/viewer_controller.h"
#include "core/coverage/moment_rows.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/stacks.h"
#include "support/patience.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

// A work area over a real studio with one project, in the story area, its
// first sheet read.
struct StoryArea {
    testing::StudioOnThread service;
    ProjectID project = service.thread.run([this] { return createProject(*service.store, "Shoot", {}, true).id; });
    MainViewController main{*service.link};
    CoverageFlow& flow = *testing::probe(main).coverageFlow();
    CoverageHost& host = *testing::probe(main).coverageHost();
    CoverageView& view = *flow.coverage;
    std::vector<Area> areas;

    StoryArea() {
        probe(main).projects().set(service.thread.run([this] { return projects(*service.store); }));
        probe(main).projects().current = probe(main).projects().all().front();
        main.setOnWantsArea([this](Area area) { areas.push_back(area); });
        main.resize(1440, 900);
        main.show();
        main.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&main, testing::patienceMs));
        probe(main).story().setMode(true);
        EXPECT_TRUE(testing::processEventsUntil([&] { return flow.loadsStarted == 1; }));
        quiet();
    }

    QString status() const { return testing::probe(main).drawer()->views.trailingLabel->status(); }
    // Until the studio, the drawer and the sheet have nothing left to do.
    void quiet() {
        for (int round = 0; round < 4; ++round) {
            EXPECT_TRUE(testing::processEventsUntil(
                [&] { return !flow.coverageLoading && testing::probe(main).drawer()->running.reloads == 0; }));
            service.thread.run([] {});
            QApplication::processEvents();
        }
    }
    // A shot of 4 seconds of a clip in the studio's folder, which the test
    // may make a real movie of.
    ShotID shot(const std::string& name) {
        return service.thread.run([&] {
            StudioStore& store = *service.store;
            const ClipID clip =
                addClip(store, project, (service.dir / name).string(), std::nullopt, MediaKind::video, std::nullopt)
                    ->id;
            std::vector<NewShot> shots{{{0, 4}, 0, std::vector<float>(StudioStore::vectorValues, 0.0f)}};
            return replaceShots(store, clip, shots).front().id;
        });
    }
};

TEST(CoverageWiring, OpeningAProjectsSheetSwitchesToIt) {
    StoryArea story;
    const ProjectID other =
        story.service.thread.run([&] { return createProject(*story.service.store, "Other", {}, true).id; });
    story.flow.openCoverage(story.project);
    EXPECT_EQ(story.areas, std::vector{Area::story});
    story.flow.openCoverage(ProjectID{999});
    story.service.thread.run([] {});
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(probe(story.main).projects().current->id, story.project);
    story.flow.openCoverage(other);
    ASSERT_TRUE(testing::processEventsUntil([&] { return story.areas.size() == 2; }));
    EXPECT_EQ(probe(story.main).projects().current->id, other);
    EXPECT_EQ(story.areas.back(), Area::story);
}

// A moment the studio adds shows in the sheet without being asked for.
TEST(CoverageWiring, TheSheetFollowsTheStudiosChangesOnItsOwn) {
    StoryArea story;
    story.service.thread.run([&] {
        addMoment(*story.service.studio, story.project, "Bouquet toss", std::nullopt, std::nullopt, MomentPolicy{});
    });
    ASSERT_TRUE(testing::processEventsUntil([&] {
        return std::any_of(story.view.state.rows.begin(), story.view.state.rows.end(),
                           [](const CoverageRows::Row& row) {
                               const auto* moment = std::get_if<MomentCoverage>(&row);
                               return moment && moment->moment.name == "Bouquet toss";
                           });
    }));
}

// The window's side of the sheet: the story slot shows the sheet or its
// empty state with the spinner over them, the status goes to the drawer's
// line, a search to the query field, the cull area comes up with the grid
// having the keys, the alternate is the viewer's and a stack shows in the
// drawer.
TEST(CoverageWiring, TheHostAnswersFromTheWorkAreasSlotStatusLineViewerAndDrawer) {
    StoryArea story;
    // Nothing indexed: the empty state in place of the sheet.
    EXPECT_FALSE(probe(story.main).story().empty->isHidden());
    EXPECT_EQ(probe(story.main).story().empty->state(), EmptyStateView::State(EmptyStateView::NothingIndexed{}));
    EXPECT_TRUE(story.view.isHidden());
    ASSERT_TRUE(story.host.sheetRead());
    EXPECT_EQ(story.host.sheetRead()->first, story.project);
    story.host.showEmptyState(std::nullopt);
    EXPECT_TRUE(probe(story.main).story().empty->isHidden());
    EXPECT_TRUE(story.view.addField->isVisible());
    story.host.showSpinner(true);
    EXPECT_FALSE(probe(story.main).story().spinner->isHidden());
    story.host.showSpinner(false);
    EXPECT_TRUE(probe(story.main).story().spinner->isHidden());

    story.host.showStatus("rejected 3 shots");
    EXPECT_EQ(story.status(), "rejected 3 shots");

    story.main.setFocus(MainViewController::Focus::viewer);
    story.host.search("suggested:black");
    story.host.showCull();
    EXPECT_EQ(testing::probe(story.main).queryField()->text(), "suggested:black");
    EXPECT_EQ(story.areas, std::vector{Area::cull});
    EXPECT_EQ(probe(story.main).state().focus, MainViewController::Focus::grid);
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return testing::probe(story.main).search()->shownQuery() == QString("suggested:black"); }));

    const ShotID first = story.shot("A.mov");
    const ShotID second = story.shot("B.mov");
    const Stack stacked = story.service.thread.run(
        [&] { return insertStack(*story.service.store, story.project, "Selects", std::nullopt); });
    const StackID stack = stacked.id;
    const RangeID select = story.service.thread.run([&] {
        return insertRange(*story.service.store, stack, first, {0, 2}, std::nullopt, std::nullopt, std::nullopt).id;
    });
    ViewerController& viewer = *testing::probe(story.main).viewer();
    Alternate current;
    current.shot.id = first;
    current.isCurrent = true;
    Alternate other;
    other.shot.id = second;
    other.range = {1, 3};
    viewer.state.takeAlternates({current, other});
    viewer.state.setSwapTarget(std::nullopt);
    viewer.state.pickAlternate(1);
    EXPECT_FALSE(story.host.chosenAlternate()) << "nothing to swap into";
    viewer.state.setSwapTarget(select);
    const std::optional<std::pair<RangeID, Alternate>> chosen = story.host.chosenAlternate();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->first, select);
    EXPECT_EQ(chosen->second.shot.id, second);

    // The drawer shows the project, as the window's refresh has it.
    testing::probe(story.main).drawer()->state.setProject(story.project);
    story.host.showStack(stack);
    ASSERT_TRUE(testing::processEventsUntil([&] {
        return testing::probe(story.main).drawer()->state.currentStack() &&
               testing::probe(story.main).drawer()->state.currentStack()->id == stack;
    }));
}

// A moment clicked in the sheet unfolds to its picks, and a pick clicked
// there shows its shot in the viewer with the pick's range marked, the
// viewer taking the keys: Space then leaves the moment in.
TEST(CoverageWiring, AClickedMomentUnfoldsAndItsPickPlaysInTheViewer) {
    Theme::setReduceMotion(true);
    testing::loadShippedKeymap();
    StoryArea story;
    const std::string movie = (story.service.dir / "Vows.mov").string();
    ASSERT_EQ(std::system(("ffmpeg -nostdin -y -loglevel error -f lavfi -i color=c=gray:s=64x36:r=25:d=4 "
                           "-c:v libx264 -pix_fmt yuv420p '" +
                           movie + "'")
                              .c_str()),
              0);
    const ShotID shot = story.shot("Vows.mov");
    MomentPick pick = story.service.thread.run([&] {
        MomentPick made;
        made.shot = *tarnix::shot(*story.service.store, shot);
        made.clip = *clip(*story.service.store, made.shot.clipID);
        return made;
    });
    pick.range = {1, 3};
    pick.why = "best take";
    MomentCoverage vows;
    vows.moment.key = "vows";
    vows.moment.name = "Vows";
    vows.picks = {pick};
    vows.shots = 1;
    vows.mark = MomentCoverage::Mark::found;
    story.host.showEmptyState(std::nullopt);
    story.view.setSheet(Coverage{story.project, {}, {vows}});
    const auto& rows = story.view.state.rows;
    const int at = static_cast<int>(
        std::find_if(rows.begin(), rows.end(),
                     [](const CoverageRows::Row& row) { return std::holds_alternative<MomentCoverage>(row); }) -
        rows.begin());
    ASSERT_LT(at, static_cast<int>(rows.size()));
    CoverageTable& table = *story.view.table;
    const auto rect = [&] { return table.visualRect(story.view.model->index(at)); };
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(400, rect().center().y()));
    ASSERT_EQ(story.view.state.unfolded, at);

    story.main.setFocus(MainViewController::Focus::grid);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, MomentCell::pickRect(rect(), 0).center());
    const ViewerController& viewer = *testing::probe(story.main).viewer();
    ASSERT_TRUE(viewer.state.current());
    EXPECT_EQ(viewer.state.current()->shot.id, shot);
    EXPECT_EQ(viewer.state.markedRange(), (TimeRange{1, 3}));
    EXPECT_EQ(probe(story.main).state().focus, MainViewController::Focus::viewer);
    EXPECT_EQ(viewer.player->rate(), 0);

    // Space goes to the work area, whose keys are the viewer's now: there
    // the menu bar's Play/Pause takes it.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(story.view.state.unchecked.empty()) << "Space left the moment out";
    EXPECT_EQ(QApplication::focusWidget(), &story.main) << "the sheet kept the keys";
    EXPECT_EQ(story.main.keyContext(), KeyContext::viewer);
    Theme::setReduceMotion(false);
}

} // namespace
} // namespace tarnix
