#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <atomic>
#include <memory>
#include <vector>

#include "app/areas_view_controller.h"
#include "app/keys/key_chord.h"
#include "app/labels/banner.h"
#include "app/labels/labels_controller.h"
#include "app/labels/labels_flow.h"
#include "app/labels/labels_host.h"
#include "app/main_window/main_view_controller.h"
#include "app/people/people_host.h"
#include "app/search/query_field.h"
#include "app/search/search_flow.h"
#include "app/studio_on_thread.h"
#include "store/projects.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;

// A work area over a real studio with the project Wedding, read, recording
// the areas asked for and the searches run.
struct HostedWorkArea {
    testing::StudioOnThread service;
    Project wedding = service.thread.run([this] { return createProject(*service.store, "Wedding", {}, true); });
    std::unique_ptr<MainViewController> owned = std::make_unique<MainViewController>(*service.link);
    MainViewController& main = *owned;
    std::vector<Area> areas;
    std::shared_ptr<std::atomic<int>> searches = std::make_shared<std::atomic<int>>(0);

    HostedWorkArea() {
        probe(main).projects().set({wedding});
        probe(main).projects().loaded = true;
        main.setOnWantsArea([this](Area area) { areas.push_back(area); });
        testing::probe(main).search()->setCommand(
            [searches = searches, real = testing::probe(main).search()->command()](Studio& studio,
                                                                                   const SearchRequest& ask) {
                ++*searches;
                return real(studio, ask);
            });
    }
    ~HostedWorkArea() {
        service.thread.run([] {});
    }
};

TEST(LabelsWiring, AGapsShotsAreSearchedForLookAlikesInTheCullArea) {
    HostedWorkArea window;
    const int before = *window.searches;
    testing::probe(window.main).labelsHost()->showShotsLike(ShotID{12});
    EXPECT_EQ(testing::probe(window.main).queryField()->text(), "like:12");
    ASSERT_EQ(window.areas.size(), 1U);
    EXPECT_EQ(window.areas[0], Area::cull);
    EXPECT_TRUE(processEventsUntil([&] { return *window.searches == before + 1; }));
}

// The people page's search in cull rewrites what the query field holds.
TEST(PeopleWiring, ASearchInCullRewritesTheQueryFieldAndSearchesInTheCullArea) {
    HostedWorkArea window;
    testing::probe(window.main).queryField()->setText(R"(beach -night person:bob)");
    std::vector<std::string> typed;
    testing::probe(window.main).peopleHost()->searchInCull([&](const std::string& text) {
        typed.push_back(text);
        return std::string("beach -night person:ann");
    });
    EXPECT_EQ(typed, std::vector<std::string>{"beach -night person:bob"});
    EXPECT_EQ(window.areas, (std::vector<Area>{Area::cull}));
    EXPECT_EQ(testing::probe(window.main).queryField()->text(), QString("beach -night person:ann"));
    ASSERT_TRUE(processEventsUntil(
        [&] { return testing::probe(window.main).search()->shownQuery() == QString("beach -night person:ann"); }));
}

TEST(LabelsWiring, TheMenuItemAndTheKeyAskForTheLabelsDestination) {
    HostedWorkArea window;
    std::vector<LibraryDestination> asked;
    window.main.setOnWantsLibrary([&](const LibraryDestination& destination) { asked.push_back(destination); });
    ASSERT_TRUE(window.main.answers("openLabels"));
    QAction item;
    window.main.perform("openLabels", item);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    probe(window.main).keys().performAction("labels.open", *KeyChord::fromEvent(key), key);
    EXPECT_EQ(asked, (std::vector<LibraryDestination>{LibraryDestination::labels(), LibraryDestination::labels()}));
}

TEST(LabelsWiring, TheLibraryHostsThePageAtItsLabelsDestination) {
    testing::StudioOnThread service;
    AreasViewController areas(*service.link);
    areas.resize(1300, 900);
    areas.show();
    testing::probe(areas.main).labels()->openLabels();
    EXPECT_EQ(areas.area(), Area::library);
    ASSERT_TRUE(testing::probe(areas.main).labels()->labelsController);
    QWidget& view = testing::probe(areas.main).labels()->labelsController->view();
    EXPECT_TRUE(areas.library.isAncestorOf(&view));
    EXPECT_TRUE(processEventsUntil(
        [&] { return !testing::probe(areas.main).labels()->labelsController->summary->text().isEmpty(); }));
    testing::probe(areas.main).labels()->chooseLabels();
    EXPECT_FALSE(testing::probe(areas.main).labels()->labelsController->banner->isHidden());
    service.thread.run([] {});
}

} // namespace
} // namespace tarnix
