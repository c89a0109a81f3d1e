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
        main.projects.set({wedding});
        main.projects.loaded = true;
        main.hooks.onWantsArea = [this](Area area) { areas.push_back(area); };
        main.flows.search->command = [searches = searches,
                                      real = main.flows.search->command](Studio& studio, const SearchRequest& ask) {
            ++*searches;
            return real(studio, ask);
        };
    }
    ~HostedWorkArea() {
        service.thread.run([] {});
    }
};

TEST(LabelsWiring, AGapsShotsAreSearchedForLookAlikesInTheCullArea) {
    HostedWorkArea window;
    const int before = *window.searches;
    window.main.flows.labelsHost->showShotsLike(ShotID{12});
    EXPECT_EQ(window.main.parts.queryField->text(), "like:12");
    ASSERT_EQ(window.areas.size(), 1U);
    EXPECT_EQ(window.areas[0], Area::cull);
    EXPECT_TRUE(processEventsUntil([&] { return *window.searches == before + 1; }));
}

// The people page's search in cull rewrites what the query field holds.
TEST(PeopleWiring, ASearchInCullRewritesTheQueryFieldAndSearchesInTheCullArea) {
    HostedWorkArea window;
    window.main.parts.queryField->setText(R"(beach -night person:bob)");
    std::vector<std::string> typed;
    window.main.flows.peopleHost->searchInCull([&](const std::string& text) {
        typed.push_back(text);
        return std::string("beach -night person:ann");
    });
    EXPECT_EQ(typed, std::vector<std::string>{"beach -night person:bob"});
    EXPECT_EQ(window.areas, (std::vector<Area>{Area::cull}));
    EXPECT_EQ(window.main.parts.queryField->text(), QString("beach -night person:ann"));
    ASSERT_TRUE(
        processEventsUntil([&] { return window.main.flows.search->shownQuery == QString("beach -night person:ann"); }));
}

TEST(LabelsWiring, TheMenuItemAndTheKeyAskForTheLabelsDestination) {
    HostedWorkArea window;
    std::vector<LibraryDestination> asked;
    window.main.hooks.onWantsLibrary = [&](const LibraryDestination& destination) { asked.push_back(destination); };
    ASSERT_TRUE(window.main.answers("openLabels"));
    QAction item;
    window.main.perform("openLabels", item);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    window.main.keys.performAction("labels.open", *KeyChord::fromEvent(key), key);
    EXPECT_EQ(asked, (std::vector<LibraryDestination>{LibraryDestination::labels(), LibraryDestination::labels()}));
}

TEST(LabelsWiring, TheLibraryHostsThePageAtItsLabelsDestination) {
    testing::StudioOnThread service;
    AreasViewController areas(*service.link);
    areas.resize(1300, 900);
    areas.show();
    areas.main.flows.labels->openLabels();
    EXPECT_EQ(areas.area(), Area::library);
    ASSERT_TRUE(areas.main.flows.labels->labelsController);
    QWidget& view = areas.main.flows.labels->labelsController->view();
    EXPECT_TRUE(areas.library.isAncestorOf(&view));
    EXPECT_TRUE(
        processEventsUntil([&] { return !areas.main.flows.labels->labelsController->summary->text().isEmpty(); }));
    areas.main.flows.labels->chooseLabels();
    EXPECT_FALSE(areas.main.flows.labels->labelsController->banner->isHidden());
    service.thread.run([] {});
}

} // namespace
} // namespace tarnix
